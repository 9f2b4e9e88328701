#!/usr/bin/env bash
# The README's run command: shows the launcher's road to a newcomer. It builds what it runs (CMake's
# target varnholt_run: the local launcher build, its patch, the stand-in runtime and two small
# tools), starts a local HTTPS patch server offering a newer demo client (served slowly enough to
# watch the download), and runs the launcher under Wine with the stand-in browser runtime, from a
# fresh data folder: install of the embedded client, update, splash, then the game window.
# When Chromium is installed the stand-in is browser-backed: the demo client itself runs live in
# the game window (VARNHOLT_RUN_SCRIPTED=1 plays the scripted page instead).
# With a display the windows are live (close the game window to end); without one it runs on a
# private Xvfb display, saves screenshots of each phase and closes the game window itself.
# At the end it prints the launcher's log and where everything is, and stops what it started.
# Arguments go to the launcher (--low-spec, --fullscreen, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# The run's launcher requires signed updates: a key made for the run command (once, kept in
# build/run/signing) is built into it, and the patch server offers the archive with its .sig.
signing=$root/build/run/signing
if [ ! -f "$signing/key.pem" ]; then
    mkdir -p "$signing"
    python3 "$root/tools/sign_patch.py" keygen "$signing/key.pem" >/dev/null
fi
public_key=$(python3 "$root/tools/sign_patch.py" public "$signing/key.pem")
VARNHOLT_CMAKE_ARGS="${VARNHOLT_CMAKE_ARGS:-} -DVARNHOLT_LOCAL_UPDATE_PUBLIC_KEYS=$public_key" \
    "$root/scripts/build.sh" win --target varnholt_run

run=$root/build/run
win=$root/build/win
port=$(sed -n 's/^VARNHOLT_LOCAL_PORT:STRING=//p' "$win/CMakeCache.txt")
mkdir -p "$run"
export WINEPREFIX=$run/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck disable=SC1091
. "$root/tests/harness/wine_command.sh"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 150 199); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { export DISPLAY=:$n; break; }
    done
    setsid Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp </dev/null >"$run/xvfb.log" 2>&1 &
    pids+=($!)
    headless=1
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
    echo "no display: running on a private Xvfb display $DISPLAY"
fi
if [ ! -f "$WINEPREFIX/.ready" ]; then
    echo "creating the Wine prefix $WINEPREFIX (once)"
    wineboot -i </dev/null >"$run/wineboot.log" 2>&1 && touch "$WINEPREFIX/.ready"
fi
if [ -n "${headless:-}" ]; then
    # No window manager on the private display: let the Windows windows draw their own frame.
    for value in Managed Decorated; do
        "${wine_command[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v $value /t REG_SZ /d N /f >/dev/null 2>&1
    done
else
    for value in Managed Decorated; do
        "${wine_command[@]}" reg delete 'HKCU\Software\Wine\X11 Driver' /v $value /f >/dev/null 2>&1 || true
    done
fi
setsid wineserver -p </dev/null >/dev/null 2>&1 &

# A certificate authority for this run, trusted in the run's prefix, and the patch server.
rm -rf "$run/pki" "$run/server" "$run/app" "$run/answers" "$run/screenshots" "$run/server.log"
mkdir -p "$run/pki" "$run/server/win" "$run/app" "$run/answers" "$run/screenshots"
"$root/tests/harness/make_pki.sh" "$run/pki" >"$run/pki/make.log" 2>&1
"${wine_command[@]}" "$win/tests/trust_ca.exe" "Z:$(printf '%s' "$run/pki/ca.der" | sed 's#/#\\#g')" >/dev/null 2>&1
patch=$(ls "$win/local/patches/"*.zip | head -n 1)
cp "$patch" "$run/server/win/"
python3 "$root/tools/sign_patch.py" sign "$signing/key.pem" "$run/server/win/$(basename "$patch")"
printf '# Varnholt demo patches\n%s\n' "$(basename "$patch")" >"$run/server/win/patches.txt"
size=$(stat -c %s "$patch")
cat >"$run/routes.json" <<X
{"/win/$(basename "$patch")": {"body_file": "server/win/$(basename "$patch")", "rate": $((size / 4 + 1))}}
X
python3 "$root/tests/harness/https_server.py" --pki "$run/pki" --root "$run/server" \
    --routes "$run/routes.json" --port "$port" --log "$run/server.log" --until-signal \
    </dev/null >"$run/server.out" 2>&1 &
server_pid=$!
pids+=($server_pid)
for _ in $(seq 100); do grep -q PORT "$run/server.out" 2>/dev/null && break; sleep 0.1; done
echo "patch server: https://localhost:$port/win/patches.txt offers $(basename "$patch"), signed ($(basename "$patch").sig)"
echo "the launcher requires signed updates; its key: $public_key"

cp "$win/local/VarnholtDesktop.exe" "$win/standin/WebView2Loader.dll" "$run/app/"
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/ | grep -vi '/public/$' | head -n 1)
data=${user_dir}AppData/Local/VarnholtDesktop
rm -rf "$data"
export VARNHOLT_STANDIN_TRANSCRIPT=$run/transcript.txt
export VARNHOLT_STANDIN_OUT=$run/answers
rm -f "$VARNHOLT_STANDIN_TRANSCRIPT"
mode=scripted
if [ -z "${VARNHOLT_RUN_SCRIPTED:-}" ]; then
    # The browser sidecar: headless Chromium behind the stand-in's web view.
    "$root/scripts/browser-sidecar.sh" --port 0 --log "$run/sidecar.log" \
        </dev/null >"$run/sidecar.out" 2>&1 &
    sidecar=$!
    pids+=($sidecar)
    for _ in $(seq 600); do
        grep -q '^listening ' "$run/sidecar.out" 2>/dev/null && break
        kill -0 "$sidecar" 2>/dev/null || break
        sleep 0.1
    done
    browser_port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$run/sidecar.out")
    if [ -n "$browser_port" ]; then
        export VARNHOLT_STANDIN_BROWSER=$browser_port
        mode=browser
    else
        echo "no browser sidecar (see $run/sidecar.out): the stand-in plays its scripted page"
    fi
fi
if [ "$mode" = scripted ]; then
    sed "s/@PORT@/$port/g" "$root/scripts/run-scenario.txt" >"$run/scenario.txt"
    export VARNHOLT_STANDIN_SCENARIO=$run/scenario.txt
fi

window_info() { "${wine_command[@]}" "$win/tests/window_tool.exe" info "$1" 2>/dev/null || true; }
shot() { xwd -root -silent | convert xwd:- "$run/screenshots/$1.png"; }
# Runs the launcher once (its splash, then the game window; headless: screenshots named after the
# phase, and the game window closed once shown) and prints its exit code.
show_launcher() { # phase, then launcher arguments
    local phase=$1
    shift
    echo "starting the launcher (with the stand-in browser runtime, $mode mode)"
    (cd "$run/app" && exec "${wine_command[@]}" VarnholtDesktop.exe "$@" </dev/null >"$run/wine-$phase.log" 2>&1) &
    launcher=$!
    pids+=($launcher)
    if [ -n "${headless:-}" ]; then
        for i in $(seq -w 1 200); do
            if ! kill -0 "$launcher" 2>/dev/null; then break; fi
            splash=$(window_info VarnholtSplashWindowClass)
            main=$(window_info VarnholtDesktopWindowClass)
            if [ -n "$splash" ]; then
                shot "$phase-$i-splash"
            elif [ "${main%% *}" = "1" ]; then
                if [ "$mode" = browser ]; then
                    # Until the demo client's login screen is up (or 20 s).
                    for _ in $(seq 100); do
                        grep -q "js: dom-state phase=login btnDisabled=false" "$data/launcher.log" \
                            2>/dev/null && break
                        sleep 0.2
                    done
                    sleep 1.5
                fi
                sleep 1
                shot "$phase-$i-main-window"
                echo "game window shown; closing it"
                "${wine_command[@]}" "$win/tests/window_tool.exe" close VarnholtDesktopWindowClass >/dev/null 2>&1 || true
                break
            fi
            sleep 0.4
        done
    fi
    wait "$launcher" && code=0 || code=$?
    echo "launcher exited with code $code"
}

show_launcher 1-full "$@"
echo "patch server answered: $(python3 -c 'import json,sys; print(" ".join(r["path"] for r in map(json.loads, open(sys.argv[1])) if "headers" in r))' "$run/server.log" 2>/dev/null)"
echo "--- launcher.log ---"
cat "$data/launcher.log" 2>/dev/null || echo "(no log)"
echo "--------------------"
[ "$code" = 0 ] || exit "$code"

# The second patch: the installed client with one file changed, published with its file list
# (tools/publish_patch.py, signed with the run's key) and served by Debian's nginx as a real
# static host on the same port, so the launcher's next start fetches only the changed entries.
next=$(( $(basename "$patch" .zip) + 1 ))
rm -rf "$run/client$next"
cp -r "$data/dist" "$run/client$next"
rm -f "$run/client$next/version.txt" "$run/client$next/.bundled_stamp"
printf '\n/* patch %s: one changed file */\n' "$next" >>"$run/client$next/varnholt.css"
python3 "$root/tools/publish_patch.py" "$run/client$next" --version "$next" --out "$run/server/win" \
    --key "$signing/key.pem"
kill "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
python3 "$root/tests/harness/nginx_server.py" --pki "$run/pki" --root "$run/server" \
    --work "$run/nginx" --port "$port" </dev/null >"$run/nginx.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q PORT "$run/nginx.out" 2>/dev/null && break; sleep 0.1; done
echo "nginx: https://localhost:$port/win/patches.txt offers $next.zip with its file list $next.zip.files (both signed)"
show_launcher 2-delta "$@"
echo "nginx answered: $(python3 -c '
import json, sys
for r in map(json.loads, open(sys.argv[1])):
    print("  %s %s %s sent=%d" % (r["request"].split("?")[0], r["range"] or "-", r["status"], r["sent"]))
' "$run/nginx/access.log" 2>/dev/null)"
echo "archive $next.zip: $(stat -c %s "$run/server/win/$next.zip") bytes"
echo "the differential update's log line:"
grep -E "patch_worker: (delta|full) " "$data/launcher.log" || echo "(none)"
echo "--- launcher.log ---"
cat "$data/launcher.log" 2>/dev/null || echo "(no log)"
echo "--------------------"
echo "data folder:        $data"
echo "settings:           $data/window.ini"
echo "browser transcript: $VARNHOLT_STANDIN_TRANSCRIPT (answers in $run/answers)"
[ -n "${headless:-}" ] && echo "screenshots:        $run/screenshots"
exit "$code"
