'use strict';
// varnholt_pack_client() in a CMake project of its own: the archive is built, rebuilt
// when a client file changes, and left alone otherwise.

const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { REPO } = require('./lib/browser');
const { temp_dir } = require('./lib/pack');
const { read_zip } = require('./lib/zip');

function cmake(args, cwd) {
  return execFileSync('cmake', args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

test('varnholt_pack_client builds both layouts and tracks the client files', () => {
  const work = temp_dir('cmake');
  try {
    // A copy of the client and the packer, so that touching a file changes nothing in the tree.
    fs.cpSync(path.join(REPO, 'democlient'), path.join(work.dir, 'src', 'democlient'), { recursive: true });
    fs.mkdirSync(path.join(work.dir, 'src', 'tools'));
    fs.copyFileSync(path.join(REPO, 'tools', 'pack_client.py'), path.join(work.dir, 'src', 'tools', 'pack_client.py'));
    fs.writeFileSync(path.join(work.dir, 'src', 'CMakeLists.txt'), `
cmake_minimum_required(VERSION 3.20)
project(pack_check NONE)
add_subdirectory(democlient)
varnholt_pack_client(OUTPUT client.zip VERSION 1003 SERVER_HOST localhost:8443
                     PATCH_URL https://localhost:8443/patches.json)
varnholt_pack_client(OUTPUT fixtures/dist_client.zip VERSION 7 SERVER_HOST localhost
                     PATCH_URL https://localhost/p.json REALM "Two Words" UNDER_DIST TARGET dist_fixture)
add_custom_target(everything ALL DEPENDS pack_client_zip dist_fixture)
`);
    const build = path.join(work.dir, 'build');
    cmake(['-S', path.join(work.dir, 'src'), '-B', build, '-G', 'Unix Makefiles'], work.dir);
    const first = cmake(['--build', build], work.dir);
    assert.equal(first.match(/Packing the web client/g).length, 2);

    const top = read_zip(fs.readFileSync(path.join(build, 'client.zip')));
    assert.equal(top.find((e) => e.name === 'version.txt').data.toString(), '1003\n');
    const nested = read_zip(fs.readFileSync(path.join(build, 'fixtures', 'dist_client.zip')));
    assert.ok(nested.every((e) => e.name.startsWith('dist/')));
    assert.equal(JSON.parse(nested.find((e) => e.name === 'dist/server.json').data).realm, 'Two Words');

    const again = cmake(['--build', build], work.dir);
    assert.ok(!/Packing the web client/.test(again), 'nothing to do when nothing changed');

    const shell = path.join(work.dir, 'src', 'democlient', 'shell.js');
    fs.appendFileSync(shell, '// changed\n');
    const later = new Date(Date.now() + 5000);
    fs.utimesSync(shell, later, later);
    const rebuilt = cmake(['--build', build], work.dir);
    assert.equal(rebuilt.match(/Packing the web client/g).length, 2);
    const changed = read_zip(fs.readFileSync(path.join(build, 'client.zip')));
    assert.match(changed.find((e) => e.name === 'shell.js').data.toString(), /\/\/ changed\n$/);
  } finally {
    work.remove();
  }
});
