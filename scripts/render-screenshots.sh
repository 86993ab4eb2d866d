#!/usr/bin/env bash
# Renders the pictures of the plug-in window that the user guides show, headlessly, with the
# plug-in's own renderer (tools/render, ZelkRender's editor mode), into docs/guide/images/:
#   window-new.png, window-old.png   the whole window at the art size (531 x 1373), in each theme;
#   window-about.png                 the same in the new theme with the About panel shown.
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

# render <picture name> <renderer arguments...>
render() {
    local name="$1"
    shift
    # Written beside the picture first, so a failed render leaves the old picture in place.
    "$renderer" "$@" "$images/.$name"
    mv -f "$images/.$name" "$images/$name"
    echo "render-screenshots: $images/$name"
}

mkdir -p "$images"
render window-new.png editor new 531 1373
render window-old.png editor old 531 1373
render_about() {
    "$renderer" editor new 531 1373 "$images/.window-about.png" --about &&
        mv -f "$images/.window-about.png" "$images/window-about.png" &&
        echo "render-screenshots: $images/window-about.png"
}
if ! render_about; then
    rm -f "$images/.window-about.png"
    echo "render-screenshots: the About panel could not be rendered; its figure stays empty" >&2
fi
