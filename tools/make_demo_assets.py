#!/usr/bin/env python3
"""Writes the demo client's binary assets from the bytes and shapes defined here.

varnholt_client_bg.wasm is a hand-assembled WebAssembly module that exports its memory
and sigil(ptr, len): the 32-bit FNV-1a hash of len bytes at ptr, which the client uses to
seed the star field it draws for a realm. img/crest.png is the gold shield shown above
the login panel. Both outputs are committed; run this again after changing either.

Usage: make_demo_assets.py [--out DIR]   (DIR defaults to the democlient folder)
"""

import argparse
import os
import struct
import zlib

FNV_OFFSET = 2166136261
FNV_PRIME = 16777619


def leb_u(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def leb_s(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        done = (value == 0 and not byte & 0x40) or (value == -1 and byte & 0x40)
        out.append(byte if done else byte | 0x80)
        if done:
            return bytes(out)


def signed32(value):
    return value - (1 << 32) if value >= 1 << 31 else value


def name(text):
    raw = text.encode("ascii")
    return leb_u(len(raw)) + raw


def vector(items):
    return leb_u(len(items)) + b"".join(items)


def section(section_id, payload):
    return bytes([section_id]) + leb_u(len(payload)) + payload


# Opcodes of the WebAssembly 1.0 binary format that the sigil function needs.
I32 = 0x7F
BLOCK, LOOP, BR, BR_IF, END = 0x02, 0x03, 0x0C, 0x0D, 0x0B
LOCAL_GET, LOCAL_SET = 0x20, 0x21
I32_CONST, I32_LOAD8_U = 0x41, 0x2D
I32_GE_U, I32_ADD, I32_MUL, I32_XOR = 0x4F, 0x6A, 0x6C, 0x73
EMPTY_BLOCK = 0x40

# Locals: 0 = ptr, 1 = len (parameters), 2 = hash, 3 = index.
SIGIL_BODY = (
    bytes([I32_CONST]) + leb_s(signed32(FNV_OFFSET)) + bytes([LOCAL_SET, 2])
    + bytes([BLOCK, EMPTY_BLOCK, LOOP, EMPTY_BLOCK])
    + bytes([LOCAL_GET, 3, LOCAL_GET, 1, I32_GE_U, BR_IF, 1])
    + bytes([LOCAL_GET, 2, LOCAL_GET, 0, LOCAL_GET, 3, I32_ADD, I32_LOAD8_U, 0, 0, I32_XOR])
    + bytes([I32_CONST]) + leb_s(FNV_PRIME) + bytes([I32_MUL, LOCAL_SET, 2])
    + bytes([LOCAL_GET, 3, I32_CONST, 1, I32_ADD, LOCAL_SET, 3, BR, 0])
    + bytes([END, END, LOCAL_GET, 2, END])
)


def wasm_module():
    func_type = bytes([0x60]) + vector([bytes([I32]), bytes([I32])]) + vector([bytes([I32])])
    locals_decl = vector([leb_u(2) + bytes([I32])])
    body = locals_decl + SIGIL_BODY
    exports = [name("memory") + bytes([0x02]) + leb_u(0), name("sigil") + bytes([0x00]) + leb_u(0)]
    return (
        b"\0asm" + struct.pack("<I", 1)
        + section(1, vector([func_type]))
        + section(3, vector([leb_u(0)]))
        + section(5, vector([bytes([0x00]) + leb_u(1)]))
        + section(7, vector(exports))
        + section(10, vector([leb_u(len(body)) + body]))
    )


CREST_SIZE = 64
GOLD_LIGHT = (240, 204, 112)
GOLD_DARK = (168, 118, 34)
RIM = (98, 66, 18)
NIGHT = (14, 17, 26)


def shield_half_width(y):
    """Half width of the shield outline at height y (0 at the top, 1 at the tip)."""
    if y < 0.06 or y > 0.97:
        return -1.0
    if y < 0.55:
        return 0.42
    t = (y - 0.55) / 0.42
    return 0.42 * (1.0 - t * t) ** 0.5


def crest_sample(x, y):
    """Colour and coverage of one sub-pixel sample; coordinates in 0..1."""
    dx = abs(x - 0.5)
    half = shield_half_width(y)
    if dx > half:
        return None
    if dx > half - 0.05 or y < 0.11:
        return RIM
    # A dark chevron pointing up, the mark of the watch on the Varnholt walls.
    chevron_mid = 0.30 + dx * 1.1
    if abs(y - chevron_mid) < 0.07 and dx < 0.30:
        return NIGHT
    shade = min(1.0, max(0.0, (y - 0.11) / 0.86))
    return tuple(round(a + (b - a) * shade) for a, b in zip(GOLD_LIGHT, GOLD_DARK))


def crest_png():
    grid = 4
    rows = bytearray()
    for py in range(CREST_SIZE):
        rows.append(0)
        for px in range(CREST_SIZE):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(grid):
                for sx in range(grid):
                    c = crest_sample((px + (sx + 0.5) / grid) / CREST_SIZE,
                                     (py + (sy + 0.5) / grid) / CREST_SIZE)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits:
                rows.extend(round(a / hits) for a in acc)
                rows.append(round(255 * hits / (grid * grid)))
            else:
                rows.extend((0, 0, 0, 0))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", CREST_SIZE, CREST_SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "democlient"))
    args = parser.parse_args()
    write(os.path.join(args.out, "varnholt_client_bg.wasm"), wasm_module())
    write(os.path.join(args.out, "img", "crest.png"), crest_png())


if __name__ == "__main__":
    main()
