'use strict';
// Every message form of the diagnostic script, produced by real pages in Chromium.

const test = require('node:test');
const assert = require('node:assert/strict');
const acorn = require('acorn');
const { launch_browser, open_diagnostic_page, host_messages, wait_for_message, DIAGNOSTIC_SCRIPT } = require('./lib/browser');
const { start_server } = require('./lib/server');

const html = (body) => `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>${body}</body></html>`;

const PAGES = {
  '/start.html': html('<p>start</p>'),
  '/missing-image.html': html('<img src="img/missing.png" alt="">'),
  '/missing-script.html': html('<script src="gone.js"></script>'),
  '/missing-style.html': html('<link rel="stylesheet" href="styles/gone.css">'),
  '/script-error.html': html('<script src="bad.js"></script>'),
  '/bad.js': { type: 'text/javascript', body: "// the client's start code\n  throw new Error('boom');\n" },
  '/bare-error-event.html': html("<script>window.dispatchEvent(new ErrorEvent('error'));</script>"),
  '/plain-error-event.html': html("<script>window.dispatchEvent(new Event('error'));</script>"),
  '/reject-error.html': html("<script>Promise.reject(new Error('nope'));</script>"),
  '/reject-string.html': html("<script>Promise.reject('plain words');</script>"),
  '/reject-message.html': html("<script>Promise.reject({ message: 'only a message' });</script>"),
  '/reject-undefined.html': html('<script>Promise.reject(undefined);</script>'),
  '/trunk-with-bindings.html': html("<script>window.wasmBindings = { start: function () {} };" +
    "window.dispatchEvent(new Event('TrunkApplicationStarted'));</script>"),
  '/trunk-without-bindings.html': html("<script>window.dispatchEvent(new Event('TrunkApplicationStarted'));</script>"),
  '/three-scripts.html': '<!DOCTYPE html><html><head><script>var a = 1;</script>' +
    '<script src="empty.js"></script></head><body><script>var b = 2;</script></body></html>',
  '/empty.js': { type: 'text/javascript', body: '' },
  '/console-error.html': html("<script>console.error('text', 42, null, { message: 'from an object' }, { stack: 'a stack' });</script>"),
  '/console-error-stack.html': html("<script>console.error('failed:', new Error('deep'));</script>"),
  '/gpu-detail.html': html("<script>window.dispatchEvent(new CustomEvent('tavrine-gpu-fault'," +
    " { detail: { reason: 'webgl-unavailable', code: 7 } }));</script>"),
  '/gpu-plain-event.html': html("<script>window.dispatchEvent(new Event('tavrine-gpu-fault'));</script>"),
  '/gpu-custom-no-detail.html': html("<script>window.dispatchEvent(new CustomEvent('tavrine-gpu-fault'));</script>"),
  '/no-phase.html': html('<div id="tavrine-shell"></div><p id="login-status">Hi</p>' +
    '<button id="enter-button" disabled>Enter</button><canvas id="tavrine-canvas"></canvas>'),
  '/poll-throws.html': html('<p id="login-status">x</p><script>' +
    "Object.defineProperty(document.getElementById('login-status'), 'textContent'," +
    " { get: function () { throw new TypeError('status unreadable'); } });</script>"),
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

// Each case opens one page and waits for messages that must be posted exactly like this;
// a function instead of a string is a predicate on one message.
const CASES = [
  { page: '/start.html?q=1', expect: (o) => ['doc-start href=' + o + '/start.html?q=1'] },
  { page: '/missing-image.html', expect: (o) => ['resource-error tag=IMG url=' + o + '/img/missing.png'] },
  { page: '/missing-script.html', expect: (o) => ['resource-error tag=SCRIPT url=' + o + '/gone.js'] },
  { page: '/missing-style.html', expect: (o) => ['resource-error tag=LINK url=' + o + '/styles/gone.css'] },
  // Chromium places the error at its construction: line 2, column 9 is "new".
  { page: '/script-error.html', expect: (o) => ['window-error msg=Uncaught Error: boom src=' + o + '/bad.js:2:9'] },
  { page: '/bare-error-event.html', expect: () => ['window-error msg= src=:0:0'] },
  { page: '/plain-error-event.html', expect: () => ['window-error msg= src=:0:0'] },
  { page: '/reject-error.html', expect: () => [(m) => m.startsWith('unhandledrejection Error: nope\n    at ')] },
  { page: '/reject-string.html', expect: () => ['unhandledrejection plain words'] },
  { page: '/reject-message.html', expect: () => ['unhandledrejection only a message'] },
  { page: '/reject-undefined.html', expect: () => ['unhandledrejection undefined'] },
  { page: '/trunk-with-bindings.html', expect: () => ['event TrunkApplicationStarted wasmBindings=true'] },
  { page: '/trunk-without-bindings.html', expect: () => ['event TrunkApplicationStarted wasmBindings=false'] },
  { page: '/three-scripts.html', expect: () => ['DOMContentLoaded scripts=3'] },
  { page: '/console-error.html', expect: () => ['console.error text 42 null from an object a stack'] },
  { page: '/console-error-stack.html', expect: () => [(m) => m.startsWith('console.error failed: Error: deep\n    at ')] },
  { page: '/gpu-detail.html', expect: () => ['event tavrine-gpu-fault {"reason":"webgl-unavailable","code":7}'] },
  { page: '/gpu-plain-event.html', expect: () => ['event tavrine-gpu-fault null'] },
  { page: '/gpu-custom-no-detail.html', expect: () => ['event tavrine-gpu-fault null'] },
  { page: '/no-phase.html', expect: () => ['dom-state phase=undefined btnDisabled=true canvas=300x150 status=Hi'] },
  { page: '/poll-throws.html', expect: () => ['dom-err TypeError: status unreadable'] },
];

for (const c of CASES) {
  test('posts the expected message for ' + c.page, async () => {
    const page = await open_diagnostic_page(browser);
    try {
      await page.goto(server.origin + c.page);
      for (const want of c.expect(server.origin)) {
        const match = typeof want === 'function' ? want : (m) => m === want;
        await wait_for_message(page, match);
      }
      const messages = await host_messages(page);
      assert.equal(messages[0], 'doc-start href=' + server.origin + c.page, 'doc-start comes first');
      assert.ok(messages.every((m) => typeof m === 'string'));
    } finally {
      await page.context().close();
    }
  });
}

test('a missing image is reported once, and not also as a window error', async () => {
  const page = await open_diagnostic_page(browser);
  try {
    await page.goto(server.origin + '/missing-image.html');
    await wait_for_message(page, (m) => m.startsWith('dom-state '));
    await page.waitForLoadState('load');
    const messages = await host_messages(page);
    assert.equal(messages.filter((m) => m.startsWith('resource-error ')).length, 1);
    assert.equal(messages.filter((m) => m.startsWith('window-error ')).length, 0);
  } finally {
    await page.context().close();
  }
});

test('console.error still writes to the console after it has been reported', async () => {
  const page = await open_diagnostic_page(browser);
  try {
    await page.goto(server.origin + '/console-error.html');
    await wait_for_message(page, (m) => m.startsWith('console.error '));
    const errors = page.consoleEntries.filter((e) => e.type === 'error');
    assert.deepEqual(errors.map((e) => e.text), ['text 42 null {message: from an object} {stack: a stack}']);
  } finally {
    await page.context().close();
  }
});

test('the wrapped console.error keeps the receiver, the arguments and the result', async () => {
  const before = `
    window.__calls = [];
    console.error = function () {
      window.__calls.push({ self: this === console, args: Array.prototype.slice.call(arguments) });
      return 'previous result';
    };
  `;
  const page = await open_diagnostic_page(browser, { before });
  try {
    await page.goto(server.origin + '/start.html');
    const result = await page.evaluate(() => console.error('a', 2));
    assert.equal(result, 'previous result');
    assert.deepEqual(await page.evaluate(() => window.__calls), [{ self: true, args: ['a', 2] }]);
    await wait_for_message(page, (m) => m === 'console.error a 2');
  } finally {
    await page.context().close();
  }
});

test('without the host bridge the script sends nothing and breaks nothing', async () => {
  const page = await open_diagnostic_page(browser, { bridge: false });
  try {
    await page.goto(server.origin + '/console-error.html');
    await page.waitForLoadState('load');
    await page.waitForTimeout(400);
    assert.deepEqual(page.pageErrors, []);
    assert.equal(await page.evaluate(() => typeof window.__hostMessages), 'undefined');
    assert.equal(page.consoleEntries.filter((e) => e.type === 'error').length, 1);
  } finally {
    await page.context().close();
  }
});

test('a message posted by the page itself as an object reaches the bridge unchanged', async () => {
  // The script converts only its own messages; it does not wrap postMessage.
  const page = await open_diagnostic_page(browser);
  try {
    await page.goto(server.origin + '/start.html');
    await page.evaluate(() => window.chrome.webview.postMessage({ kind: 'json' }));
    const messages = await host_messages(page);
    assert.deepEqual(messages[messages.length - 1], { kind: 'json' });
  } finally {
    await page.context().close();
  }
});

test('the script text is one function expression called at once, between line feeds', () => {
  assert.ok(DIAGNOSTIC_SCRIPT.startsWith('\n(function () {'));
  assert.ok(DIAGNOSTIC_SCRIPT.endsWith('\n})();\n'));
  assert.ok(!DIAGNOSTIC_SCRIPT.includes(')"'), 'no )" sequence, which would end a C++ raw string');
  assert.ok(/^[\x0a\x20-\x7e]*$/.test(DIAGNOSTIC_SCRIPT), 'printable ASCII and line feeds only');
  const program = acorn.parse(DIAGNOSTIC_SCRIPT, { ecmaVersion: 2017, sourceType: 'script' });
  assert.equal(program.body.length, 1);
  const call = program.body[0].expression;
  assert.equal(call.type, 'CallExpression');
  assert.equal(call.callee.type, 'FunctionExpression');
  assert.equal(call.arguments.length, 0);
});
