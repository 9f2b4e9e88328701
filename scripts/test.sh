#!/usr/bin/env bash
# The README's test command: installs what is missing, builds every tree and runs all tests with
# CTest (the native tree with the sanitizers, then the Windows tree under Wine and Xvfb, as one
# CTest run). Extra arguments go to ctest (for example -R zip).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" win native fuzz
# One CTest run over both trees, so the summary at the end counts every test.
mkdir -p "$root/build"
cat >"$root/build/CTestTestfile.cmake" <<X
subdirs("native" "win" "fuzz")
X
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
