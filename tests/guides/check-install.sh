#!/usr/bin/env bash
# Installs the built user guides into temporary home folders and checks that the three PDFs land,
# byte for byte, in <documents folder>/Korvin Tessel/Zelk Qir EQ/User Guides/, where the plug-in's
# menu opens them, for the documents folders a desktop may name; and that a failed install says so.
# Usage: check-install.sh <source folder> <folder with the built PDFs>
set -euo pipefail

source_dir="$1"
pdf_dir="$2"
install="$source_dir/scripts/install-guides.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelk-guide-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
languages=(EN DE JA)
guides_below="Korvin Tessel/Zelk Qir EQ/User Guides"

# case name | user-dirs.dirs line (empty: no file) | documents folder expected, below the home
cases=(
    "no user-dirs file|-|Documents"
    "documents folder named by the desktop|XDG_DOCUMENTS_DIR=\"\$HOME/Dokumente\"|Dokumente"
    "documents folder with blanks in its name|XDG_DOCUMENTS_DIR=\"\$HOME/My Files/Docs\"|My Files/Docs"
)

index=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name line expected <<<"$entry"
    home="$work/home-$index"
    mkdir -p "$home/.config"
    [ "$line" = "-" ] || printf '%s\n' "$line" >"$home/.config/user-dirs.dirs"
    if ! env -u XDG_CONFIG_HOME HOME="$home" "$install" "$pdf_dir" >/dev/null; then
        fail "$name: the install failed"
    fi
    for language in "${languages[@]}"; do
        file="Zelk Qir EQ User Guide-$language.pdf"
        installed="$home/$expected/$guides_below/$file"
        if ! cmp -s "$pdf_dir/$file" "$installed"; then
            fail "$name: $installed is missing or differs from the built guide"
        fi
    done
    index=$((index + 1))
done

# Installing again replaces an older guide, and leaves no temporary file behind.
home="$work/home-again"
folder="$home/Documents/$guides_below"
mkdir -p "$folder"
echo "an older guide" >"$folder/Zelk Qir EQ User Guide-DE.pdf"
env -u XDG_CONFIG_HOME HOME="$home" "$install" "$pdf_dir" >/dev/null || fail "reinstall: the install failed"
cmp -s "$pdf_dir/Zelk Qir EQ User Guide-DE.pdf" "$folder/Zelk Qir EQ User Guide-DE.pdf" \
    || fail "reinstall: the older German guide was not replaced"
leftovers="$(find "$folder" -name '.*' -type f)"
[ -z "$leftovers" ] || fail "reinstall: temporary files left behind: $leftovers"

# Without a home folder there is nowhere to install: the script fails and says so.
if env -u HOME "$install" "$pdf_dir" >/dev/null 2>"$work/no-home.txt"; then
    fail "no HOME: the install reported success"
fi
grep -q "not installed" "$work/no-home.txt" || fail "no HOME: the failure is not explained"

# A build that lacks one of the guides is not installed as if it were complete.
partial="$work/partial"
mkdir -p "$partial"
cp "$pdf_dir/Zelk Qir EQ User Guide-EN.pdf" "$pdf_dir/Zelk Qir EQ User Guide-DE.pdf" "$partial/"
if env -u XDG_CONFIG_HOME HOME="$work/home-partial" "$install" "$partial" >/dev/null 2>&1; then
    fail "missing Japanese guide: the install reported success"
fi
[ ! -e "$work/home-partial/Documents/$guides_below" ] || fail "missing Japanese guide: a partial set was installed"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "The guides install where the menu opens them"
