#!/usr/bin/env python3
"""Checks the program's layers, the length of its files and the README's table of folders.

    scripts/check_layers.py [ROOT]      prints the layers, then checks the git-listed sources of
                                        ROOT (default: this tree)
    scripts/check_layers.py --table     prints the layers only: each folder and whom it may include
    scripts/check_layers.py --self-test plants faults in a temporary tree and expects each caught

Layers, from the bottom: the emulated PC (device/) and the simulated radio (sim/) include none of
the program's folders; the PC's parts below device/ (the terminal, the sound, the window, SDL's
audio) include the PC and nothing above it; link/ includes device/ and sim/; share/ and common/
link/ and below; operator/ common/ and below; the feature folders scan, memory, calldb and setup
operator/ and below but not each other; program/ all of these; app/ everything. The program's
folders above link/ see only the PC itself: which front-end and which sound it runs on is app/'s
choice. A folder's sub-folders belong to it unless they are layers of their own (the PC's parts,
the stand-alone simulator in sim/tool, a program of its own over the simulator that takes the
PC's text helpers for its messages). Nothing but app/ itself and tests/ includes app/, and
device/window/ and device/sound/sdl/ (built only where SDL2 is) are included only from
themselves, app/, tests/ and bench/ (whose builds leave out what needs them where SDL2 is
missing). tests/, bench/ and tools/ may include the rest. The browser pages' part, device/web/,
may include the sound's too.

A source of the program (not tests/) longer than 600 lines says why at its top: a line beginning
with "// Long file:" among its first 10 lines.

The README's table of folders (under "## For developers") names folders that exist, and every
layer that has files in the tree is in it; the files that section names (a key's way from the
keyboard to the radio) exist.

Every fault is printed as FILE:LINE: the rule; the status is 1 when there is any.
"""

import os
import re
import subprocess
import sys
import tempfile
import textwrap

FEATURES = ("scan", "memory", "calldb", "setup")
PC = ("device", "sim")
PC_PARTS = ("device/terminal", "device/sound", "device/sound/sdl", "device/window", "device/web")

# What each layer of the program may include besides itself, from the bottom up (the order of the
# printed table).
MAY_INCLUDE = {
    "device": set(),
    "device/terminal": {"device"},
    "device/sound": {"device"},
    "device/sound/sdl": {"device", "device/sound"},
    "device/window": {"device", "device/terminal"},
    "device/web": {"device", "device/sound"},
    "sim": set(),
    "sim/tool": {"sim", "device"},
    "link": {*PC},
    "share": {*PC, "link"},
    "common": {*PC, "link"},
    "operator": {*PC, "link", "common"},
    **{feature: {*PC, "link", "common", "operator"} for feature in FEATURES},
    "program": {*PC, "link", "common", "operator", *FEATURES},
    "app": {*PC, *PC_PARTS, "link", "share", "common", "operator", *FEATURES, "program"},
}
# Folders outside the layers that may include any of them (but app/ only from tests/); cmake/
# holds the build's empty placeholder source.
UNRESTRICTED = {"tests", "bench", "tools", "cmake"}
# Sub-folders that only some folders may include.
GUARDED = {
    "device/window": {"device/window", "app", "tests", "bench"},
    "device/sound/sdl": {"device/sound/sdl", "app", "tests", "bench"},
}
# Whose files may include app/.
APP_INCLUDERS = {"app", "tests"}

TABLE_COLUMNS = 100
README = "README.md"
README_SECTION = "## For developers"
README_FOLDER = re.compile(r"^\|\s*`([a-z0-9_/]+?)/?`\s*\|")
README_FILE = re.compile(r"`([a-z0-9_/.-]+/[a-z0-9_.-]+\.[a-z]+)`")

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


def layer_of(path):
    """The layer that the file `path` belongs to: its deepest folder that is a layer, else its top
    folder."""
    folders = path.split("/")[:-1]
    for depth in range(len(folders), 0, -1):
        folder = "/".join(folders[:depth])
        if folder in MAY_INCLUDE:
            return folder
    return top_folder(path)


def guarded_folder(path):
    for guarded in GUARDED:
        if path.startswith(guarded + "/"):
            return guarded
    return None


def listed(folders):
    """The folders named in the table's order (layers from the bottom up), the rest after them."""
    order = list(MAY_INCLUDE)
    return ", ".join(f"{folder}/" for folder in sorted(
        folders, key=lambda folder: (order.index(folder) if folder in order else len(order), folder)))


def include_fault(source, included, folders):
    """The rule that `source` breaks by including `included`, or None."""
    if top_folder(included) not in folders:
        return None  # not one of the program's folders: a system or third-party header
    owner = layer_of(source)
    target = layer_of(included)
    guarded = guarded_folder(included)
    if guarded and owner not in GUARDED[guarded] and top_folder(source) not in GUARDED[guarded]:
        return f"{guarded}/ is built only where SDL2 is; only {listed(GUARDED[guarded])} include it"
    if target == "app" and owner not in APP_INCLUDERS:
        return "nothing but app/ itself and tests/ includes app/"
    if owner in UNRESTRICTED or owner == target or owner not in MAY_INCLUDE:
        return None  # a folder outside the layers is reported once for the file
    if target not in MAY_INCLUDE[owner]:
        if not MAY_INCLUDE[owner]:
            return f"{owner}/ includes none of the program's other folders"
        return f"{owner}/ may include only {listed(MAY_INCLUDE[owner])} of the other folders"
    return None


def layer_table():
    """The layers from the bottom up, each with the folders it may include, as lines of text."""
    width = max(len(layer) for layer in MAY_INCLUDE) + 4
    lines = ["layers: each folder and the folders it may include besides itself"]
    for layer, allowed in MAY_INCLUDE.items():
        lines.extend(textwrap.wrap(listed(allowed) if allowed else "(none)", width=TABLE_COLUMNS,
                                   initial_indent=f"  {layer + '/':<{width - 2}}",
                                   subsequent_indent=" " * width))
    notes = [f"{listed(UNRESTRICTED)} may include any of them; only {listed(APP_INCLUDERS)} "
             "include app/."]
    notes += [f"{guarded}/ is built only where SDL2 is: only {listed(who)} include it."
              for guarded, who in GUARDED.items()]
    for note in notes:
        lines.extend(textwrap.wrap(note, width=TABLE_COLUMNS, initial_indent="  ",
                                   subsequent_indent="    "))
    return lines


def readme_faults(root, sources):
    """The README's folder table against the tree: each named folder exists, each layer with
    files is named."""
    path = os.path.join(root, README)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    named = {}
    faults = []
    in_section = False
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            in_section = line.strip() == README_SECTION
        if not in_section:
            continue
        match = README_FOLDER.match(line)
        if match:
            named[match.group(1)] = number
        for file in README_FILE.findall(line):
            if not os.path.isfile(os.path.join(root, file)):
                faults.append(f"{README}:{number}: names {file}, which is no file of the tree")
    if not named:
        return faults + [f"{README}:1: no table of folders under '{README_SECTION}'"]
    for folder, number in named.items():
        if not os.path.isdir(os.path.join(root, folder)):
            faults.append(f"{README}:{number}: names {folder}/, which is no folder of the tree")
    present = {layer_of(source) for source in sources} & set(MAY_INCLUDE)
    for layer in sorted(present - set(named)):
        faults.append(f"{README}:1: the table of folders leaves out {layer}/")
    return faults


def check(root, pending=frozenset()):
    sources = listed_sources(root)
    folders = set(MAY_INCLUDE) | UNRESTRICTED | {top_folder(s) for s in sources if top_folder(s)}
    faults = []
    notes = []
    for source in sources:
        owner = layer_of(source)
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
    faults.extend(readme_faults(root, sources))
    return faults, notes, len(sources)


def self_test():
    """Plants one fault of each kind in a small tree and expects exactly those reported."""
    readme = ("# a program\n\n## For developers\n\n| folder | what |\n|---|---|\n" +
              "".join(f"| `{folder}/` | its part |\n" for folder in (
                  "device", "device/terminal", "device/sound", "device/sound/sdl", "device/window",
                  "sim", "sim/tool", "link", "operator", "scan", "program", "app", "tests",
                  "bench")) +
              "\nA key goes from `device/console.h` to `app/main.cpp`.\n" +
              "\n## Licence\n\n| `voice/` | outside the section, so not checked |\n")
    good = {
        "README.md": readme,
        "device/console.h": '#pragma once\n#include <vector>\n',
        "device/terminal/frontend.h": '#include "device/console.h"\n',
        "device/sound/player.h": '#include "device/console.h"\n',
        "device/sound/sdl/audio.h": '#include "device/sound/player.h"\n#include <SDL.h>\n',
        "device/window/keys.h": ('#include "device/console.h"\n#include <SDL_scancode.h>\n'
                                 '#include "device/terminal/frontend.h"\n'),
        "sim/tool/main.cpp": '#include "sim/radio.h"\n#include "device/console.h"\n',
        "sim/radio.h": "#pragma once\n",
        "link/radio_link.h": '#include "device/console.h"\n#include "sim/radio.h"\n',
        "operator/entry.cpp": '#include "link/radio_link.h"\n',
        "scan/scan.cpp": '#include "operator/entry.h"\n',
        "program/loop.cpp": '#include "scan/scan.h"\n#include "memory/menu.h"\n',
        "app/main.cpp": ('#include "program/loop.h"\n#include "device/window/keys.h"\n'
                         '#include "device/terminal/frontend.h"\n'),
        "tests/app_test.cpp": '#include "app/main.h"\n#include "device/window/keys.h"\n',
        "bench/bench.cpp": '#include "program/loop.h"\n#include "device/sound/sdl/audio.h"\n',
        "device/long.cpp": "// Long file: one table of every key.\n" + "int x;\n" * 700,
        "tests/long_test.cpp": "int x;\n" * 700,
        "device/pending.cpp": "int x;\n" * 700,
    }
    readme_rows = readme.index("\nA key goes")
    gone_row = readme[:readme_rows].count("\n") + 1
    planted = {
        "device/bad.cpp": ('#include "link/radio_link.h"\n', "device/bad.cpp:1: includes link/"),
        "device/key.cpp": ('#include "device/terminal/frontend.h"\n',
                           "device/key.cpp:1: includes device/terminal/"),
        "device/terminal/beep.cpp": ('#include "device/sound/player.h"\n',
                                     "device/terminal/beep.cpp:1: includes device/sound/"),
        "sim/tool/bad.cpp": ('\n#  include "link/radio_link.h"\n',
                             "sim/tool/bad.cpp:2: includes link/"),
        "link/bad.cpp": ('#include "operator/entry.h"\n', "link/bad.cpp:1: includes operator/"),
        "common/bad.cpp": ('#include "operator/entry.h"\n', "common/bad.cpp:1: includes operator/"),
        "scan/bad.cpp": ('#include "memory/menu.h"\n', "scan/bad.cpp:1: includes memory/"),
        "operator/bad.cpp": ('#include <program/loop.h>\n', "operator/bad.cpp:1: includes program/"),
        "program/bad.cpp": ('#include "app/main.h"\n', "program/bad.cpp:1: includes app/"),
        "program/ui.cpp": ('#include "device/terminal/frontend.h"\n',
                           "program/ui.cpp:1: includes device/terminal/"),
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
        # The README's table: a folder that is gone, and a layer (common/, planted above) missing.
        "README.md": (readme[:readme_rows] + "| `console/` | gone |\n" +
                      "| `sim/` | through `program/gone.cpp` |\n" + readme[readme_rows:],
                      f"README.md:{gone_row}: names console/"),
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
    expected = [want for _, want in planted.values()] + [
        "sim/gone.cpp:1: gone", "README.md:1: the table of folders leaves out common/",
        f"README.md:{gone_row + 1}: names program/gone.cpp"]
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
    if argv[1:] == ["--table"]:
        print("\n".join(layer_table()))
        return 0
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    print("\n".join(layer_table()))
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
