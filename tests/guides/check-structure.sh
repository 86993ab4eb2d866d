#!/usr/bin/env bash
# The German and Japanese guides are translations of the English one, section for section: the
# same front-matter keys, the same headings at the same levels in the same order, the same figures
# at the same places, the same numbered callouts and the same tables with the same number of rows.
# A section, figure or table row missing in one language fails here with where it went astray.
# Usage: check-structure.sh <docs/guide folder>
set -euo pipefail

exec /usr/bin/python3 - "$1" <<'PY'
import re
import sys

folder = sys.argv[1]


def outline(path):
    """The language-independent skeleton of a guide source, one entry per structural line."""
    with open(path, encoding="utf-8") as source:
        lines = source.read().splitlines()
    skeleton = []
    index = 0
    keys = []
    while index < len(lines) and lines[index].strip():
        keys.append(lines[index].split(":", 1)[0].strip())
        index += 1
    skeleton.append(("front matter", tuple(keys)))
    table_rows = 0
    for number, line in enumerate(lines[index:], start=index + 1):
        if line.startswith("|"):
            table_rows += 1
            continue
        if table_rows:
            skeleton.append(("table rows", table_rows))
            table_rows = 0
        heading = re.match(r"^(#+) ", line)
        figure = re.match(r'^!\[[^\]]*\]\((\S+)(?:\s+"([^"]*)")?\)\s*$', line)
        callout = re.match(r"^(\d+)\. ", line)
        if heading:
            skeleton.append(("heading level", len(heading.group(1)), number))
        elif figure:
            skeleton.append(("figure", figure.group(1), figure.group(2) or "", number))
        elif callout:
            skeleton.append(("numbered item", int(callout.group(1)), number))
    if table_rows:
        skeleton.append(("table rows", table_rows))
    return skeleton


def without_line_numbers(entry):
    return entry[:-1] if entry[0] in ("heading level", "figure", "numbered item") else entry


english = outline(f"{folder}/guide-en.md")
failed = False
for language in ("de", "ja"):
    other = outline(f"{folder}/guide-{language}.md")
    for position, (want, got) in enumerate(zip(english, other)):
        if without_line_numbers(want) != without_line_numbers(got):
            print(f"FAIL: guide-{language}.md departs from guide-en.md at structural element {position + 1}: "
                  f"English {want}, {language} {got}", file=sys.stderr)
            failed = True
            break
    else:
        if len(english) != len(other):
            print(f"FAIL: guide-{language}.md has {len(other)} structural elements, guide-en.md {len(english)}",
                  file=sys.stderr)
            failed = True
sys.exit(1 if failed else 0)
PY
