#!/usr/bin/env bash
# Prepares the Windows test harness of one build tree:
#  - two private Wine prefixes (96 dpi and 144 dpi), created once and reused by later runs,
#    each with a persistent wineserver for the whole run;
#  - an Xvfb display for the tests that open windows;
#  - a certificate authority made afresh for this run, trusted in both prefixes' current-user
#    Root store, and a server certificate for localhost signed by it.
# Everything is written below $1 (the harness folder); teardown.sh stops what this started.
set -euo pipefail
mkdir -p "$1"
harness=$(cd "$1" && pwd)
tools=$(cd "$2" && pwd)   # folder with the harness's Windows helper programs (trust_ca.exe)
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck disable=SC1091
. "$here/wine_command.sh"

# Xvfb on the first free display number from 90 up (another build tree may race for the same
# number, so a display counts only once its server is seen running).
if [ -f "$harness/xvfb.pid" ] && kill -0 "$(cat "$harness/xvfb.pid")" 2>/dev/null; then
    :
else
    started=""
    for n in $(seq 90 189); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >"$harness/xvfb.log" 2>&1 &
        pid=$!
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 $pid 2>/dev/null || break
            sleep 0.1
        done
        sleep 0.2
        if kill -0 $pid 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
            echo $pid >"$harness/xvfb.pid"
            echo "export DISPLAY=:$n" >"$harness/env"
            started=1
            break
        fi
    done
    [ -n "$started" ] || { echo "no free X display" >&2; exit 1; }
fi
# shellcheck disable=SC1091
. "$harness/env"

prepare_prefix() {
    local name=$1 dpi=$2
    export WINEPREFIX="$harness/prefix-$name"
    if [ ! -f "$WINEPREFIX/.harness-ready" ]; then
        rm -rf "$WINEPREFIX"
        wineboot -i </dev/null >"$harness/wineboot-$name.log" 2>&1
        "${wine_command[@]}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
            >>"$harness/wineboot-$name.log" 2>&1
        wineserver -w </dev/null >/dev/null 2>&1
        touch "$WINEPREFIX/.harness-ready"
    fi
    # There is no window manager on the harness display, but Wine still treats captioned windows
    # as managed: it leaves their caption and frame outside the X window for a manager to draw
    # (so a window that paints its own title strip there loses it) and waits for a manager to
    # carry out maximizing. Unmanaged and undecorated, the X window follows the Windows window.
    if [ ! -f "$WINEPREFIX/.harness-unmanaged" ]; then
        for value in Managed Decorated; do
            "${wine_command[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v $value /t REG_SZ /d N /f \
                >>"$harness/wineboot-$name.log" 2>&1
        done
        # Bounded: a persistent server left over from an interrupted run would never exit.
        timeout 20 wineserver -w </dev/null >/dev/null 2>&1 || true
        touch "$WINEPREFIX/.harness-unmanaged"
    fi
    # The persistent server must not hold the caller's output open, or ctest would wait on it.
    # wineserver -p stays in the foreground here, so it runs as a background job.
    setsid wineserver -p </dev/null >>"$harness/wineserver-$name.log" 2>&1 &
}
prepare_prefix main 96 &
first=$!
prepare_prefix dpi144 144 &
second=$!
wait $first $second

# One idle process per prefix for the whole run: the prefix's system processes start under it,
# with no test's output open, and stay up between tests (teardown's wineserver -k ends them).
for name in main dpi144; do
    WINEPREFIX="$harness/prefix-$name" setsid "${wine_command[@]}" "$tools/harness_anchor.exe" \
        </dev/null >/dev/null 2>&1 &
done

# A certificate authority for this run only; its key never leaves the build tree.
pki=$harness/pki
rm -rf "$pki"
mkdir -p "$pki"
"$here/make_pki.sh" "$pki" >"$pki/make.log" 2>&1
ca_windows_path="Z:$(printf '%s' "$pki/ca.der" | sed 's#/#\\#g')"
for name in main dpi144; do
    WINEPREFIX="$harness/prefix-$name" "${wine_command[@]}" "$tools/trust_ca.exe" "$ca_windows_path" \
        </dev/null >>"$harness/trust-$name.log" 2>&1
done
echo "harness ready: DISPLAY=$DISPLAY"
