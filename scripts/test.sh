#!/usr/bin/env bash
# Sets up, builds everything and runs every test, three times over:
#   1. the Release build (without link-time optimisation, for fast links): unit and host tests;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer: unit tests, then a long fuzz run;
#   3. ThreadSanitizer: the unit tests, which include every concurrency test.
# Set ZELK_SKIP_SANITIZERS=1 to run only the first pass (a quick local check).
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$source_dir/scripts/setup.sh"

# Tests that open real windows need an X server; give them a virtual one when there is none.
run_ctest() {
    local build_dir="$1"
    shift
    local command=(ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@")
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" "${command[@]}"
    else
        "${command[@]}"
    fi
}

phase() {
    echo "== $* (${SECONDS} s into the run)"
}

# configure_and_build <build dir> <target> <cmake options...>
configure_and_build() {
    local build_dir="$1"
    local target="$2"
    shift 2
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DZELK_ENABLE_LTO=OFF -DZELK_BUILD_TESTS=ON "$@"
    cmake --build "$build_dir" -j "$jobs" --target "$target"
}

phase "Release build: unit and host tests"
configure_and_build "$source_dir/build" all -DCMAKE_BUILD_TYPE=Release -DZELK_SANITIZER= \
    -DZELK_BUILD_HOST_TESTS=ON
run_ctest "$source_dir/build" --no-tests=error

if [ "${ZELK_SKIP_SANITIZERS:-0}" = "1" ]; then
    exit 0
fi

suppressions="$source_dir/tests/sanitizers"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"

# The sanitizer passes build the unit tests only: the host tests load the built plug-in into JUCE's
# own hosting code and run JUCE's LV2 helper tool at build time, neither of which is instrumented.
phase "AddressSanitizer + UndefinedBehaviorSanitizer: unit tests"
configure_and_build "$source_dir/build-asan" ZelkTests -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELK_SANITIZER=address -DZELK_BUILD_BENCHMARK=OFF -DZELK_BUILD_HOST_TESTS=OFF
run_ctest "$source_dir/build-asan" --no-tests=error

phase "AddressSanitizer + UndefinedBehaviorSanitizer: long fuzz run"
ZELK_FUZZ_CASES="${ZELK_FUZZ_CASES_LONG:-5000}" run_ctest "$source_dir/build-asan" --no-tests=error -R "Fuzz"

phase "ThreadSanitizer: unit tests"
configure_and_build "$source_dir/build-tsan" ZelkTests -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELK_SANITIZER=thread -DZELK_BUILD_BENCHMARK=OFF -DZELK_BUILD_HOST_TESTS=OFF
run_ctest "$source_dir/build-tsan" --no-tests=error
phase "All passes done"
