#!/usr/bin/env bash
# Builds the three user guides and copies them to where the plug-in's menu opens them:
#   <documents folder>/Korvin Tessel/Zelk Qir EQ/User Guides/
# (the documents folder of scripts/documents-folder.sh, the same one the presets live under).
# Usage: scripts/install-guides.sh [folder with the built PDFs]   (default: build them now)
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
guides_dir="${1:-}"

if [ -z "$guides_dir" ]; then
    guides_dir="$source_dir/build/guides"
    "$source_dir/scripts/build-guides.sh" "$guides_dir"
fi

names=()
for language in EN DE JA; do
    names+=("Zelk Qir EQ User Guide-$language.pdf")
done
for name in "${names[@]}"; do
    if [ ! -f "$guides_dir/$name" ]; then
        echo "install-guides: $guides_dir/$name is missing; the user guides were not installed" >&2
        exit 1
    fi
done

if ! documents="$("$source_dir/scripts/documents-folder.sh")"; then
    echo "install-guides: no documents folder (is HOME set?); the user guides were not installed" >&2
    exit 1
fi

destination="$documents/Korvin Tessel/Zelk Qir EQ/User Guides"
mkdir -p "$destination"
for name in "${names[@]}"; do
    # Through a temporary file in the same folder, so a guide open in a viewer is replaced whole.
    cp "$guides_dir/$name" "$destination/.$name.tmp"
    mv -f "$destination/.$name.tmp" "$destination/$name"
done
echo "Installed the user guides into $destination"
