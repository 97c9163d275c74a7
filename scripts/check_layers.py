#!/usr/bin/env python3
"""Checks the program's layers and the length of its files.

    scripts/check_layers.py [ROOT]      checks the git-listed sources of ROOT (default: this tree)
    scripts/check_layers.py --self-test plants faults in a temporary tree and expects each caught

Layers, from the bottom: device and sim include none of the program's folders; link may include
those two; operator those three; the feature folders scan, memory, calldb and setup the four below
them but not each other; program all of these; app everything. Sub-folders belong to their folder
(sim/tool to sim, device/window to device), except that the stand-alone simulator in sim/tool, a
program of its own, may also include device for its text helpers. Nothing but app/ itself and tests/ includes app/, and
device/window/ and device/sound/sdl/ (built only where SDL2 is) are included only from themselves,
app/, tests/ and bench/ (whose builds leave out what needs them where SDL2 is missing). tests/,
bench/ and tools/ may include the rest.

A source of the program (not tests/) longer than 600 lines says why at its top: a line beginning
with "// Long file:" among its first 10 lines.

Every fault is printed as FILE:LINE: the rule; the status is 1 when there is any.
"""

import os
import re
import subprocess
import sys
import tempfile

FEATURES = ("scan", "memory", "calldb", "setup")
BOTTOM = ("device", "sim")

# What each folder of the program may include besides itself.
MAY_INCLUDE = {
    "device": set(),
    "sim": set(),
    "link": {"device", "sim"},
    "common": {"device", "sim", "link"},
    "operator": {"device", "sim", "link", "common"},
    **{feature: {"device", "sim", "link", "common", "operator"} for feature in FEATURES},
    "program": {"device", "sim", "link", "common", "operator", *FEATURES},
    "share": {"device", "sim", "link"},
    "app": {"device", "sim", "link", "share", "common", "operator", *FEATURES, "program"},
}
# Folders outside the layers that may include any of them (but app/ only from tests/); cmake/
# holds the build's empty placeholder source.
UNRESTRICTED = {"tests", "bench", "tools", "cmake"}
# Sub-folders that only some folders may include.
GUARDED = {
    "device/window": {"device/window", "app", "tests", "bench"},
    "device/sound/sdl": {"device/sound", "app", "tests", "bench"},
}
# Sub-folders that may include more than their folder: the stand-alone simulator is a program
# over the simulator library and takes device/'s helpers for its messages.
SUBFOLDER_MAY_INCLUDE = {"sim/tool": {"device"}}
# Whose files may include app/.
APP_INCLUDERS = {"app", "tests"}

LONG_FILE_LINES = 600
LONG_FILE_REASON = "// Long file:"
REASON_WITHIN_LINES = 10
# Long files written before the rule, whose owners are splitting them or will give the reason;
# each is reported as a note, and the entry itself is a fault once the file keeps the rule.
# Take an entry out when its file is done.
LONG_FILES_PENDING: set[str] = set()

SOURCE_SUFFIXES = (".cpp", ".h", ".cc", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def listed_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True)
    names = [n for n in out.stdout.decode().split("\0") if n]
    return sorted(n for n in names if n.endswith(SOURCE_SUFFIXES))


def top_folder(path):
    return path.split("/", 1)[0] if "/" in path else ""


def guarded_folder(path):
    for guarded in GUARDED:
        if path == guarded or path.startswith(guarded + "/"):
            return guarded
    return None


def include_fault(source, included, folders):
    """The rule that `source` breaks by including `included`, or None."""
    target = top_folder(included)
    if target not in folders:
        return None  # not one of the program's folders: a system or third-party header
    owner = top_folder(source)
    guarded = guarded_folder(included)
    if guarded and guarded_folder(source) != guarded and owner not in GUARDED[guarded]:
        who = ", ".join(f"{folder}/" for folder in sorted(GUARDED[guarded]))
        return f"{guarded}/ is built only where SDL2 is; only {who} include it"
    if target == "app" and owner not in APP_INCLUDERS:
        return "nothing but app/ itself and tests/ includes app/"
    if owner in UNRESTRICTED or owner == target:
        return None
    for subfolder, extra in SUBFOLDER_MAY_INCLUDE.items():
        if source.startswith(subfolder + "/") and target in extra:
            return None
    if owner not in MAY_INCLUDE:
        return None  # reported once for the file, not for each include
    if target not in MAY_INCLUDE[owner]:
        if not MAY_INCLUDE[owner]:
            return f"{owner}/ includes none of the program's other folders"
        allowed = ", ".join(f"{folder}/" for folder in sorted(MAY_INCLUDE[owner]))
        return f"{owner}/ may include only {allowed} of the other folders"
    return None


def check(root, pending=frozenset()):
    sources = listed_sources(root)
    folders = set(MAY_INCLUDE) | UNRESTRICTED | {top_folder(s) for s in sources if top_folder(s)}
    faults = []
    notes = []
    for source in sources:
        owner = top_folder(source)
        if owner and owner not in MAY_INCLUDE and owner not in UNRESTRICTED:
            faults.append(f"{source}:1: {owner}/ has no place in the layers "
                          "(add it to scripts/check_layers.py)")
        try:
            with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            continue  # deleted in the work tree but still listed
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            fault = include_fault(source, match.group(1), folders)
            if fault:
                faults.append(f"{source}:{number}: includes {match.group(1)}: {fault}")
        head = lines[:REASON_WITHIN_LINES]
        keeps_length_rule = (owner == "tests" or len(lines) <= LONG_FILE_LINES or
                             any(l.lstrip().startswith(LONG_FILE_REASON) for l in head))
        if source in pending:
            if keeps_length_rule:
                faults.append(f"{source}:1: keeps the length rule now; take it out of "
                              "LONG_FILES_PENDING in scripts/check_layers.py")
            else:
                notes.append(f"{source}:1: {len(lines)} lines and no '{LONG_FILE_REASON}' line "
                             "yet (pending)")
        elif not keeps_length_rule:
            faults.append(f"{source}:1: {len(lines)} lines; a file over {LONG_FILE_LINES} "
                          f"lines says why in a '{LONG_FILE_REASON}' line at its top "
                          f"(first {REASON_WITHIN_LINES} lines)")
    for source in sorted(pending - set(sources)):
        faults.append(f"{source}:1: gone; take it out of LONG_FILES_PENDING in "
                      "scripts/check_layers.py")
    return faults, notes, len(sources)


def self_test():
    """Plants one fault of each kind in a small tree and expects exactly those reported."""
    good = {
        "device/console.h": '#pragma once\n#include <vector>\n',
        "device/window/keys.h": '#include "device/console.h"\n#include <SDL_scancode.h>\n',
        "sim/tool/main.cpp": '#include "sim/radio.h"\n#include "device/console.h"\n',
        "sim/radio.h": "#pragma once\n",
        "link/radio_link.h": '#include "device/console.h"\n#include "sim/radio.h"\n',
        "operator/entry.cpp": '#include "link/radio_link.h"\n',
        "scan/scan.cpp": '#include "operator/entry.h"\n',
        "program/loop.cpp": '#include "scan/scan.h"\n#include "memory/menu.h"\n',
        "app/main.cpp": '#include "program/loop.h"\n#include "device/window/keys.h"\n',
        "tests/app_test.cpp": '#include "app/main.h"\n#include "device/window/keys.h"\n',
        "bench/bench.cpp": '#include "program/loop.h"\n#include "device/sound/sdl/audio.h"\n',
        "device/long.cpp": "// Long file: one table of every key.\n" + "int x;\n" * 700,
        "tests/long_test.cpp": "int x;\n" * 700,
        "device/pending.cpp": "int x;\n" * 700,
    }
    planted = {
        "device/bad.cpp": ('#include "link/radio_link.h"\n', "device/bad.cpp:1: includes link/"),
        "sim/tool/bad.cpp": ('\n#  include "link/radio_link.h"\n',
                             "sim/tool/bad.cpp:2: includes link/"),
        "link/bad.cpp": ('#include "operator/entry.h"\n', "link/bad.cpp:1: includes operator/"),
        "scan/bad.cpp": ('#include "memory/menu.h"\n', "scan/bad.cpp:1: includes memory/"),
        "operator/bad.cpp": ('#include <program/loop.h>\n', "operator/bad.cpp:1: includes program/"),
        "program/bad.cpp": ('#include "app/main.h"\n', "program/bad.cpp:1: includes app/"),
        "bench/bad.cpp": ('#include "app/main.h"\n', "bench/bad.cpp:1: includes app/"),
        "program/window.cpp": ('#include "device/window/keys.h"\n',
                               "program/window.cpp:1: includes device/window/"),
        "device/window.cpp": ('#include "device/window/keys.h"\n',
                              "device/window.cpp:1: includes device/window/"),
        "program/sound.cpp": ('#include "device/sound/sdl/audio.h"\n',
                              "program/sound.cpp:1: includes device/sound/sdl/"),
        "device/window/sound.cpp": ('#include "device/sound/sdl/audio.h"\n',
                                    "device/window/sound.cpp:1: includes device/sound/sdl/"),
        "voice/say.cpp": ("int say;\n", "voice/say.cpp:1: voice/ has no place"),
        "link/long.cpp": ("// a long file\n" * 601, "link/long.cpp:1: 601 lines"),
        "sim/late_reason.cpp": ("int x;\n" * 10 + "// Long file: too late.\n" + "int y;\n" * 600,
                                "sim/late_reason.cpp:1: 611 lines"),
        "link/pending_done.cpp": ("int x;\n", "link/pending_done.cpp:1: keeps the length rule"),
    }
    failures = []

    def run(files, pending):
        with tempfile.TemporaryDirectory(prefix="pelmo-layers-") as root:
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                    f.write(text)
            subprocess.run(["git", "init", "-q", root], check=True)
            subprocess.run(["git", "-C", root, "add", "-A"], check=True)
            return check(root, pending)[0]

    faults = run(good, {"device/pending.cpp"})
    if faults:
        failures.append("a clean tree was faulted:\n  " + "\n  ".join(faults))
    # A pending entry whose file has gone is a fault too.
    expected = [want for _, want in planted.values()] + ["sim/gone.cpp:1: gone"]
    faults = run({**good, **{name: text for name, (text, _) in planted.items()}},
                 {"device/pending.cpp", "link/pending_done.cpp", "sim/gone.cpp"})
    for want in expected:
        if not any(f.startswith(want) for f in faults):
            failures.append(f"not caught: {want}")
    if len(faults) != len(expected):
        failures.append("expected one fault a plant, got:\n  " + "\n  ".join(faults))
    for failure in failures:
        print(f"check_layers self-test: {failure}", file=sys.stderr)
    if not failures:
        print(f"check_layers self-test: {len(expected)} planted faults caught, clean tree passes")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults, notes, count = check(os.path.abspath(root), LONG_FILES_PENDING)
    for note in notes:
        print(f"note: {note}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} faults (rules: scripts/check_layers.py)", file=sys.stderr)
        return 1
    print(f"layers: {count} files keep to their layers and lengths")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
