'use strict';
// The demo client's binary assets: made by the committed generator, and working.

const test = require('node:test');
const assert = require('node:assert/strict');
const acorn = require('acorn');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { REPO } = require('./lib/browser');
const { PYTHON, DEMO_CLIENT, temp_dir } = require('./lib/pack');
const { decode_png } = require('./lib/png');

const ASSETS = ['varnholt_client_bg.wasm', path.join('img', 'crest.png')];

function fnv1a(bytes) {
  let h = 0x811c9dc5;
  for (const b of bytes) {
    h = Math.imul(h ^ b, 16777619) >>> 0;
  }
  return h;
}

test('the committed assets are exactly what the generator writes', () => {
  const dir = temp_dir('assets');
  try {
    execFileSync(PYTHON, [path.join(REPO, 'tools', 'make_demo_assets.py'), '--out', dir.dir]);
    for (const name of ASSETS) {
      assert.ok(fs.readFileSync(path.join(dir.dir, name)).equals(fs.readFileSync(path.join(DEMO_CLIENT, name))), name);
    }
  } finally {
    dir.remove();
  }
});

test('the WebAssembly core computes FNV-1a over its memory', async () => {
  const bytes = fs.readFileSync(path.join(DEMO_CLIENT, 'varnholt_client_bg.wasm'));
  const { instance } = await WebAssembly.instantiate(bytes);
  const memory = new Uint8Array(instance.exports.memory.buffer);
  for (const text of ['', 'Varnholt', 'Eastmarch', 'Grenzwacht-Süd']) {
    const data = Buffer.from(text, 'utf8');
    memory.set(data, 100);
    assert.equal(instance.exports.sigil(100, data.length) >>> 0, fnv1a(data), text);
  }
});

test('the crest is a 64 by 64 image, transparent at the corners and gold inside', () => {
  const png = decode_png(fs.readFileSync(path.join(DEMO_CLIENT, 'img', 'crest.png')));
  assert.equal(png.width, 64);
  assert.equal(png.height, 64);
  assert.equal(png.pixel(0, 0)[3], 0);
  assert.equal(png.pixel(63, 63)[3], 0);
  const [r, g, b, a] = png.pixel(32, 44);
  assert.equal(a, 255);
  assert.ok(r > 180 && g > 120 && b < 110, 'gold, got ' + [r, g, b]);
});

test('the demo client stays small', () => {
  let total = 0;
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p); else total += fs.statSync(p).size;
    }
  };
  walk(DEMO_CLIENT);
  assert.ok(total < 64 * 1024, 'demo client is ' + total + ' bytes');
});

test('the demo client scripts are classic scripts in ES2017 syntax', () => {
  const scripts = fs.readdirSync(DEMO_CLIENT).filter((n) => n.endsWith('.js'));
  assert.equal(scripts.length, 4);
  for (const name of scripts) {
    assert.doesNotThrow(() => acorn.parse(fs.readFileSync(path.join(DEMO_CLIENT, name), 'utf8'),
      { ecmaVersion: 2017, sourceType: 'script' }), name);
  }
});
