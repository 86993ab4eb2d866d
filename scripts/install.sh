#!/usr/bin/env bash
# Sets up, builds the plug-in in Release, installs the VST3 into ~/.vst3 and the LV2 bundle into
# ~/.lv2, builds the user guides and puts them where the plug-in's menu opens them, then starts the
# Standalone app when there is a display.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$source_dir/build-release"
artefacts="$build_dir/ZelkQirEQ_artefacts/Release"

"$source_dir/scripts/setup.sh"

cmake -S "$source_dir" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DZELK_ENABLE_LTO=ON \
    -DZELK_BUILD_TESTS=OFF \
    -DZELK_BUILD_BENCHMARK=OFF
cmake --build "$build_dir" --target ZelkQirEQ_VST3 ZelkQirEQ_LV2 ZelkQirEQ_Standalone

install_bundle() # bundle, destination folder
{
    local bundle="$1" destination="$2"
    mkdir -p "$destination"
    rm -rf "${destination:?}/$(basename "$bundle")"
    cp -R "$bundle" "$destination/"
    echo "Installed $destination/$(basename "$bundle")"
}

install_bundle "$artefacts/VST3/Zelk Qir EQ.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Zelk Qir EQ.lv2" "$HOME/.lv2"

"$source_dir/scripts/build-guides.sh" "$build_dir/guides"
"$source_dir/scripts/install-guides.sh" "$build_dir/guides"

standalone="$artefacts/Standalone/Zelk Qir EQ"
if [ -n "${DISPLAY:-}" ]; then
    echo "Starting $standalone"
    exec "$standalone"
fi

echo "No display: the Standalone app was not started. Run it later with:"
echo "  \"$standalone\""
