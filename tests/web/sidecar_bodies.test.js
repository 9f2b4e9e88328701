'use strict';
// Response bodies of a real game client's size through the stand-in runtime's browser sidecar:
// the frame reader hands out the same frames however the bytes are cut, and a body of 96 MiB
// (far past what one DevTools message carries) reaches the page whole, on an http and an https
// origin, with the launcher's status and headers.

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { encode_frame, FrameReader } = require('../../standin/sidecar/protocol');
const { start_sidecar, Link } = require('./lib/sidecar');

const LARGE = 96 << 20;

test('the frame reader gives the same frames for any cut of the bytes', () => {
  const sent = [
    [{ type: 'continue', id: 1 }, null],
    [{ type: 'fulfill', id: 2, status: 200, headers: 'A: \u00e9' }, crypto.randomBytes(300 << 10)],
    [{ type: 'execute', text: 'x\ny' }, Buffer.from('1\n2\n')],
    [{ type: 'close' }, null],
  ];
  const stream = Buffer.concat(sent.map(([header, payload]) => encode_frame(header, payload)));
  const expected = sent.map(([header, payload]) => ({
    header: payload ? { ...header, bytes: payload.length } : header,
    payload: payload || Buffer.alloc(0),
  }));
  for (const cut of [1, 7, 4096, 65536, stream.length]) {
    const reader = new FrameReader();
    const frames = [];
    for (let at = 0; at < stream.length; at += cut) {
      frames.push(...reader.feed(stream.subarray(at, at + cut)));
    }
    assert.deepEqual(frames, expected, 'cut every ' + cut + ' bytes');
  }
});

test('a 96 MiB body reaches the page whole', { timeout: 300000 }, async (t) => {
  const sidecar = await start_sidecar();
  t.after(() => sidecar.stop());
  const body = crypto.randomBytes(LARGE);
  const digest = crypto.createHash('sha256').update(body).digest('hex');
  for (const origin of ['http://localhost:47997', 'https://play.varnholt.example']) {
    await t.test(origin, async () => {
      const link = new Link(sidecar.port);
      link.send({ type: 'open', width: 320, height: 200, scale: 1 });
      link.send({ type: 'navigate', url: origin + '/index.html' });
      const page = await link.request('/index.html');
      link.send({ type: 'fulfill', id: page.header.id, status: 200, reason: 'OK',
                  headers: 'Content-Type: text/html' },
                Buffer.from('<!DOCTYPE html><script>chrome.webview.postMessage("ready")</script>'));
      await link.message('ready');
      link.send({ type: 'execute', id: 1 }, Buffer.from(`(async () => {
        const r = await fetch('/client/big.wasm');
        const bytes = await r.arrayBuffer();
        const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        chrome.webview.postMessage(JSON.stringify([r.status, r.statusText, r.url,
          r.headers.get('content-type'), r.headers.get('x-kind'), bytes.byteLength,
          Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('')]));
      })()`));
      const big = await link.request('/client/big.wasm');
      link.send({ type: 'fulfill', id: big.header.id, status: 200, reason: 'Fine',
                  headers: 'Content-Type: application/wasm\r\nX-Kind: module' }, body);
      // All 96 MiB pass the sidecar into Chromium before the page answers: longer than the usual
      // wait for a frame.
      const seen = await link.next((f) => f.header.type === 'message' && f.header.text.startsWith('['),
                                   240000);
      assert.deepEqual(JSON.parse(seen.header.text), [200, 'Fine', origin + '/client/big.wasm',
        'application/wasm', 'module', LARGE, digest]);
      await link.close();
    });
  }
  assert.doesNotMatch(sidecar.log(), /chromium has gone/);
});
