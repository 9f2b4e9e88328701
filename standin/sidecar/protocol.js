'use strict';
// The frames spoken between the stand-in runtime and the sidecar over one TCP connection: a line
// of JSON (one flat object, UTF-8, ended by a line feed), followed by exactly `bytes` raw bytes
// when the object has a positive `bytes` member (a script, a response body, a picture).

const MAX_HEADER = 1 << 20;
const MAX_PAYLOAD = 256 << 20;

function encode_frame(header, payload) {
  const body = payload === undefined || payload === null ? null : Buffer.from(payload);
  const fields = Object.assign({}, header);
  if (body !== null && body.length > 0) {
    fields.bytes = body.length;
  } else {
    delete fields.bytes;
  }
  const line = Buffer.from(JSON.stringify(fields) + '\n', 'utf8');
  return body !== null && body.length > 0 ? Buffer.concat([line, body]) : line;
}

// Collects bytes and hands out whole frames: feed() returns [{header, payload}], payload a Buffer
// (empty without one). Throws on a header that is not a JSON object or sizes out of bounds.
class FrameReader {
  constructor() {
    this.buffer = Buffer.alloc(0);
    this.header = null;
  }

  feed(chunk) {
    this.buffer = this.buffer.length === 0 ? chunk : Buffer.concat([this.buffer, chunk]);
    const frames = [];
    for (;;) {
      if (this.header === null) {
        const end = this.buffer.indexOf(10);
        if (end < 0) {
          if (this.buffer.length > MAX_HEADER) {
            throw new Error('frame header too long');
          }
          break;
        }
        const header = JSON.parse(this.buffer.subarray(0, end).toString('utf8'));
        if (header === null || typeof header !== 'object' || Array.isArray(header)) {
          throw new Error('frame header is not an object');
        }
        const bytes = header.bytes === undefined ? 0 : header.bytes;
        if (!Number.isInteger(bytes) || bytes < 0 || bytes > MAX_PAYLOAD) {
          throw new Error('frame payload size out of bounds');
        }
        this.header = header;
        this.buffer = this.buffer.subarray(end + 1);
      }
      const bytes = this.header.bytes || 0;
      if (this.buffer.length < bytes) {
        break;
      }
      frames.push({ header: this.header, payload: Buffer.from(this.buffer.subarray(0, bytes)) });
      this.buffer = this.buffer.subarray(bytes);
      this.header = null;
    }
    return frames;
  }
}

module.exports = { encode_frame, FrameReader };
