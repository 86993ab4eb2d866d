#!/usr/bin/env bash
# Renders the pictures of the plug-in window that the user guides show, headlessly, with the
# plug-in's own renderer (tools/render, ZelkRender's editor mode), into docs/guide/images/:
#   window-new.png, window-old.png   the whole window at the art size (531 x 1373), in each theme.
# Usage: scripts/render-screenshots.sh [build folder]   (default: build)
# Commit the pictures it writes; scripts/build-guides.sh takes them from there.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$source_dir/build}"
images="$source_dir/docs/guide/images"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELK_ENABLE_LTO=OFF
fi
if ! cmake --build "$build_dir" --target ZelkRender; then
    echo "render-screenshots: the renderer (target ZelkRender) could not be built" >&2
    exit 1
fi

renderer="$(find "$build_dir/tools/render" -type f -name ZelkRender -perm -u+x | head -n 1)"
if [ -z "$renderer" ]; then
    echo "render-screenshots: no ZelkRender program under $build_dir/tools/render" >&2
    exit 1
fi

mkdir -p "$images"
for theme in new old; do
    picture="$images/window-$theme.png"
    # Written beside the picture first, so a failed render leaves the old picture in place.
    "$renderer" editor "$theme" 531 1373 "$images/.window-$theme.png"
    mv -f "$images/.window-$theme.png" "$picture"
    echo "render-screenshots: $picture"
done
