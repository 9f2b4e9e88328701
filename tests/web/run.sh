#!/bin/sh
# Browser tests of the diagnostic script, the demo web client and the client packer.
# Installs what is missing (node modules from the lock file; Chromium and Node from
# Debian when running as root), then runs node's test runner over every *.test.js here.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

apt_install() {
    if [ "$(id -u)" != 0 ]; then
        echo "run.sh: $* missing and not root; install it first" >&2
        exit 1
    fi
    if [ -z "${apt_updated:-}" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get update -qq
        apt_updated=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

command -v node >/dev/null 2>&1 || apt_install nodejs npm
command -v npm >/dev/null 2>&1 || apt_install npm
[ -x "${CHROMIUM_PATH:-/usr/bin/chromium}" ] || apt_install chromium

major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$major" -lt 20 ]; then
    echo "run.sh: playwright-core needs Node.js 20 or later, found $(node --version)" >&2
    exit 1
fi

# playwright-core brings no browser of its own and must never fetch one.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
for module in playwright-core acorn; do
    if [ ! -f "node_modules/$module/package.json" ]; then
        npm ci --no-audit --no-fund --loglevel=error
        break
    fi
done

exec node --test ./*.test.js
