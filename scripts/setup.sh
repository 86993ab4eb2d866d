#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zelk Qir EQ need (Debian 12).
# Safe to run again: it installs only what is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache   # GCC brings the sanitizer runtimes too
    juce-modules-source   # JUCE 7.0.5 module sources and the -dev libraries they build against
    lv2-dev               # the LV2 headers our LV2 entry is written against
    liblilv-dev           # the LV2 host tests load the built bundle through lilv, as jalv and Ardour do
    libgtest-dev          # unit and host tests
    libbenchmark-dev      # benchmark program
    xvfb xauth            # a virtual display for tests that open real windows
    xdotool               # real pointer clicks in the window tests
    fonts-dejavu-core     # without any font JUCE draws no text at all
    weasyprint python3-markdown   # the user guides: Markdown sources printed to PDF
    fonts-ipafont-gothic  # the Japanese guide's font, embedded in its PDF
    poppler-utils         # the guide tests read the PDFs back (pdftoppm, pdftotext, pdffonts)
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all build and test packages are installed"
    exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
    echo "setup: apt-get not found; install these packages by hand: ${missing[*]}" >&2
    exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "setup: run as root or install sudo; missing packages: ${missing[*]}" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
