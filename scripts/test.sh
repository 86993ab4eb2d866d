#!/usr/bin/env bash
# Sets up, builds everything (without link-time optimisation, for fast links) and runs every test.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$source_dir/build"

"$source_dir/scripts/setup.sh"

cmake -S "$source_dir" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DZELK_ENABLE_LTO=OFF \
    -DZELK_BUILD_TESTS=ON
cmake --build "$build_dir"

cd "$build_dir"
ctest_command=(ctest --output-on-failure -j "$(nproc)")

# Tests that open real windows need an X server; give them a virtual one when there is none.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "${ctest_command[@]}"
fi
exec "${ctest_command[@]}"
