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

# playwright-core brings no browser of its own and must never fetch one.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -f node_modules/playwright-core/package.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi

exec node --test ./*.test.js
