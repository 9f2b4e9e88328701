'use strict';
// A small HTTP server on 127.0.0.1 with a free port, answering like the launcher's
// content server: files from a folder, "/client/config" as JSON, 404 for the rest.

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};

// Starts a server. options.root: folder served for paths not in options.pages;
// options.pages: map of path to {body, type} or to a string of HTML; options.realm: when
// set, "/client/config" answers {"realm":...,"version":"desktop-1.0"};
// options.rewriteIndex: function applied to index.html's text before it is sent.
async function start_server(options = {}) {
  const pages = options.pages || {};
  const served = [];
  const server = http.createServer((req, res) => {
    let p = req.url.split('?')[0];
    served.push(p);
    if (p === '/') {
      p = '/index.html';
    }
    const send = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', 'Content-Length': Buffer.byteLength(body) });
      res.end(body);
    };
    if (options.realm !== undefined && p === '/client/config') {
      send(200, 'application/json; charset=utf-8', JSON.stringify({ realm: options.realm, version: 'desktop-1.0' }));
      return;
    }
    if (Object.prototype.hasOwnProperty.call(pages, p)) {
      const page = pages[p];
      if (typeof page === 'string') {
        send(200, 'text/html; charset=utf-8', page);
      } else {
        send(200, page.type, page.body);
      }
      return;
    }
    if (options.root) {
      const file = path.join(options.root, path.normalize(p));
      if (file.startsWith(options.root + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile()) {
        let body = fs.readFileSync(file);
        if (p === '/index.html' && options.rewriteIndex) {
          body = options.rewriteIndex(body.toString('utf8'));
        }
        send(200, CONTENT_TYPES[path.extname(file)] || 'application/octet-stream', body);
        return;
      }
    }
    send(404, 'text/plain', '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = 'http://127.0.0.1:' + server.address().port;
  return {
    origin,
    served,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

module.exports = { start_server };
