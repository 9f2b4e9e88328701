'use strict';
// The demo client as the launcher ships it: packed, unpacked and served with a
// "/client/config" answer, as the page comes from the archive and as the launcher
// rewrites it.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch_browser, open_diagnostic_page, host_messages, wait_for_message, dom_states } = require('./lib/browser');
const { start_server } = require('./lib/server');
const { DEMO_CLIENT, temp_dir, pack_client, unpack } = require('./lib/pack');
const { decode_png } = require('./lib/png');

const REALM = 'Eastmarch';
const BACKGROUND = [14, 17, 26];
const GOLD = [212, 166, 64];
const DOCK_STYLE = '<style>.loading-overlay-dock{';
const APK_FLAG = 'window.__TAVRINE_APK__=true;';
const DESKTOP_SCRIPT = '<script>window.__TAVRINE_DESKTOP__=true;</script>';
const LOW_SPEC_SCRIPT = '<script>window.__TAVRINE_DESKTOP__=true;window.__TAVRINE_LOW_SPEC__=true;' +
  "try{if((window.devicePixelRatio||1)>1.5){Object.defineProperty(window,'devicePixelRatio'," +
  '{get:()=>1.5,configurable:true});}}catch{}</script>';

function after_head(page, script) {
  return page.replace('<head>', '<head>' + script);
}

// The page as the launcher serves it in low-spec mode: injection after <head>, and the
// overlay style through the end of the APK flag's script taken out.
function launcher_low_spec(page) {
  const f = page.indexOf(DOCK_STYLE);
  const end = page.indexOf('</script>', page.indexOf(APK_FLAG)) + '</script>'.length;
  return after_head(page.slice(0, f) + page.slice(end), LOW_SPEC_SCRIPT);
}

const VARIANTS = [
  { name: 'as packed', rewrite: (p) => p, scripts: 5, desktop: 'web browser', lowSpec: 'off', docked: true },
  { name: 'with the desktop flag', rewrite: (p) => after_head(p, DESKTOP_SCRIPT), scripts: 6,
    desktop: 'desktop launcher', lowSpec: 'off', docked: true },
  { name: 'as the launcher serves it in low-spec mode', rewrite: launcher_low_spec, scripts: 5,
    desktop: 'desktop launcher', lowSpec: 'on', docked: false },
];

let browser;
let work;
let clientDir;

test.before(async () => {
  browser = await launch_browser();
  work = temp_dir('democlient');
  const zip = pack_client(DEMO_CLIENT, path.join(work.dir, 'client.zip'),
    { version: 1003, serverHost: 'localhost:1', realm: 'Varnholt', patchUrl: 'https://localhost:1/p.json' });
  clientDir = path.join(work.dir, 'dist');
  unpack(zip, clientDir);
});

test.after(async () => {
  await browser.close();
  work.remove();
});

test('the start page carries the markers the launcher rewrites, in order', () => {
  const page = fs.readFileSync(path.join(DEMO_CLIENT, 'index.html'), 'utf8');
  assert.equal(page.split('<head>').length, 2, 'exactly one plain <head>');
  const f = page.indexOf(DOCK_STYLE);
  const g = page.indexOf(APK_FLAG);
  assert.ok(page.indexOf('<head>') < f && f < g, 'overlay style inside the head, before the flag');
  const erased = page.slice(f, page.indexOf('</script>', g) + '</script>'.length);
  assert.match(erased, /^<style>\.loading-overlay-dock\{[^<]*\}<\/style>\s*<script>window\.__TAVRINE_APK__=true;<\/script>$/,
    'the span the launcher erases holds only the style and the flag script');
  assert.equal(page.split(APK_FLAG).length, 2, 'one APK flag');
});

for (const v of VARIANTS) {
  test('the demo client reaches its login screen ' + v.name, async () => {
    const server = await start_server({ root: clientDir, realm: REALM, rewriteIndex: v.rewrite });
    const page = await open_diagnostic_page(browser);
    try {
      await page.goto(server.origin + '/index.html');
      const ready = 'dom-state phase=login btnDisabled=false canvas=640x240 status=The watch of ' + REALM + ' awaits you.';
      await wait_for_message(page, (m) => m === ready, 10000);

      let messages = await host_messages(page);
      // A poll that comes before the parser reaches the shell sees no client elements yet.
      const states = dom_states(messages);
      const first = states.findIndex((m) => !m.startsWith('dom-state phase=none '));
      assert.ok(first >= 0 && first <= 1, 'at most one state before the shell: ' + states);
      assert.match(states[first], /^dom-state phase=loading btnDisabled=true canvas=640x240 status=/);
      assert.equal(states[states.length - 1], ready);
      assert.ok(messages.includes('event TrunkApplicationStarted wasmBindings=true'));
      assert.ok(messages.includes('DOMContentLoaded scripts=' + v.scripts));
      assert.ok(messages.includes('resource-error tag=IMG url=' + server.origin + '/img/missing-banner.png'));
      const faults = messages.filter((m) => /^(window-error|unhandledrejection|console\.error|dom-err) /.test(m));
      assert.deepEqual(faults, []);
      assert.deepEqual(page.pageErrors, []);
      assert.ok(server.served.includes('/client/config'));

      const facts = await page.evaluate(() => ({
        realm: document.getElementById('fact-realm').textContent,
        desktop: document.getElementById('fact-desktop').textContent,
        lowSpec: document.getElementById('fact-lowspec').textContent,
        docked: document.getElementById('loading-overlay').classList.contains('loading-overlay-dock'),
        bannerHidden: getComputedStyle(document.querySelector('.banner')).display === 'none',
      }));
      assert.deepEqual(facts, { realm: REALM + ' (desktop-1.0)', desktop: v.desktop, lowSpec: v.lowSpec,
        docked: v.docked, bannerHidden: true });

      const shot = decode_png(await page.screenshot());
      assert.deepEqual(shot.pixel(4, 4).slice(0, 3), BACKGROUND);
      assert.deepEqual(shot.pixel(shot.width - 4, shot.height - 4).slice(0, 3), BACKGROUND);
      const box = await page.locator('#enter-button').boundingBox();
      const fill = shot.pixel(Math.round(box.x + 5), Math.round(box.y + box.height / 2)).slice(0, 3);
      assert.ok(fill.every((c, i) => Math.abs(c - GOLD[i]) <= 3), 'gold Enter button, got ' + fill);

      // The polling has stopped at the login screen: entering changes the page, not the log.
      const before = messages.length;
      await page.click('#enter-button');
      assert.equal(await page.getAttribute('#tavrine-shell', 'data-phase'), 'world');
      assert.match(await page.textContent('#login-status'), /stands open/);
      await page.waitForTimeout(500);
      messages = await host_messages(page);
      assert.deepEqual(dom_states(messages.slice(before)), []);
    } finally {
      await page.context().close();
      await server.close();
    }
  });
}

test('without a host configuration the client still opens its login screen', async () => {
  const server = await start_server({ root: clientDir });
  const page = await open_diagnostic_page(browser);
  try {
    await page.goto(server.origin + '/');
    await wait_for_message(page, (m) => m.startsWith('dom-state phase=login btnDisabled=false'), 10000);
    assert.match(await page.textContent('#fact-realm'), /^Varnholt \(no host configuration: config answered 404\)$/);
    assert.deepEqual(page.pageErrors, []);
  } finally {
    await page.context().close();
    await server.close();
  }
});

test('without its WebAssembly core the client shows an error and keeps the button disabled', async () => {
  const dir = temp_dir('nocore');
  try {
    fs.cpSync(clientDir, dir.dir, { recursive: true });
    fs.rmSync(path.join(dir.dir, 'varnholt_client_bg.wasm'));
    const server = await start_server({ root: dir.dir, realm: REALM });
    const page = await open_diagnostic_page(browser);
    try {
      await page.goto(server.origin + '/');
      await wait_for_message(page, (m) => m.startsWith('dom-state phase=error btnDisabled=true'), 10000);
      const messages = await host_messages(page);
      assert.ok(messages.some((m) => m.startsWith('console.error varnholt client start failed Error: client core not found (404)')));
      assert.ok(!messages.includes('event TrunkApplicationStarted wasmBindings=true'));
    } finally {
      await page.context().close();
      await server.close();
    }
  } finally {
    dir.remove();
  }
});

test('without WebGL the client reports a GPU fault and still opens its login screen', async () => {
  const server = await start_server({ root: clientDir, realm: REALM });
  const before = `
    var plainGetContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind) {
      return /webgl/.test(kind) ? null : plainGetContext.apply(this, arguments);
    };
  `;
  const page = await open_diagnostic_page(browser, { before });
  try {
    await page.goto(server.origin + '/');
    await wait_for_message(page, (m) => m.startsWith('dom-state phase=login btnDisabled=false'), 10000);
    const messages = await host_messages(page);
    assert.ok(messages.includes('event tavrine-gpu-fault {"reason":"webgl-unavailable","lowSpec":false,"tried":"webgl2,webgl"}'),
      messages.join('\n'));
    assert.equal(await page.textContent('#fact-gpu'), 'no WebGL (2D only)');
  } finally {
    await page.context().close();
    await server.close();
  }
});
