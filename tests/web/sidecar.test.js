'use strict';
// The stand-in runtime's browser sidecar (standin/sidecar/) spoken to over its socket as the
// runtime speaks to it: held requests fulfilled or continued, the host bridge's two message
// forms, init scripts in every document, pictures at the screen's scale, input, clearing, and
// the inspect connection.

const test = require('node:test');
const assert = require('node:assert/strict');
const { start_server } = require('./lib/server');
const { decode_png } = require('./lib/png');
const { start_sidecar, Link } = require('./lib/sidecar');

const ORIGIN = 'http://localhost:47999';

async function inspect(port, expression) {
  const link = new Link(port);
  link.send({ type: 'inspect', expression });
  const answer = await link.next((f) => f.header.type === 'inspected');
  await link.ended;
  return answer.header;
}

async function value(port, expression) {
  const answer = await inspect(port, expression);
  assert.ok(answer.ok, answer.error);
  return answer.value;
}

async function eventually(fn, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 50));
  }
}

const PAGE = '<!DOCTYPE html><html><head><script>window.firstScriptSaw = window.early;' +
  'chrome.webview.postMessage("page " + location.pathname);' +
  'chrome.webview.postMessage({kind: "object", n: 1});</script></head>' +
  '<body style="margin:0;background:rgb(14,17,26)"><button id="b" style="position:absolute;left:10px;top:10px;' +
  'width:50px;height:30px" onclick="window.clicked = true">b</button></body></html>';

test('the sidecar behind the browser-backed stand-in runtime', async (t) => {
  const sidecar = await start_sidecar();
  t.after(() => sidecar.stop());
  const network = await start_server({ pages: { '/live.txt': { body: 'from the network', type: 'text/plain' } } });
  t.after(() => network.close());

  assert.deepEqual(await inspect(sidecar.port, '1'), { type: 'inspected', ok: false, error: 'no page' });

  const link = new Link(sidecar.port);
  link.send({ type: 'open', width: 0, height: 0, scale: 1.5 });
  link.send({ type: 'add-script' }, Buffer.from('window.early = "init script";'));
  link.send({ type: 'bounds', width: 300, height: 150 });
  link.send({ type: 'navigate', url: ORIGIN + '/index.html' });

  await t.test('a held request is fulfilled with the status, header block and body', async () => {
    const page = await link.request('/index.html');
    assert.equal(page.header.method, 'GET');
    link.send({ type: 'fulfill', id: page.header.id, status: 200, reason: 'OK',
                headers: 'Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store' }, Buffer.from(PAGE));
    await link.message('page /index.html');
    assert.equal(await value(sidecar.port, 'window.firstScriptSaw'), 'init script');
    assert.equal(await value(sidecar.port, 'origin'), ORIGIN);
  });

  await t.test('a string is posted as a string, anything else as JSON', async () => {
    const json = await link.next((f) => f.header.type === 'message' && f.header.json === true);
    assert.equal(json.header.text, '{"kind":"object","n":1}');
  });

  await t.test('fetches under the page: fulfilled with a 404, continued to the network', async () => {
    const both = value(sidecar.port, `Promise.all([
      fetch('/missing').then(async (r) => [r.status, r.headers.get('x-two'), await r.text()]),
      fetch('${network.origin}/live.txt', { mode: 'no-cors' }).then((r) => r.type)])`);
    const missing = await link.request('/missing');
    link.send({ type: 'fulfill', id: missing.header.id, status: 404, reason: 'Not Found',
                headers: 'Content-Type: text/plain\r\nX-Two: a\r\nX-Two: b' });
    const live = await link.request('/live.txt');
    link.send({ type: 'continue', id: live.header.id });
    assert.deepEqual(await both, [[404, 'a, b', ''], 'opaque']);
    assert.deepEqual(network.served, ['/live.txt']);
  });

  await t.test('pictures come at the screen scale of the viewport', async () => {
    const frame = await link.next((f) => f.header.type === 'frame' &&
      decode_png(f.payload).width === 300, 20000);
    const png = decode_png(frame.payload);
    assert.equal(png.height, 150);
    assert.deepEqual(png.pixel(200, 100), [14, 17, 26, 255]);
    assert.deepEqual(await value(sidecar.port, '[innerWidth, innerHeight, devicePixelRatio]'), [200, 100, 1.5]);
  });

  await t.test('mouse and keys reach the page, positions in screen pixels', async () => {
    await value(sidecar.port, 'window.keys = []; addEventListener("keydown", (e) => keys.push(e.key)); true');
    link.send({ type: 'mouse', action: 'down', x: 45, y: 30, button: 'left' });
    link.send({ type: 'mouse', action: 'up', x: 45, y: 30, button: 'left' });
    for (const [action, vk] of [['down', 0x10], ['down', 0x41], ['up', 0x41], ['up', 0x10], ['down', 0x0d], ['down', 0x70]]) {
      link.send({ type: 'key', action, vk });
    }
    link.send({ type: 'key', action: 'down', vk: 0xff }); // no name: dropped
    await eventually(() => value(sidecar.port, 'window.clicked === true && keys.length === 4'));
    assert.deepEqual(await value(sidecar.port, 'keys'), ['Shift', 'A', 'Enter', 'F1']);
  });

  await t.test('clearing takes the kinds given, for the origins the page loaded from', async () => {
    await value(sidecar.port, 'localStorage.setItem("k", "v"); document.cookie = "c=1; max-age=600"; true');
    const clear = async (id, kinds) => {
      link.send({ type: 'clear', id, kinds });
      const done = await link.next((f) => f.header.type === 'cleared' && f.header.id === id);
      assert.equal(done.header.hr, 0);
      return value(sidecar.port, '[localStorage.getItem("k"), document.cookie]');
    };
    assert.deepEqual(await clear(1, 0x110), ['v', 'c=1']);   // cache only
    assert.deepEqual(await clear(2, 0x4), [null, 'c=1']);    // local storage
    assert.deepEqual(await clear(3, 0x40), [null, '']);      // cookies
  });

  await t.test('a new document runs the init scripts again; a reload is a new document', async () => {
    link.send({ type: 'execute' }, Buffer.from('window.early = "changed"; window.marker = 1;'));
    await eventually(() => value(sidecar.port, 'window.marker === 1'));
    link.send({ type: 'reload' });
    const again = await link.request('/index.html');
    link.send({ type: 'fulfill', id: again.header.id, status: 200, headers: 'Content-Type: text/html' }, Buffer.from(PAGE));
    await link.message('page /index.html');
    assert.deepEqual(await value(sidecar.port, '[window.firstScriptSaw, window.marker === undefined]'), ['init script', true]);
  });

  await t.test('an unknown command is reported; closing ends the page and the connection', async () => {
    link.send({ type: 'bogus' });
    const error = await link.next((f) => f.header.type === 'error');
    assert.match(error.header.text, /unknown command "bogus"/);
    await link.close();
    assert.deepEqual(await inspect(sidecar.port, '1'), { type: 'inspected', ok: false, error: 'no page' });
  });

  await t.test('a connection that starts with anything else is dropped', async () => {
    const bad = new Link(sidecar.port);
    bad.send({ type: 'navigate', url: ORIGIN });
    await bad.ended;
    const garbage = new Link(sidecar.port);
    garbage.socket.write('not json\n');
    await garbage.ended;
    assert.match(sidecar.log(), /first frame must be open or inspect/);
    assert.match(sidecar.log(), /bad frame/);
  });
});
