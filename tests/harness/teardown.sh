#!/usr/bin/env bash
# Stops what setup.sh started for one build tree: the wineservers and the Xvfb display.
harness=$1
for name in main dpi144; do
    if [ -d "$harness/prefix-$name" ]; then
        WINEPREFIX="$harness/prefix-$name" wineserver -k 2>/dev/null || true
    fi
done
if [ -f "$harness/xvfb.pid" ]; then
    kill "$(cat "$harness/xvfb.pid")" 2>/dev/null || true
    rm -f "$harness/xvfb.pid"
fi
exit 0
