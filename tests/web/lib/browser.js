'use strict';
// Starts Debian's Chromium through playwright-core and prepares pages that run the
// launcher's diagnostic script behind a stand-in for the WebView2 host bridge.

const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const LAUNCH_ARGS = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

const REPO = path.resolve(__dirname, '..', '..', '..');
const DIAGNOSTIC_SCRIPT = fs.readFileSync(path.join(REPO, 'webview', 'diagnostic_script.js'), 'utf8');

// Runs first in every document: records what the diagnostic script posts, as the
// launcher's web-message handler would receive it.
const HOST_BRIDGE = `
  window.__hostMessages = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (m) { window.__hostMessages.push(m); }
  };
`;

// Launches the browser used by one test file.
async function launch_browser() {
  return chromium.launch({ executablePath: CHROMIUM, args: LAUNCH_ARGS });
}

// A new page in its own context. Options: bridge (default true) installs the host
// stand-in; clock installs Playwright's fake clock, paused, before any script; before is extra
// init-script source run after the bridge and before the diagnostic script.
async function open_diagnostic_page(browser, options = {}) {
  const context = await browser.newContext({ viewport: { width: 900, height: 760 } });
  const page = await context.newPage();
  page.consoleEntries = [];
  page.pageErrors = [];
  page.on('console', (m) => page.consoleEntries.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => page.pageErrors.push(e));
  if (options.clock) {
    // Paused from the start: page timers fire only inside clock.runFor(). The installed clock
    // runs in real time until it is paused, so the pause lies well ahead of it (no page has
    // set a timer yet, so reaching it fires nothing).
    const start = Date.parse('2026-01-01T00:00:00Z');
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start + 60000);
  }
  if (options.bridge !== false) {
    await page.addInitScript({ content: HOST_BRIDGE });
  }
  if (options.before) {
    await page.addInitScript({ content: options.before });
  }
  await page.addInitScript({ content: DIAGNOSTIC_SCRIPT });
  return page;
}

// Messages the current document has posted so far.
async function host_messages(page) {
  return page.evaluate(() => window.__hostMessages.slice());
}

// Waits until a posted message satisfies the predicate and returns it.
async function wait_for_message(page, predicate, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const messages = await host_messages(page);
    const hit = messages.find(predicate);
    if (hit !== undefined) {
      return hit;
    }
    if (Date.now() > deadline) {
      throw new Error('no matching message; got:\n' + messages.join('\n'));
    }
    await new Promise((r) => setTimeout(r, 25));
  }
}

// Only the "dom-state" messages, in the order they were posted.
function dom_states(messages) {
  return messages.filter((m) => m.startsWith('dom-state '));
}

module.exports = {
  DIAGNOSTIC_SCRIPT,
  REPO,
  launch_browser,
  open_diagnostic_page,
  host_messages,
  wait_for_message,
  dom_states,
};
