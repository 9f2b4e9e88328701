'use strict';
// Reads a whole ZIP archive from memory through its central directory: names, methods,
// stored times and the inflated bytes of each entry.

const zlib = require('node:zlib');

// Entries of the archive in central directory order.
function read_zip(buffer) {
  let eocd = -1;
  for (let i = buffer.length - 22; i >= 0; i--) {
    if (buffer.readUInt32LE(i) === 0x06054b50) {
      eocd = i;
      break;
    }
  }
  if (eocd < 0) {
    throw new Error('no end of central directory record');
  }
  const count = buffer.readUInt16LE(eocd + 10);
  let at = buffer.readUInt32LE(eocd + 16);
  const entries = [];
  for (let i = 0; i < count; i++) {
    if (buffer.readUInt32LE(at) !== 0x02014b50) {
      throw new Error('bad central directory header at ' + at);
    }
    const method = buffer.readUInt16LE(at + 10);
    const dosTime = buffer.readUInt16LE(at + 12);
    const dosDate = buffer.readUInt16LE(at + 14);
    const compressedSize = buffer.readUInt32LE(at + 20);
    const size = buffer.readUInt32LE(at + 24);
    const n = buffer.readUInt16LE(at + 28);
    const m = buffer.readUInt16LE(at + 30);
    const k = buffer.readUInt16LE(at + 32);
    const localOffset = buffer.readUInt32LE(at + 42);
    const name = buffer.toString('utf8', at + 46, at + 46 + n);
    const ln = buffer.readUInt16LE(localOffset + 26);
    const lm = buffer.readUInt16LE(localOffset + 28);
    const start = localOffset + 30 + ln + lm;
    const raw = buffer.subarray(start, start + compressedSize);
    const data = method === 8 ? zlib.inflateRawSync(raw) : Buffer.from(raw);
    if (data.length !== size) {
      throw new Error('size mismatch for ' + name);
    }
    entries.push({ name, method, dosTime, dosDate, data });
    at += 46 + n + m + k;
  }
  return entries;
}

module.exports = { read_zip };
