#!/usr/bin/env python3
"""The browser page's files (device/web/page): well-formed HTML that loads its script and style
from pelmo itself, no script or handler written into the page (a Content-Security-Policy of
`script-src 'self'` must not break it), nothing named on another host, and every element that
doc/web-protocol.md promises tests and scripts, with every element the script looks up.

    page_files_test.py SOURCE_DIR    checks the page of the source tree
    page_files_test.py --self-test   checks that planted faults in a copy are found
"""

import html.parser
import pathlib
import re
import shutil
import sys
import tempfile

PAGE = pathlib.Path("device/web/page")
FILES = ("index.html", "pelmo.js", "pelmo.css")
PROTOCOL = pathlib.Path("doc/web-protocol.md")
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
# An address on another host, or a scheme that runs text as script.
FOREIGN = re.compile(r"[a-z][a-z0-9+.-]*://|^//|javascript:", re.IGNORECASE)


class Page(html.parser.HTMLParser):
    """The elements of the page, with what is wrong in its structure."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.faults = []
        self.open = []
        self.elements = []  # (tag, attributes as a dict)
        self.doctype = False
        self.script_text = []

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, dict(attrs)))
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.elements.append((tag, dict(attrs)))
        if tag not in VOID:
            self.faults.append(f"<{tag}/> is not an element that may close itself")

    def handle_endtag(self, tag):
        if tag in VOID:
            self.faults.append(f"</{tag}> closes a void element")
        elif not self.open or self.open[-1] != tag:
            self.faults.append(f"</{tag}> where <{self.open[-1] if self.open else '-'}> is open")
        else:
            self.open.pop()

    def handle_data(self, data):
        if self.open and self.open[-1] == "script" and data.strip():
            self.script_text.append(data.strip())


def contract_ids(protocol_text):
    """The element ids the protocol's page section names (`#status`, `canvas#screen`)."""
    section = protocol_text.split("## The page", 1)[-1]
    return set(re.findall(r"`[a-z]*#([a-z][a-z0-9-]*)", section))


def contract_codes(protocol_text):
    """The codes the on-screen keys send: the cursor block's six and ESC's."""
    sentence = re.search(r"on-screen step buttons send .*?\((.*?)\).*?ESC button sends `(\w+)`",
                         protocol_text, re.DOTALL)
    if not sentence:
        return None
    return set(re.findall(r"`(\w+)`", sentence.group(1))) | {sentence.group(2)}


def faults_in(page_dir, protocol_text):
    faults = []
    texts = {}
    for name in FILES:
        path = page_dir / name
        if not path.is_file():
            faults.append(f"{name}: missing")
            continue
        texts[name] = path.read_text(encoding="utf-8")
    if "index.html" not in texts:
        return faults

    page = Page()
    page.feed(texts["index.html"])
    page.close()
    faults += [f"index.html: {fault}" for fault in page.faults]
    if page.open:
        faults.append(f"index.html: <{'>, <'.join(page.open)}> never closed")
    if not page.doctype:
        faults.append("index.html: no <!DOCTYPE html>")
    if page.script_text:
        faults.append("index.html: a script written into the page")

    ids = {}
    loaded = set()
    for tag, attrs in page.elements:
        if "id" in attrs:
            if attrs["id"] in ids:
                faults.append(f"index.html: id {attrs['id']} twice")
            ids[attrs["id"]] = (tag, attrs)
        for name, value in attrs.items():
            if name.startswith("on"):
                faults.append(f"index.html: <{tag} {name}> runs script written into the page")
            if name == "style":
                faults.append(f"index.html: <{tag} style> is a style written into the page")
            if name in ("src", "href", "action", "srcset", "poster", "data") and value:
                if FOREIGN.search(value):
                    faults.append(f"index.html: <{tag} {name}={value}> names another host")
        if tag == "script":
            if "src" not in attrs:
                faults.append("index.html: a <script> without src")
            else:
                loaded.add(attrs["src"])
        if tag == "link" and attrs.get("rel") == "stylesheet":
            loaded.add(attrs.get("href", ""))
    for name in ("pelmo.js", "pelmo.css"):
        if f"{name}?t={{{{token}}}}" not in loaded:
            faults.append(f"index.html: does not load {name}?t={{{{token}}}} from pelmo")

    for wanted in sorted(contract_ids(protocol_text)):
        if wanted not in ids:
            faults.append(f"index.html: no element #{wanted}")
    screen = ids.get("screen")
    if screen and (screen[0] != "canvas" or screen[1].get("width") != "640"
                   or screen[1].get("height") != "350"):
        faults.append("index.html: #screen is not a 640 x 350 canvas")
    codes = {attrs["data-code"] for tag, attrs in page.elements
             if tag == "button" and "data-code" in attrs}
    wanted_codes = contract_codes(protocol_text)
    if wanted_codes is None:
        faults.append("web-protocol.md: the on-screen keys' codes not found")
    elif codes != wanted_codes:
        faults.append(f"index.html: on-screen keys {sorted(codes)}, not {sorted(wanted_codes)}")

    script = texts.get("pelmo.js", "")
    for looked_up in sorted(set(re.findall(r"getElementById\('([^']+)'\)", script))):
        if looked_up not in ids:
            faults.append(f"pelmo.js: looks up #{looked_up}, which the page does not have")
    for name in ("pelmo.js", "pelmo.css"):
        text = texts.get(name, "")
        for match in re.finditer(r"[a-z][a-z0-9+.-]*://\S*", text, re.IGNORECASE):
            faults.append(f"{name}: names {match.group(0)}")
    style = texts.get("pelmo.css", "")
    if re.search(r"@import|url\(\s*['\"]?(?!data:)", style, re.IGNORECASE):
        faults.append("pelmo.css: loads a file")
    if style.count("{") != style.count("}"):
        faults.append("pelmo.css: braces do not pair")
    return faults


# Each planted fault: the file, what is replaced, its replacement, and a word of the report.
PLANTED = [
    ("index.html", '<script src="pelmo.js?t={{token}}" defer></script>',
     "<script>window.x = 1;</script>", "written into the page"),
    ("index.html", '<button type="button" id="mute"', '<button type="button" id="mute" onclick="x()"',
     "onclick"),
    ("index.html", 'href="pelmo.css?t={{token}}"', 'href="https://cdn.example.org/pelmo.css"',
     "another host"),
    ("index.html", 'href="pelmo.css?t={{token}}"', 'href="//cdn.example.org/pelmo.css"',
     "another host"),
    ("index.html", 'id="numlock"', 'id="num-lock"', "#numlock"),
    ("index.html", 'data-code="PageUp"', 'data-code="Numpad9"', "on-screen keys"),
    ("index.html", '<canvas id="screen" width="640"', '<canvas id="screen" width="320"',
     "640 x 350"),
    ("index.html", "</main>", "", "never closed"),
    ("pelmo.js", "'use strict';", "'use strict';\nimportScripts('http://example.org/x.js');",
     "http://example.org"),
    ("pelmo.js", "getElementById('status')", "getElementById('state')", "#state"),
    ("pelmo.css", "#status {", "@import 'fonts.css';\n#status {", "loads a file"),
    ("pelmo.css", "#status {", "#status { background: url(/x.png);", "loads a file"),
]


def self_test(source):
    protocol_text = (source / PROTOCOL).read_text(encoding="utf-8")
    missed = []
    for file_name, old, new, word in PLANTED:
        with tempfile.TemporaryDirectory() as scratch:
            copy = pathlib.Path(scratch) / "page"
            shutil.copytree(source / PAGE, copy)
            path = copy / file_name
            text = path.read_text(encoding="utf-8")
            if old not in text:
                missed.append(f"{file_name}: the text to replace is gone: {old}")
                continue
            path.write_text(text.replace(old, new, 1), encoding="utf-8")
            if not any(word in fault for fault in faults_in(copy, protocol_text)):
                missed.append(f"{file_name}: not found: {new!r} for {old!r}")
    return missed


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        source = pathlib.Path(__file__).resolve().parents[4]
        missed = self_test(source)
        for line in missed:
            print(f"self-test: {line}")
        return 1 if missed else 0
    if len(argv) != 2:
        print(__doc__)
        return 2
    source = pathlib.Path(argv[1])
    faults = faults_in(source / PAGE, (source / PROTOCOL).read_text(encoding="utf-8"))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
