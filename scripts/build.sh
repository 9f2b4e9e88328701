#!/usr/bin/env bash
# Configures (once) and builds the trees below build/:
#   build/win     the launcher, the stand-in runtime and the Windows tests (MinGW-w64)
#   build/native  the pure code and its tests, with AddressSanitizer and UBSan
#   build/tools   the publishing tools' rule command (tools/publish_check), optimised
# Usage: scripts/build.sh [win] [native] [fuzz] [bench] [tools] [--target T...]   (default: win native)
# With --target only those targets (and what they need) are built in each tree named.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
trees=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
        shift
        targets=("$@")
        [ ${#targets[@]} -gt 0 ] || { echo "--target needs at least one target" >&2; exit 2; }
        break
    fi
    trees+=("$1")
    shift
done
[ ${#trees[@]} -gt 0 ] || trees=(win native)
jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
extra=()
[ -n "${VARNHOLT_CMAKE_ARGS:-}" ] && read -r -a extra <<<"$VARNHOLT_CMAKE_ARGS"

configure() { # tree, then cmake arguments
    local tree=$1
    shift
    if [ ! -f "$root/build/$tree/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$root/build/$tree" -G Ninja -DVARNHOLT_WERROR=$werror "$@" "${extra[@]}"
    else
        cmake "$root/build/$tree" -DVARNHOLT_WERROR=$werror "${extra[@]}" >/dev/null
    fi
}

for tree in "${trees[@]}"; do
    case $tree in
    win) configure win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release ;;
    native) configure native -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVARNHOLT_FLAVOR=native ;;
    fuzz) configure fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVARNHOLT_FLAVOR=fuzz ;;
    bench) configure bench -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVARNHOLT_FLAVOR=bench -DCMAKE_BUILD_TYPE=Release ;;
    tools) configure tools -DVARNHOLT_FLAVOR=tools -DCMAKE_BUILD_TYPE=Release ;;
    *) echo "unknown tree $tree" >&2; exit 2 ;;
    esac
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$root/build/$tree" -j "$jobs" --target "${targets[@]}"
    else
        cmake --build "$root/build/$tree" -j "$jobs"
    fi
done
