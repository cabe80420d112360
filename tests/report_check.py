"""Reads the batch tool's HTML report as a browser would find it and compares it with what a test expects.

    /usr/bin/python3 report_check.py REPORT.html EXPECTED.json

EXPECTED is {"tables": {"samples": [[cell, ...], ...], "Samples removed": [...], ...}}:
the rows below the heading row of each named table, every cell as its text.
The table of samples is named "samples"; the others by the heading above them.
Checks besides: exactly four <svg> charts, each well-formed XML with hover
titles; nothing that loads from outside (no script, link, image, frame or
object element, no src or href attribute, no url( but of a fragment of the
page itself, url(#id), no @import, no http: or https: anywhere). Prints every difference and exits with 1 when there is any.
"""

import json
import re
import sys
import xml.etree.ElementTree as ElementTree
from html.parser import HTMLParser

LOADING_TAGS = {"script", "link", "img", "iframe", "frame", "object", "embed", "base", "audio", "video", "source",
                "image", "use", "foreignobject", "input", "form"}
LOADING_ATTRIBUTES = {"src", "href", "xlink:href", "srcset", "action", "formaction", "background", "poster", "data"}


class Report(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.problems = []
        self.svgs = 0
        self.tables = {}
        self.heading = None
        self.in_heading = False
        self.table = None
        self.row = None
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag in LOADING_TAGS:
            self.problems.append("element <%s> loads or runs something" % tag)
        for name, value in attrs:
            if name in LOADING_ATTRIBUTES or name.startswith("on"):
                self.problems.append("attribute %s=%r on <%s>" % (name, value, tag))
        if tag == "svg":
            self.svgs += 1
        elif tag in ("h2", "h3"):
            self.in_heading = True
            self.heading = ""
        elif tag == "table":
            name = "samples" if ("class", "samples") in attrs else self.heading
            self.table = self.tables.setdefault(name, [])
        elif tag == "tr" and self.table is not None:
            self.row = []
        elif tag in ("td", "th") and self.row is not None:
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("h2", "h3"):
            self.in_heading = False
        elif tag == "table":
            self.table = None
        elif tag == "tr" and self.row is not None:
            self.table.append(self.row)
            self.row = None
        elif tag in ("td", "th") and self.cell is not None:
            self.row.append(self.cell.strip())
            self.cell = None

    def handle_data(self, data):
        if self.in_heading:
            self.heading += data
        if self.cell is not None:
            self.cell += data


def main():
    page_path, expected_path = sys.argv[1], sys.argv[2]
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)

    report = Report()
    report.feed(page)
    report.close()
    problems = list(report.problems)
    for pattern in (r"url\((?!#[A-Za-z][\w-]*\))", r"@import", r"https?:", r"\bsrc\s*="):
        if re.search(pattern, page, re.IGNORECASE):
            problems.append("the page holds %s" % pattern)

    if report.svgs != 4:
        problems.append("%d <svg> charts instead of 4" % report.svgs)
    for number, svg in enumerate(re.findall(r"<svg\b.*?</svg>", page, re.DOTALL), 1):
        try:
            root = ElementTree.fromstring(svg)
        except ElementTree.ParseError as error:
            problems.append("chart %d is no well-formed XML: %s" % (number, error))
            continue
        if root.find(".//title") is None:
            problems.append("chart %d has no hover title" % number)

    for name, rows in expected["tables"].items():
        found = report.tables.get(name)
        if found is None:
            problems.append("no table %r (tables: %s)" % (name, sorted(report.tables, key=str)))
            continue
        if found[1:] != rows:
            problems.append("table %r holds %s, expected %s" % (name, found[1:], rows))

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
