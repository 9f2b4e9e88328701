'use strict';
// Runs the client packer and unpacks its archives for the tests.

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { REPO } = require('./browser');
const { read_zip } = require('./zip');

const PYTHON = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
const PACKER = path.join(REPO, 'tools', 'pack_client.py');
const DEMO_CLIENT = path.join(REPO, 'democlient');

// A fresh temporary folder, removed by the returned cleanup function.
function temp_dir(tag) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'varnholt-' + tag + '-'));
  return { dir, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// Packs src into out with the given settings; returns the archive's bytes.
function pack_client(src, out, settings) {
  const args = [PACKER, '--src', src, '--out', out, '--version', String(settings.version),
    '--server-host', settings.serverHost, '--patch-url', settings.patchUrl];
  if (settings.realm !== undefined) {
    args.push('--realm', settings.realm);
  }
  if (settings.underDist) {
    args.push('--under-dist');
  }
  execFileSync(PYTHON, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  return fs.readFileSync(out);
}

// Writes every entry of the archive below dir.
function unpack(buffer, dir) {
  for (const e of read_zip(buffer)) {
    const target = path.join(dir, ...e.name.split('/'));
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, e.data);
  }
}

module.exports = { PYTHON, PACKER, DEMO_CLIENT, temp_dir, pack_client, unpack };
