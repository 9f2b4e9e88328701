'use strict';
// The client packer: what the archive holds, where, and that it is reproducible.

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { PYTHON, PACKER, DEMO_CLIENT, temp_dir, pack_client } = require('./lib/pack');
const { read_zip } = require('./lib/zip');

const SETTINGS = {
  version: 1003,
  serverHost: 'play.varnholt.test:8443',
  realm: 'North "Watch" \\ Grenze',
  patchUrl: 'https://localhost:9443/patches/win.json',
};

let work;

test.before(() => {
  work = temp_dir('pack');
});

test.after(() => {
  work.remove();
});

function entry(entries, name) {
  const e = entries.find((x) => x.name === name);
  assert.ok(e, 'archive holds ' + name + '; it has ' + entries.map((x) => x.name).join(', '));
  return e;
}

for (const layout of [{ underDist: false, prefix: '' }, { underDist: true, prefix: 'dist/' }]) {
  test('the archive holds the client at ' + (layout.prefix || 'the top level'), () => {
    const out = path.join(work.dir, 'layout-' + layout.underDist + '.zip');
    const entries = read_zip(pack_client(DEMO_CLIENT, out, { ...SETTINGS, underDist: layout.underDist }));
    const p = layout.prefix;

    assert.ok(entries.every((e) => e.name.startsWith(p)), 'every entry under "' + p + '"');
    assert.ok(entries.every((e) => e.method === 8), 'every entry deflated');
    assert.deepEqual(entries.map((e) => e.name), entries.map((e) => e.name).slice().sort(), 'sorted names');

    assert.match(entry(entries, p + 'index.html').data.toString('utf8'), /<head>/);
    assert.equal(entry(entries, p + 'version.txt').data.toString('utf8'), '1003\n');
    const manifestText = entry(entries, p + 'server.json').data.toString('utf8');
    const manifest = JSON.parse(manifestText);
    assert.equal(manifest.server_host, SETTINGS.serverHost);
    assert.equal(manifest.realm, SETTINGS.realm);
    assert.equal(manifest.win_patch_url, SETTINGS.patchUrl);
    assert.ok(Object.keys(manifest).length > 3, 'further keys for the client');
    assert.ok(!manifestText.includes('"patch_url"'), 'the plain patch_url key is left to updates');

    const top = entries.map((e) => e.name.slice(p.length)).filter((n) => !n.includes('/'));
    const wasm = top.filter((n) => n.endsWith('.wasm'));
    assert.equal(wasm.length, 1);
    assert.deepEqual([...entry(entries, p + wasm[0]).data.subarray(0, 4)], [0, 0x61, 0x73, 0x6d]);
    const fixed = ['shell.js', 'gpu-diagnostics.js', 'asset-metrics.js'];
    for (const name of fixed) {
      assert.ok(top.includes(name), name);
    }
    const bundles = top.filter((n) => n.endsWith('.js') && !fixed.includes(n));
    assert.equal(bundles.length, 1);
    assert.match(bundles[0], /-[0-9a-f]{8}\.js$/);
    assert.ok(entries.some((e) => e.name === p + 'img/crest.png'));

    for (const left of ['CMakeLists.txt', 'README.md']) {
      assert.ok(!entries.some((e) => e.name.endsWith(left)), left + ' stays out');
    }
    assert.ok(!fs.existsSync(out + '.partial'));
  });
}

test('the same inputs give the same bytes, and a changed input other bytes', () => {
  const a = pack_client(DEMO_CLIENT, path.join(work.dir, 'a.zip'), SETTINGS);
  const src = path.join(work.dir, 'copy');
  fs.cpSync(DEMO_CLIENT, src, { recursive: true });
  const now = new Date();
  fs.utimesSync(path.join(src, 'index.html'), now, now);
  const b = pack_client(src, path.join(work.dir, 'b.zip'), SETTINGS);
  assert.ok(a.equals(b), 'copied tree with new times packs to identical bytes');
  const entries = read_zip(a);
  assert.ok(entries.every((e) => e.dosDate === (0 << 9 | 1 << 5 | 1) && e.dosTime === 0), 'fixed 1980-01-01 time stamps');
  const c = pack_client(DEMO_CLIENT, path.join(work.dir, 'c.zip'), { ...SETTINGS, version: 1004 });
  assert.ok(!a.equals(c));
});

test('a stray version.txt or server.json in the folder gives way to the generated ones', () => {
  const src = path.join(work.dir, 'stray');
  fs.cpSync(DEMO_CLIENT, src, { recursive: true });
  fs.writeFileSync(path.join(src, 'version.txt'), '1\n');
  fs.writeFileSync(path.join(src, 'server.json'), '{"realm":"old"}');
  const entries = read_zip(pack_client(src, path.join(work.dir, 'stray.zip'), SETTINGS));
  assert.equal(entries.filter((e) => e.name === 'version.txt').length, 1);
  assert.equal(entry(entries, 'version.txt').data.toString('utf8'), '1003\n');
  assert.equal(JSON.parse(entry(entries, 'server.json').data).realm, SETTINGS.realm);
});

test('the realm defaults to Varnholt', () => {
  const { realm, ...rest } = SETTINGS;
  const entries = read_zip(pack_client(DEMO_CLIENT, path.join(work.dir, 'default.zip'), rest));
  assert.equal(JSON.parse(entry(entries, 'server.json').data).realm, 'Varnholt');
});

test('a folder without index.html is refused and leaves no archive behind', () => {
  const src = path.join(work.dir, 'no-index');
  fs.mkdirSync(src);
  fs.writeFileSync(path.join(src, 'app.js'), '');
  const out = path.join(work.dir, 'no-index.zip');
  const r = spawnSync(PYTHON, [PACKER, '--src', src, '--out', out, '--version', '1',
    '--server-host', 'h', '--patch-url', 'u'], { encoding: 'utf8' });
  assert.equal(r.status, 1);
  assert.match(r.stderr, /no index\.html/);
  assert.ok(!fs.existsSync(out));
  assert.ok(!fs.existsSync(out + '.partial'));
});

test('a version that is not a number is refused', () => {
  const out = path.join(work.dir, 'bad-version.zip');
  const r = spawnSync(PYTHON, [PACKER, '--src', DEMO_CLIENT, '--out', out, '--version', '10a',
    '--server-host', 'h', '--patch-url', 'u'], { encoding: 'utf8' });
  assert.equal(r.status, 2);
  assert.ok(!fs.existsSync(out));
});

test('the packer runs without a terminal and prints nothing on success', () => {
  const out = execFileSync(PYTHON, [PACKER, '--src', DEMO_CLIENT, '--out', path.join(work.dir, 'quiet.zip'),
    '--version', '5', '--server-host', 'h', '--patch-url', 'u'], { stdio: ['ignore', 'pipe', 'pipe'] });
  assert.equal(out.length, 0);
});
