#!/usr/bin/env bash
# The README's run command: builds the launcher and runs it under Wine in a prefix of its own
# (build/run/prefix), on the current display or, without one, on a private Xvfb display.
# It prints the launcher's log and where its data folder is, and stops everything it started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" win

run=$root/build/run
mkdir -p "$run"
export WINEPREFIX=$run/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
started=()
cleanup() {
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 150 199); do
        [ -e "/tmp/.X11-unix/X$n" ] || { export DISPLAY=:$n; break; }
    done
    setsid Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp </dev/null >"$run/xvfb.log" 2>&1 &
    started+=($!)
    headless=1
    echo "no display: running on a private Xvfb display $DISPLAY"
fi
if [ ! -f "$WINEPREFIX/.ready" ]; then
    echo "creating the Wine prefix $WINEPREFIX (once)"
    wineboot -i </dev/null >"$run/wineboot.log" 2>&1 && touch "$WINEPREFIX/.ready"
fi

exe=$root/build/win/VarnholtDesktop.exe
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/ | grep -vi '/public/$' | head -n 1)
data=${user_dir}AppData/Local/VarnholtDesktop
echo "starting $exe"
wine "$exe" "$@" </dev/null >"$run/wine.log" 2>&1 &
launcher=$!
started+=($launcher)

for _ in $(seq 200); do
    [ -s "$data/launcher.log" ] && break
    sleep 0.1
done
if [ -n "${headless:-}" ]; then
    # Nobody can close a window on an invisible display: tell the launcher to quit.
    sleep 2
    wine "$root/build/win/tests/post_quit.exe" VarnholtDesktop.exe 0 >/dev/null 2>&1 || true
fi
wait "$launcher" && code=0 || code=$?
echo "launcher exited with code $code"
echo "--- launcher.log ---"
cat "$data/launcher.log" 2>/dev/null || echo "(no log)"
echo "--------------------"
echo "data folder: $data"
