#!/usr/bin/env bash
# Builds the user guides from their sources in docs/guide/ into PDF files:
#   "Zelk Qir EQ User Guide-EN.pdf", "...-DE.pdf" and "...-JA.pdf".
# Usage: scripts/build-guides.sh [output folder]   (default: build/guides)
# Needs Debian's weasyprint, python3-markdown and fonts-ipafont-gothic (scripts/setup.sh installs
# them). The fonts are embedded, so the PDFs read the same on every machine.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
guide_dir="$source_dir/docs/guide"
output_dir="${1:-$source_dir/build/guides}"

# Debian's python3, which holds the markdown module, whatever python3 comes first on the PATH.
python=/usr/bin/python3
for tool in "$python" weasyprint; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "build-guides: $tool not found; run scripts/setup.sh first" >&2
        exit 1
    fi
done
if ! "$python" -c "import markdown" 2>/dev/null; then
    echo "build-guides: the python3-markdown package is missing; run scripts/setup.sh first" >&2
    exit 1
fi
if [ -z "$(fc-list IPAGothic)" ]; then
    echo "build-guides: the Japanese font (fonts-ipafont-gothic) is missing; run scripts/setup.sh first" >&2
    exit 1
fi

version="$(sed -n 's/^project(ZelkQirEQ VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"
if [ -z "$version" ]; then
    echo "build-guides: no version found in CMakeLists.txt" >&2
    exit 1
fi

mkdir -p "$output_dir"
work_dir="$(mktemp -d "${TMPDIR:-/tmp}/zelk-guides.XXXXXX")"
trap 'rm -rf "$work_dir"' EXIT

for language in EN DE JA; do
    source="$guide_dir/guide-${language,,}.md"
    pdf="$output_dir/Zelk Qir EQ User Guide-$language.pdf"
    "$python" "$source_dir/scripts/guide-html.py" "$source" "$work_dir/guide.html" "$version"
    # The stylesheet and the pictures are found from the source folder; fonts are embedded.
    if ! weasyprint --quiet --pdf-variant pdf/ua-1 --base-url "$guide_dir/" \
        "$work_dir/guide.html" "$work_dir/guide.pdf"; then
        echo "build-guides: weasyprint failed for $source" >&2
        exit 1
    fi
    mv "$work_dir/guide.pdf" "$pdf"
    echo "build-guides: $pdf"
done
