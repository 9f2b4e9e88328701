#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages (and npm for the browser
# tests). Skips the package manager when everything is already there.
set -euo pipefail
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev
    wine wine64 xvfb xauth x11-apps xdotool imagemagick
    cmake ninja-build clang llvm libclang-rt-14-dev zlib1g-dev googletest python3 openssl
    libzip-dev chromium nodejs nginx
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "run as root (or install these packages) first" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# npm comes with the machine's Node.js; the browser tests need Node.js 20 or later.
if ! command -v npm >/dev/null; then
    echo "npm is missing: install Node.js 20 or later with its npm" >&2
    exit 1
fi
