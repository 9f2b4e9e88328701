'use strict';
// The two page scripts of site-data clearing, run in real Chromium as the launcher runs them:
// as the whole script text in the game's top-level document, with the diagnostic script
// watching for anything that escapes.

const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const acorn = require('acorn');
const { REPO, launch_browser, open_diagnostic_page, host_messages } = require('./lib/browser');
const { start_server } = require('./lib/server');

const CLEAR_CACHE = fs.readFileSync(path.join(REPO, 'webview', 'clear_cache.js'), 'utf8');
const RESET_ALL = fs.readFileSync(path.join(REPO, 'webview', 'reset_site_data.js'), 'utf8');

const PAGE = '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><p>game</p></body></html>';

let browser;
let server;

test.before(async () => {
  browser = await launch_browser();
  server = await start_server({ pages: { '/index.html': PAGE } });
});

test.after(async () => {
  await browser.close();
  await server.close();
});

// Stores a login, options and two caches the way the client does.
async function fill_storage(page) {
  await page.evaluate(async () => {
    localStorage.setItem('login', 'mira');
    localStorage.setItem('options', '{"volume":3}');
    sessionStorage.setItem('tab', 'hotbar');
    const assets = await caches.open('assets-v1');
    await assets.put('/a.bin', new Response('aaa'));
    const wasm = await caches.open('wasm-v1');
    await wasm.put('/b.bin', new Response('bbb'));
  });
}

async function storage_state(page) {
  return page.evaluate(async () => ({
    local: Object.keys(localStorage).sort(),
    session: Object.keys(sessionStorage).sort(),
    caches: globalThis.caches ? (await caches.keys()).sort() : null,
  }));
}

// Runs a page script and waits until the promise it started has settled.
async function run_script(page, script) {
  await page.evaluate(script);
}

async function escaped(page) {
  return (await host_messages(page)).filter((m) => !m.startsWith('doc-start') &&
    !m.startsWith('DOMContentLoaded') && !m.startsWith('dom-state'));
}

test('both scripts are one async arrow function called at once, in ES2017', () => {
  for (const script of [CLEAR_CACHE, RESET_ALL]) {
    const ast = acorn.parse(script, { ecmaVersion: 2017 });
    assert.equal(ast.body.length, 1);
    const call = ast.body[0].expression;
    assert.equal(call.type, 'CallExpression');
    assert.equal(call.callee.type, 'ArrowFunctionExpression');
    assert.equal(call.callee.async, true);
    assert.equal(call.arguments.length, 0);
  }
});

test('clearing the cache keeps local and session storage and deletes every cache', async () => {
  const page = await open_diagnostic_page(browser);
  await page.goto(server.origin + '/index.html');
  await fill_storage(page);
  await run_script(page, CLEAR_CACHE);
  assert.deepEqual(await storage_state(page), {
    local: ['login', 'options'], session: ['tab'], caches: [],
  });
  assert.deepEqual(await escaped(page), []);
  await page.context().close();
});

test('resetting all site data empties both storages and deletes every cache', async () => {
  const page = await open_diagnostic_page(browser);
  await page.goto(server.origin + '/index.html');
  await fill_storage(page);
  await run_script(page, RESET_ALL);
  assert.deepEqual(await storage_state(page), { local: [], session: [], caches: [] });
  assert.deepEqual(await escaped(page), []);
  await page.context().close();
});

test('a throwing localStorage skips sessionStorage but the caches still go', async () => {
  const page = await open_diagnostic_page(browser);
  await page.goto(server.origin + '/index.html');
  await fill_storage(page);
  await page.evaluate(() => {
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() { throw new DOMException('denied', 'SecurityError'); },
    });
  });
  await run_script(page, RESET_ALL);
  const state = await page.evaluate(async () => ({
    session: Object.keys(sessionStorage).sort(),
    caches: (await caches.keys()).sort(),
  }));
  assert.deepEqual(state, { session: ['tab'], caches: [] });
  assert.deepEqual(await escaped(page), []);
  await page.context().close();
});

test('without Cache Storage, or with a failing one, nothing escapes the scripts', async () => {
  for (const setup of [
    () => { delete Window.prototype.caches; delete window.caches; },
    () => { caches.keys = () => Promise.reject(new Error('keys failed')); },
    () => { caches.delete = () => Promise.reject(new Error('delete failed')); },
  ]) {
    for (const script of [CLEAR_CACHE, RESET_ALL]) {
      const page = await open_diagnostic_page(browser);
      await page.goto(server.origin + '/index.html');
      await fill_storage(page);
      await page.evaluate(setup);
      await run_script(page, script);
      // Give an escaped rejection the chance to be reported.
      await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
      assert.deepEqual(await escaped(page), []);
      assert.deepEqual(page.pageErrors, []);
      await page.context().close();
    }
  }
});
