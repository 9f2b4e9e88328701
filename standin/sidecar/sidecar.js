#!/usr/bin/env node
'use strict';
// The browser behind the stand-in runtime's browser-backed mode. It launches Debian's headless
// Chromium through playwright-core once, listens on 127.0.0.1, and gives every connection of the
// stand-in (one per web view) a browser context with one page:
//
//   runtime -> sidecar   open, add-script, navigate, reload, execute, bounds, visible, muted,
//                        clear, continue, fulfill, mouse, key, close
//   sidecar -> runtime   request (each request of the page with its headers, held until
//                        continue or fulfill),
//                        message (window.chrome.webview.postMessage), frame (a PNG of the page),
//                        cleared, error
//
// A connection whose first frame is `inspect` instead evaluates one expression in the newest page
// and answers `inspected` (for tests and for a look from the command line).
//
// Usage: node sidecar.js [--port N] [--chromium PATH] [--fps N] [--log FILE]
// Prints "listening 127.0.0.1:<port>" once the browser is up.

const fs = require('node:fs');
const net = require('node:net');
const { chromium } = require('playwright-core');
const { BodyServer } = require('./body_server');
const { encode_frame, FrameReader } = require('./protocol');
const { key_for_virtual_key } = require('./keys');

const options = { port: 0, chromium: process.env.CHROMIUM_PATH || '/usr/bin/chromium', fps: 4, log: '' };
for (let i = 2; i < process.argv.length; i++) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in options) || i + 1 >= process.argv.length) {
    console.error('usage: sidecar.js [--port N] [--chromium PATH] [--fps N] [--log FILE]');
    process.exit(2);
  }
  const value = process.argv[++i];
  options[name] = typeof options[name] === 'number' ? Number(value) : value;
}

const E_FAIL = -2147467259;

function log(text) {
  const line = new Date().toISOString() + ' ' + text + '\n';
  if (options.log) {
    fs.appendFileSync(options.log, line);
  } else {
    process.stderr.write(line);
  }
}

// Runs first in every document: the host bridge of the real runtime. A string is posted as a
// string; anything else as JSON, which the launcher cannot read as a string.
const HOST_BRIDGE = `(() => {
  const post = window.__varnholtHostPost;
  if (typeof post !== 'function') return;
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) {
      if (typeof message === 'string') post(message, false);
      else post(JSON.stringify(message === undefined ? null : message), true);
    },
    addEventListener() {},
    removeEventListener() {},
  };
})();`;

// Storage types of Storage.clearDataForOrigin for each data kind of ClearBrowsingData.
const STORAGE_KINDS = [
  [0x1, ['file_systems']],
  [0x2, ['indexeddb']],
  [0x4, ['local_storage']],
  [0x8, ['websql']],
  [0x10, ['cache_storage']],
  [0x20, ['file_systems', 'indexeddb', 'local_storage', 'websql', 'cache_storage', 'service_workers']],
  [0x80, ['all']],
];

// Response headers from the launcher's header block (lines "Name: value", CR LF between).
function parse_header_block(block) {
  const headers = {};
  for (const line of String(block || '').split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon > 0) {
      const name = line.slice(0, colon).trim();
      const value = line.slice(colon + 1).trim();
      headers[name] = name in headers ? headers[name] + ', ' + value : value;
    }
  }
  return headers;
}

let browser = null;
const bodies = new BodyServer();
let newest = null; // the page session opened last, for inspect
let sessions = 0;

class PageSession {
  constructor(socket, number) {
    this.socket = socket;
    this.number = number;
    this.context = null;
    this.page = null;
    this.closed = false;
    this.visible = true;
    this.scale = 1;
    this.viewport = { width: 1280, height: 720 };
    this.nextRequest = 1;
    this.pending = new Map();
    this.origins = new Set();
    this.queue = Promise.resolve();
    this.lastFrame = null;
    this.lastSize = '';
    this.turn = Promise.resolve();
    this.pictureError = '';
  }

  // Pictures and viewport changes take turns: a screenshot at a device scale other than 1 puts
  // back the size it started with when it ends, which would undo a resize made meanwhile.
  exclusive(work) {
    const run = this.turn.then(work, work);
    this.turn = run.catch(() => {});
    return run;
  }

  send(header, payload) {
    if (!this.closed && !this.socket.destroyed) {
      this.socket.write(encode_frame(header, payload));
    }
  }

  fail(what, error) {
    const text = what + ': ' + (error && error.message ? error.message.split('\n')[0] : String(error));
    log('session ' + this.number + ' ' + text);
    this.send({ type: 'error', text });
  }

  // Commands run one after the other, in the order the runtime sent them.
  enqueue(frame) {
    this.queue = this.queue.then(() => this.handle(frame)).catch((e) => this.fail(frame.header.type, e));
  }

  async open(header) {
    this.scale = header.scale > 0 ? header.scale : 1;
    this.set_viewport(header.width, header.height);
    this.context = await browser.newContext({ viewport: this.viewport, deviceScaleFactor: this.scale });
    await this.context.exposeBinding('__varnholtHostPost', (source, text, json) => {
      this.send({ type: 'message', text: String(text), json: !!json });
    });
    await this.context.addInitScript({ content: HOST_BRIDGE });
    await this.context.route('**/*', (route) => this.on_route(route));
    this.page = await this.context.newPage();
    this.page.on('framenavigated', (frame) => {
      if (frame === this.page.mainFrame()) {
        log('session ' + this.number + ' document ' + frame.url());
      }
    });
    this.page.on('crash', () => this.fail('page', 'crashed'));
    newest = this;
    log('session ' + this.number + ' opened ' + this.viewport.width + 'x' + this.viewport.height +
        ' scale ' + this.scale);
    this.frames();
  }

  set_viewport(width, height) {
    if (width > 0 && height > 0) {
      this.viewport = {
        width: Math.max(1, Math.round(width / this.scale)),
        height: Math.max(1, Math.round(height / this.scale)),
      };
      return true;
    }
    return false;
  }

  on_route(route) {
    const request = route.request();
    if (this.closed) {
      route.abort().catch(() => {});
      return;
    }
    const id = this.nextRequest++;
    this.pending.set(id, route);
    try {
      this.origins.add(new URL(request.url()).origin);
    } catch (e) {
      // not a URL with an origin
    }
    // The request's headers as one block of lines: a media element's Range among them.
    const headers = Object.entries(request.headers()).map(([name, value]) => name + ': ' + value);
    this.send({ type: 'request', id, url: request.url(), method: request.method(),
                headers: headers.join('\r\n') });
  }

  answer(header, payload) {
    const route = this.pending.get(header.id);
    if (route === undefined) {
      return;
    }
    this.pending.delete(header.id);
    let done;
    if (header.type === 'fulfill') {
      const headers = parse_header_block(header.headers);
      const url = bodies.offer(this, route.request().url(), header.status, header.reason, headers, payload);
      done = url !== null ? route.continue({ url })
        : route.fulfill({ status: header.status, headers, body: payload });
    } else {
      done = route.continue();
    }
    done.catch((e) => log('session ' + this.number + ' request ' + header.id + ': ' + e.message.split('\n')[0]));
  }

  async clear(header) {
    let hr = 0;
    try {
      const kinds = header.kinds >>> 0;
      const client = await this.context.newCDPSession(this.page);
      if (kinds & 0x100) {
        await client.send('Network.clearBrowserCache');
      }
      const types = new Set();
      for (const [bit, names] of STORAGE_KINDS) {
        if (kinds & bit) names.forEach((n) => types.add(n));
      }
      if (types.size > 0) {
        const storageTypes = types.has('all') ? 'all' : [...types].join(',');
        for (const origin of this.origins) {
          await client.send('Storage.clearDataForOrigin', { origin, storageTypes });
        }
      }
      if (kinds & (0x40 | 0x80)) {
        await this.context.clearCookies();
      }
      await client.detach();
    } catch (e) {
      this.fail('clear', e);
      hr = E_FAIL;
    }
    log('session ' + this.number + ' cleared kinds=0x' + (header.kinds >>> 0).toString(16) + ' hr=' + hr);
    this.send({ type: 'cleared', id: header.id, hr });
  }

  async handle({ header, payload }) {
    if (this.closed) {
      return;
    }
    const page = this.page;
    switch (header.type) {
    case 'add-script':
      await this.context.addInitScript({ content: payload.toString('utf8') });
      break;
    case 'navigate':
      log('session ' + this.number + ' navigate ' + header.url);
      page.goto(header.url, { waitUntil: 'commit', timeout: 0 }).catch((e) => this.fail('navigate', e));
      break;
    case 'reload':
      log('session ' + this.number + ' reload');
      page.reload({ waitUntil: 'commit', timeout: 0 }).catch((e) => this.fail('reload', e));
      break;
    case 'execute': {
      // Not awaited: ExecuteScript completes later, and the scripts run in the order given.
      // With an id the runtime waits for the result as JSON, as the real one hands it over
      // ("null" for undefined, and for a script that threw).
      const done = (value) => {
        if (header.id !== undefined) {
          this.send({ type: 'executed', id: header.id, json: JSON.stringify(value === undefined ? null : value) });
        }
      };
      page.evaluate(payload.toString('utf8')).then(done, (e) => {
        this.fail('execute', e);
        done(null);
      });
      break;
    }
    case 'bounds':
      if (this.set_viewport(header.width, header.height)) {
        await this.exclusive(() => page.setViewportSize(this.viewport));
      }
      break;
    case 'visible':
      this.visible = !!header.value;
      break;
    case 'muted':
      log('session ' + this.number + ' muted ' + header.value);
      break;
    case 'clear':
      await this.clear(header);
      break;
    case 'mouse': {
      const x = header.x / this.scale;
      const y = header.y / this.scale;
      const button = header.button || 'left';
      if (header.action === 'wheel') {
        await page.mouse.move(x, y);
        await page.mouse.wheel(0, -header.delta || 0);
      } else if (header.action === 'down') {
        await page.mouse.move(x, y);
        await page.mouse.down({ button });
      } else if (header.action === 'up') {
        await page.mouse.move(x, y);
        await page.mouse.up({ button });
      } else {
        await page.mouse.move(x, y);
      }
      break;
    }
    case 'key': {
      const key = key_for_virtual_key(header.vk);
      if (key !== null) {
        await (header.action === 'up' ? page.keyboard.up(key) : page.keyboard.down(key));
      }
      break;
    }
    default:
      this.fail('command', 'unknown command ' + JSON.stringify(header.type));
    }
  }

  // A few pictures a second while visible; a picture is sent only when it changed.
  async frames() {
    const interval = 1000 / Math.max(1, options.fps);
    while (!this.closed) {
      const started = Date.now();
      if (this.visible) {
        try {
          const picture = await this.exclusive(
            () => this.page.screenshot({ type: 'png', timeout: 5000, caret: 'initial' }));
          if (this.lastFrame === null || !picture.equals(this.lastFrame)) {
            this.lastFrame = picture;
            const size = picture.readUInt32BE(16) + 'x' + picture.readUInt32BE(20);
            if (size !== this.lastSize) {
              this.lastSize = size;
              log('session ' + this.number + ' pictures of ' + size);
            }
            this.send({ type: 'frame' }, picture);
          }
          this.pictureError = '';
        } catch (e) {
          // A navigation in progress or the page closing: try again with the next picture.
          const text = e.message.split('\n')[0];
          if (text !== this.pictureError) {
            this.pictureError = text;
            log('session ' + this.number + ' no picture: ' + text);
          }
        }
      }
      await new Promise((r) => setTimeout(r, Math.max(20, interval - (Date.now() - started))));
    }
  }

  async close() {
    if (this.closed) {
      return;
    }
    this.closed = true;
    if (newest === this) {
      newest = null;
    }
    for (const route of this.pending.values()) {
      route.abort().catch(() => {});
    }
    this.pending.clear();
    if (this.context !== null) {
      await this.context.close().catch(() => {});
    }
    bodies.forget(this);
    log('session ' + this.number + ' closed');
  }
}

async function inspect(socket, header) {
  let answer;
  if (newest === null || newest.page === null) {
    answer = { type: 'inspected', ok: false, error: 'no page' };
  } else {
    try {
      const value = await newest.page.evaluate(header.expression);
      answer = { type: 'inspected', ok: true, value: value === undefined ? null : value };
    } catch (e) {
      answer = { type: 'inspected', ok: false, error: e.message.split('\n')[0] };
    }
  }
  socket.end(encode_frame(answer));
}

function serve(socket) {
  const reader = new FrameReader();
  let session = null;
  socket.setNoDelay(true);
  socket.on('data', (chunk) => {
    let frames;
    try {
      frames = reader.feed(chunk);
    } catch (e) {
      log('bad frame: ' + e.message);
      socket.destroy();
      return;
    }
    for (const frame of frames) {
      const type = frame.header.type;
      if (session !== null) {
        if (type === 'continue' || type === 'fulfill') {
          session.answer(frame.header, frame.payload); // answered at once, never queued
        } else if (type === 'close') {
          session.close().finally(() => socket.end());
        } else {
          session.enqueue(frame);
        }
      } else if (type === 'open') {
        session = new PageSession(socket, ++sessions);
        const opening = session.open(frame.header);
        session.queue = opening.catch((e) => session.fail('open', e));
      } else if (type === 'inspect') {
        inspect(socket, frame.header);
      } else {
        log('first frame must be open or inspect, got ' + JSON.stringify(type));
        socket.destroy();
      }
    }
  });
  socket.on('error', () => {});
  socket.on('close', () => {
    if (session !== null) {
      session.close();
    }
  });
}

async function main() {
  await bodies.start();
  browser = await chromium.launch({
    executablePath: options.chromium,
    args: [...bodies.chromium_args(), '--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required',
           // A page answered by the launcher has no address of its own, so Chromium would count
           // it as public and refuse its requests to this machine (the game server in tests).
           '--disable-features=LocalNetworkAccessChecks,BlockInsecurePrivateNetworkRequests,' +
             'PrivateNetworkAccessSendPreflights'],
  });
  let stopping = false;
  browser.on('disconnected', () => {
    if (!stopping) {
      log('chromium has gone');
      process.exit(1);
    }
  });
  const server = net.createServer(serve);
  server.listen(options.port, '127.0.0.1', () => {
    const { port } = server.address();
    log('chromium ' + browser.version() + ' listening on 127.0.0.1:' + port);
    process.stdout.write('listening 127.0.0.1:' + port + '\n');
  });
  const stop = async () => {
    stopping = true;
    server.close();
    bodies.close();
    await browser.close().catch(() => {});
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((e) => {
  console.error('sidecar: ' + e.message);
  process.exit(1);
});
