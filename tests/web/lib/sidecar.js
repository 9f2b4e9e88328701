'use strict';
// The stand-in runtime's browser sidecar (standin/sidecar/) as the tests start it, and one
// connection to it as the runtime holds it.

const net = require('node:net');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { encode_frame, FrameReader } = require('../../../standin/sidecar/protocol');

const SCRIPT = path.resolve(__dirname, '..', '..', '..', 'scripts', 'browser-sidecar.sh');

async function start_sidecar() {
  const child = spawn(SCRIPT, ['--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const port = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening 127\.0\.0\.1:(\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.on('exit', (code) => reject(new Error('sidecar exited ' + code + '\n' + log)));
  });
  return { port, log: () => log, stop: () => { child.kill('SIGTERM'); } };
}

// One connection as the runtime holds it: frames in arrival order, waited for by predicate.
class Link {
  constructor(port) {
    this.socket = net.connect(port, '127.0.0.1');
    this.frames = [];
    this.waiters = [];
    this.ended = new Promise((resolve) => this.socket.on('close', resolve));
    const reader = new FrameReader();
    this.socket.on('data', (chunk) => {
      for (const frame of reader.feed(chunk)) {
        this.frames.push(frame);
        this.waiters = this.waiters.filter((w) => !w());
      }
    });
  }

  send(header, payload) {
    this.socket.write(encode_frame(header, payload));
  }

  // The first frame (not yet taken) that satisfies the predicate; it is taken.
  next(predicate, timeoutMs = 15000) {
    return new Promise((resolve, reject) => {
      const look = () => {
        const i = this.frames.findIndex(predicate);
        if (i < 0) return false;
        resolve(this.frames.splice(i, 1)[0]);
        return true;
      };
      if (look()) return;
      const timer = setTimeout(() => reject(new Error('no such frame; have ' +
        JSON.stringify(this.frames.map((f) => f.header)))), timeoutMs);
      this.waiters.push(() => look() && (clearTimeout(timer), true));
    });
  }

  request(urlEnd) {
    return this.next((f) => f.header.type === 'request' && f.header.url.endsWith(urlEnd));
  }

  message(text) {
    return this.next((f) => f.header.type === 'message' && f.header.text === text);
  }

  close() {
    this.send({ type: 'close' });
    return this.ended;
  }
}

module.exports = { start_sidecar, Link };
