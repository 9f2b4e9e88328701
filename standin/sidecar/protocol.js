'use strict';
// The frames spoken between the stand-in runtime and the sidecar over one TCP connection: a line
// of JSON (one flat object, UTF-8, ended by a line feed), followed by exactly `bytes` raw bytes
// when the object has a positive `bytes` member (a script, a response body, a picture).

const MAX_HEADER = 1 << 20;
// A whole game client's largest module fits many times over.
const MAX_PAYLOAD = 1 << 30;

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
// A payload is copied once, into a buffer of its announced size, as its chunks arrive: joining
// each chunk to what came before would copy a body of n chunks n times.
class FrameReader {
  constructor() {
    this.line = Buffer.alloc(0); // the header line so far
    this.header = null;
    this.payload = null;
    this.filled = 0;
  }

  feed(chunk) {
    const frames = [];
    let data = chunk;
    for (;;) {
      if (this.header !== null) {
        const take = Math.min(this.payload.length - this.filled, data.length);
        data.copy(this.payload, this.filled, 0, take);
        this.filled += take;
        data = data.subarray(take);
        if (this.filled < this.payload.length) {
          break;
        }
        frames.push({ header: this.header, payload: this.payload });
        this.header = null;
        this.payload = null;
        continue;
      }
      const end = data.indexOf(10);
      if (end < 0) {
        if (data.length > 0) {
          this.line = this.line.length === 0 ? Buffer.from(data) : Buffer.concat([this.line, data]);
        }
        if (this.line.length > MAX_HEADER) {
          throw new Error('frame header too long');
        }
        break;
      }
      const text = (this.line.length === 0 ? data.subarray(0, end)
        : Buffer.concat([this.line, data.subarray(0, end)])).toString('utf8');
      this.line = Buffer.alloc(0);
      data = data.subarray(end + 1);
      const header = JSON.parse(text);
      if (header === null || typeof header !== 'object' || Array.isArray(header)) {
        throw new Error('frame header is not an object');
      }
      const bytes = header.bytes === undefined ? 0 : header.bytes;
      if (!Number.isInteger(bytes) || bytes < 0 || bytes > MAX_PAYLOAD) {
        throw new Error('frame payload size out of bounds');
      }
      this.header = header;
      this.payload = Buffer.allocUnsafe(bytes);
      this.filled = 0;
    }
    return frames;
  }
}

module.exports = { encode_frame, FrameReader, MAX_PAYLOAD };
