#!/usr/bin/env bash
# Renders the pictures of the plug-in window that the user guides show, headlessly, with the
# plug-in's own renderer (tools/render, ZelkRender's editor mode), into docs/guide/images/:
#   window-new.png, window-old.png   the whole window at the art size (531 x 1373), in each theme;
#   window-about.png                 the same in the new theme with the About panel shown;
# and the README's pictures into docs/images/:
#   window-new.png, window-old.png   the whole window at its default size (265 x 686), in each theme.
# Usage: scripts/render-screenshots.sh [build folder]   (default: build)
# Commit the pictures it writes; scripts/build-guides.sh and README.md take them from there.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$source_dir/build}"
images="$source_dir/docs/guide/images"
readme_images="$source_dir/docs/images"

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

# render <picture file> <renderer arguments...>
render() {
    local picture="$1" folder name
    shift
    folder="$(dirname "$picture")"
    name="$(basename "$picture")"
    # Written beside the picture first, so a failed render leaves the old picture in place.
    "$renderer" "$@" "$folder/.$name"
    mv -f "$folder/.$name" "$picture"
    echo "render-screenshots: $picture"
}

mkdir -p "$images" "$readme_images"
render "$images/window-new.png" editor new 531 1373
render "$images/window-old.png" editor old 531 1373
render "$readme_images/window-new.png" editor new 265 686
render "$readme_images/window-old.png" editor old 265 686
render_about() {
    "$renderer" editor new 531 1373 "$images/.window-about.png" --about &&
        mv -f "$images/.window-about.png" "$images/window-about.png" &&
        echo "render-screenshots: $images/window-about.png"
}
if ! render_about; then
    rm -f "$images/.window-about.png"
    echo "render-screenshots: the About panel could not be rendered; its figure stays empty" >&2
fi
