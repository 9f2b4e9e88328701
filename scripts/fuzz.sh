#!/usr/bin/env bash
# Builds the fuzz tree and runs every fuzz target for FUZZ_SECONDS (default 60) each, starting
# from its committed seeds. New inputs go to build/fuzz/fuzz-corpus/<target>; a crash leaves its
# input in build/fuzz/crashes/ and ends the script with a failure (turn it into a test case).
# Usage: scripts/fuzz.sh [target...]   (default: every target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
"$root/scripts/build.sh" fuzz
# Every target is fuzz_<corpus>, its seeds in fuzz/corpus/<corpus>.
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in "$root"/fuzz/corpus/*/; do
        targets+=("fuzz_$(basename "$seeds")")
    done
fi
mkdir -p "$root/build/fuzz/crashes"
status=0
for target in "${targets[@]}"; do
    corpus=$root/build/fuzz/fuzz-corpus/$target
    mkdir -p "$corpus"
    echo "== $target: ${seconds}s"
    "$root/build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$root/build/fuzz/crashes/$target-" \
        "$corpus" "$root/fuzz/corpus/${target#fuzz_}" || status=1
done
exit $status
