#!/usr/bin/env bash
# Builds the optimised bench tree and runs every benchmark in it, printing their figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" bench
status=0
for bench in "$root"/build/bench/bench/*_bench; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" || status=1
done
# Benchmarks of Windows code run under Wine in the harness prefix.
"$root/scripts/build.sh" win >/dev/null
for bench in "$root"/build/win/bench/*_bench.exe; do
    [ -f "$bench" ] || continue
    echo "== $(basename "$bench") (Wine)"
    "$root/tests/harness/wine-run" "$bench" || status=1
done
exit $status
