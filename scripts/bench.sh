#!/usr/bin/env bash
# Builds the optimised bench tree and runs every benchmark in it, printing their figures; then
# builds the Windows benchmarks in the win tree and runs them under Wine in a prefix of their own;
# last, the start-up of the whole launcher (bench/startup_bench.py), the downloader against curl
# (bench/download_bench.py), each on a harness of its own, the bytes sent for an update whose
# download is cut halfway (bench/resume_bench.py), a differential update against the full one
# (bench/delta_bench.py, on clients of 600 to 50,000 files), the peak memory of a differential
# update whose requests carry several entries (bench/delta_memory_bench.py), the peak memory of a
# 200 MB full update and of one of 50,000 small files (bench/full_update_memory_bench.py), what
# kept files cost (bench/kept_files_bench.cpp), the time a response body takes through the stand-in
# runtime's browser sidecar against its size (bench/sidecar_body_bench.py), and the start that
# goes back to the previous client (bench/rollback_bench.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" bench
status=0
for bench in "$root"/build/bench/bench/*_bench; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" || status=1
done

"$root/scripts/build.sh" win
export WINEPREFIX="$root/build/win/bench-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck disable=SC1091
. "$root/tests/harness/wine_command.sh"
if [ ! -f "$WINEPREFIX/.bench-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.bench-ready"
fi
dist_zip="Z:$(echo "$root/build/win/generated/VarnholtDesktop/dist.zip" | tr / '\\')"
echo "== content_server_bench (Wine)"
"${wine_command[@]}" "$root/build/win/tests/contentserver/content_server_bench.exe" "$dist_zip" || status=1
for bench in "$root"/build/win/bench/*_bench.exe; do
    [ -f "$bench" ] || continue
    echo "== $(basename "$bench") (Wine)"
    "${wine_command[@]}" "$bench" || status=1
done
wineserver -k || true
echo "== startup_bench (Wine, the whole launcher)"
python3 "$root/bench/startup_bench.py" --build "$root/build/win" || status=1
echo "== download_bench (Wine, the downloader against curl)"
python3 "$root/bench/download_bench.py" --build "$root/build/win" || status=1
echo "== resume_bench (Wine, bytes sent for an update cut at 50 %)"
python3 "$root/bench/resume_bench.py" --build "$root/build/win" || status=1
echo "== delta_bench (Wine, a differential update against the full one, through nginx)"
python3 "$root/bench/delta_bench.py" --build "$root/build/win" || status=1
echo "== delta_memory_bench (Wine, peak memory of a differential update with requests of 8 MiB)"
python3 "$root/bench/delta_memory_bench.py" --build "$root/build/win" || status=1
echo "== full_update_memory_bench (Wine, peak memory of a 200 MB full update)"
python3 "$root/bench/full_update_memory_bench.py" --build "$root/build/win" || status=1
echo "== full_update_memory_bench (Wine, peak memory of a full update of 50,000 small files)"
python3 "$root/bench/full_update_memory_bench.py" --build "$root/build/win" --files 50000 || status=1
if [ -x "${CHROMIUM_PATH:-/usr/bin/chromium}" ]; then
    echo "== sidecar_body_bench (Chromium, response bodies through the stand-in's sidecar)"
    python3 "$root/bench/sidecar_body_bench.py" || status=1
fi
echo "== rollback_bench (Wine, the start that goes back to the previous client, 50 MB)"
python3 "$root/bench/rollback_bench.py" --build "$root/build/win" || status=1
exit $status
