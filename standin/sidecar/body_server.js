'use strict';
// Large response bodies reach Chromium from a server of the sidecar's own on 127.0.0.1 instead of
// inside the DevTools message that answers the request: a fulfilled body travels base64-encoded in
// one message, and Chromium drops its DevTools pipe on a message of 100 MiB or more (a body of
// about 75 MiB), taking the whole browser with it. The held request is continued to this server
// under a URL the page never sees; the answer keeps the launcher's status, reason and headers.
//
// The page's origin is http or https, and a continued request must keep its scheme, so there is
// one server of each. The https one has a key made at start-up; Chromium is told to accept that
// one key (its SPKI hash), not certificate errors in general.

const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');

// Bodies up to this size are fulfilled in the DevTools message. Past it the server is also the
// faster way: base64 through the pipe costs about 50 ms per MiB, the server a tenth of that.
const LARGEST_BODY_IN_MESSAGE = 1 << 20;

function make_certificate() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'varnholt-sidecar-'));
  try {
    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
      '-nodes', '-keyout', path.join(dir, 'key.pem'), '-out', path.join(dir, 'cert.pem'), '-days', '30',
      '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
    return { key: fs.readFileSync(path.join(dir, 'key.pem')), cert: fs.readFileSync(path.join(dir, 'cert.pem')) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server.address().port));
  });
}

class BodyServer {
  constructor() {
    this.bodies = new Map(); // path -> { owner, status, reason, headers, body }
    this.ports = {};
    this.spki = '';
    this.servers = [];
  }

  async start() {
    const { key, cert } = make_certificate();
    const der = new crypto.X509Certificate(cert).publicKey.export({ type: 'spki', format: 'der' });
    this.spki = crypto.createHash('sha256').update(der).digest('base64');
    const answer = (request, response) => this.answer(request, response);
    const plain = http.createServer(answer);
    const secure = https.createServer({ key, cert }, answer);
    this.servers = [plain, secure];
    this.ports['http:'] = await listen(plain);
    this.ports['https:'] = await listen(secure);
  }

  // The Chromium switch that accepts this server's certificate.
  chromium_args() {
    return ['--ignore-certificate-errors-spki-list=' + this.spki];
  }

  // Where a request of `url` (whose scheme is kept) fetches this body once, or null when the body
  // is small enough for the DevTools message or the scheme has no server.
  offer(owner, url, status, reason, headers, body) {
    if (body.length <= LARGEST_BODY_IN_MESSAGE) {
      return null;
    }
    const protocol = new URL(url).protocol;
    if (!(protocol in this.ports)) {
      return null;
    }
    const where = '/body/' + crypto.randomBytes(16).toString('hex');
    this.bodies.set(where, { owner, status, reason, headers, body });
    return protocol + '//127.0.0.1:' + this.ports[protocol] + where;
  }

  // Bodies a closed page will never fetch.
  forget(owner) {
    for (const [where, entry] of this.bodies) {
      if (entry.owner === owner) {
        this.bodies.delete(where);
      }
    }
  }

  answer(request, response) {
    const entry = this.bodies.get(request.url);
    if (entry === undefined) {
      response.writeHead(404);
      response.end();
      return;
    }
    this.bodies.delete(request.url);
    response.writeHead(entry.status, entry.reason || undefined, entry.headers);
    response.end(request.method === 'HEAD' ? undefined : entry.body);
  }

  close() {
    for (const server of this.servers) {
      server.close();
    }
  }
}

module.exports = { BodyServer, LARGEST_BODY_IN_MESSAGE };
