'use strict';
// The start-screen polling of the diagnostic script: when it reports, and when it stops.
// Playwright's fake clock stands in for the 15 seconds, so nothing here waits for them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { launch_browser, open_diagnostic_page, host_messages, dom_states } = require('./lib/browser');
const { start_server } = require('./lib/server');

const SHELL = '<div id="tavrine-shell" data-phase="loading"></div><p id="login-status">Loading</p>' +
  '<button id="enter-button" disabled>Enter</button><canvas id="tavrine-canvas" width="640" height="240"></canvas>';

// Page whose start screen changes at the given times (ms after its script ran).
function timeline_page(steps) {
  const calls = steps.map((s) => `setTimeout(function () { ${s.run} }, ${s.at});`).join('\n');
  return `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>${SHELL}
<script>
function phase(p) { document.getElementById('tavrine-shell').setAttribute('data-phase', p); }
function status(t) { document.getElementById('login-status').textContent = t; }
function enable() { document.getElementById('enter-button').disabled = false; }
${calls}
</script></body></html>`;
}

const PAGES = {
  '/plain.html': '<!DOCTYPE html><html><head></head><body><p>No client here.</p></body></html>',
  '/late.html': timeline_page([
    { at: 14000, run: "status('still loading at 14 s');" },
    { at: 15500, run: "status('changed after the window');" },
    { at: 30000, run: "phase('login'); enable();" },
  ]),
  '/ready.html': timeline_page([
    { at: 1000, run: "status('Ready');" },
    { at: 2000, run: "phase('login'); status('Welcome');" },
    { at: 3000, run: 'enable();' },
    { at: 4000, run: "status('after the login screen');" },
  ]),
};

let browser;
let server;

test.before(async () => {
  browser = await launch_browser();
  server = await start_server({ pages: PAGES });
});

test.after(async () => {
  await browser.close();
  await server.close();
});

async function run_page(path, ms) {
  const page = await open_diagnostic_page(browser, { clock: true });
  await page.goto(server.origin + path);
  await page.clock.runFor(ms);
  const messages = await host_messages(page);
  await page.context().close();
  return messages;
}

test('a page without the client elements gives exactly one dom-state message', async () => {
  const messages = await run_page('/plain.html', 20000);
  assert.deepEqual(dom_states(messages), ['dom-state phase=none btnDisabled=null canvas=none status=']);
  assert.ok(!messages.some((m) => m.startsWith('dom-err ')));
});

test('polling ends 15 seconds after the script started, whatever the state', async () => {
  const messages = await run_page('/late.html', 40000);
  assert.deepEqual(dom_states(messages), [
    'dom-state phase=loading btnDisabled=true canvas=640x240 status=Loading',
    'dom-state phase=loading btnDisabled=true canvas=640x240 status=still loading at 14 s',
  ]);
});

test('polling stops at the login screen once the button is enabled', async () => {
  const messages = await run_page('/ready.html', 20000);
  assert.deepEqual(dom_states(messages), [
    'dom-state phase=loading btnDisabled=true canvas=640x240 status=Loading',
    'dom-state phase=loading btnDisabled=true canvas=640x240 status=Ready',
    'dom-state phase=login btnDisabled=true canvas=640x240 status=Welcome',
    'dom-state phase=login btnDisabled=false canvas=640x240 status=Welcome',
  ]);
});

test('the poll runs every 150 ms: a change is reported at the next tick', async () => {
  const page = await open_diagnostic_page(browser, { clock: true });
  try {
    await page.goto(server.origin + '/ready.html');
    await page.clock.runFor(1000);
    assert.equal(dom_states(await host_messages(page)).length, 1);
    await page.clock.runFor(160);
    assert.equal(dom_states(await host_messages(page)).pop(),
      'dom-state phase=loading btnDisabled=true canvas=640x240 status=Ready');
  } finally {
    await page.context().close();
  }
});
