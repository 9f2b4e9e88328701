#!/usr/bin/env bash
# Builds the fuzz tree and runs every fuzz target for FUZZ_SECONDS (default 60) each, starting
# from its committed seeds. New inputs go to build/fuzz/fuzz-corpus/<target>; a crash leaves its
# input in build/fuzz/crashes/ and ends the script with a failure (turn it into a test case).
# Usage: scripts/fuzz.sh [target...]   (default: every target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
"$root/scripts/build.sh" fuzz
declare -A seeds=([fuzz_zip_walk]=zip_walk [fuzz_read_zip_entry]=read_zip_entry
                  [fuzz_sanitize_path]=sanitize_path)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_zip_walk fuzz_read_zip_entry fuzz_sanitize_path)
mkdir -p "$root/build/fuzz/crashes"
status=0
for target in "${targets[@]}"; do
    corpus=$root/build/fuzz/fuzz-corpus/$target
    mkdir -p "$corpus"
    echo "== $target: ${seconds}s"
    "$root/build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$root/build/fuzz/crashes/$target-" \
        "$corpus" "$root/fuzz/corpus/${seeds[$target]}" || status=1
done
exit $status
