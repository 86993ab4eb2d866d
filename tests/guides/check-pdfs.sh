#!/usr/bin/env bash
# Reads the built user guides back as a reader's PDF viewer would: every page shows something,
# the text holds the name of every control in the guide's own language (the Japanese one in
# Japanese characters), and every font is embedded with a Unicode map, so no reader sees empty
# boxes. The names are tabled in control-names.tsv, one control a row, one language a column.
# When the window pictures have been rendered into the guides' image folder, the PDFs must show
# them.
# Usage: check-pdfs.sh <folder with the PDFs> <control-names.tsv> <the guides' image folder>
set -euo pipefail

pdf_dir="$1"
names="$2"
images="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelk-guide-check.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Share of a greyscale page's pixels that are not paper white.
ink_share() { # pgm file
    /usr/bin/python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
assert magic == b"P5" and depth == b"255", "not an 8-bit PGM"
width, height = map(int, size.split())
pixels = pixels[:width * height]
print(sum(1 for p in pixels if p < 245) / len(pixels))
PY
}

# Text with all white space removed: lines break anywhere in Japanese, between words elsewhere.
squeeze() { tr -d '[:space:]'; }

column=2
for language in EN DE JA; do
    pdf="$pdf_dir/Zelk Qir EQ User Guide-$language.pdf"
    if [ ! -s "$pdf" ]; then
        fail "$pdf is missing or empty"
        column=$((column + 1))
        continue
    fi

    title="$(pdfinfo "$pdf" | sed -n 's/^Title: *//p')"
    [[ "$title" == "Zelk Qir EQ"* ]] || fail "$language: the PDF title is '$title'"

    # Every page, the first above all, carries visible content.
    rm -f "$work"/page-*.pgm
    pdftoppm -r 30 -gray "$pdf" "$work/page"
    for page in "$work"/page-*.pgm; do
        share="$(ink_share "$page")"
        if ! /usr/bin/python3 -c "import sys; sys.exit(0 if float('$share') >= 0.003 else 1)"; then
            fail "$language: $(basename "$page" .pgm) is blank (ink share $share)"
        fi
    done

    text="$(pdftotext -enc UTF-8 "$pdf" - | squeeze)"
    [ -n "$text" ] || fail "$language: no text can be extracted"
    if grep -q $'\xef\xbf\xbd' <<<"$text"; then
        fail "$language: the text holds replacement characters"
    fi
    while IFS=$'\t' read -r -a row; do
        [ "${row[0]}" = "control" ] && continue
        name="${row[$((column - 1))]}"
        needle="$(squeeze <<<"$name")"
        if [[ "$text" != *"$needle"* ]]; then
            fail "$language: the guide does not name '${row[0]}' as '$name'"
        fi
    done <"$names"

    # pdffonts: name type encoding emb sub uni object-id; the last five columns are fixed.
    fonts="$(pdffonts "$pdf" | tail -n +3)"
    [ -n "$fonts" ] || fail "$language: no fonts listed"
    while read -r line; do
        set -- $line
        shift $(($# - 5))
        [ "$1" = "yes" ] || fail "$language: font not embedded: $line"
        [ "$3" = "yes" ] || fail "$language: font without a Unicode map: $line"
    done <<<"$fonts"
    if [ "$language" = "JA" ]; then
        grep -q "IPA" <<<"$fonts" || fail "JA: no Japanese (IPA) font embedded"
    fi

    if [ -f "$images/window-new.png" ] || [ -f "$images/window-old.png" ]; then
        pictures="$(pdfimages -list "$pdf" | tail -n +3)"
        [ -n "$pictures" ] || fail "$language: the window pictures exist but the PDF shows none"
    fi

    column=$((column + 1))
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The three guides read back correctly"
