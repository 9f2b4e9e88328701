#!/bin/sh
# Starts the browser sidecar of the stand-in runtime's browser-backed mode (standin/sidecar/):
# headless Chromium from Debian driven by playwright-core, listening on 127.0.0.1. It prints
# "listening 127.0.0.1:<port>" when ready; give the launcher VARNHOLT_STANDIN_BROWSER=<port>.
# Node modules come from the lock file (never a browser download). Arguments go to the sidecar:
#   --port N (0: any free port, the default)  --chromium PATH  --fps N  --log FILE
# Exits with 77 when Chromium is not installed (CHROMIUM_PATH, default /usr/bin/chromium).
set -eu
here=$(cd "$(dirname "$0")/../standin/sidecar" && pwd)
chromium=${CHROMIUM_PATH:-/usr/bin/chromium}
if [ ! -x "$chromium" ]; then
    echo "browser-sidecar: no Chromium at $chromium (apt-get install chromium)" >&2
    exit 77
fi
command -v node >/dev/null 2>&1 || { echo "browser-sidecar: node is missing (apt-get install nodejs npm)" >&2; exit 1; }
major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$major" -lt 20 ]; then
    echo "browser-sidecar: playwright-core needs Node.js 20 or later, found $(node --version)" >&2
    exit 1
fi
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -f "$here/node_modules/playwright-core/package.json" ]; then
    # Two starts at once (tests in parallel) must not install over each other.
    (
        cd "$here"
        exec 9>"$here/.install.lock"
        flock 9
        [ -f node_modules/playwright-core/package.json ] ||
            npm ci --no-audit --no-fund --loglevel=error >&2
    )
fi
exec node "$here/sidecar.js" --chromium "$chromium" "$@"
