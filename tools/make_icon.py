#!/usr/bin/env python3
"""Draws the launcher's icon (a gold shield with a stylised V on a dark night-blue tile) and writes
it as resources/app.ico with 16, 24, 32, 48, 64, 128 and 256 pixel images.

Small sizes are stored as 32-bit DIBs, 256 as PNG, which is what Windows itself ships. Only the
standard library is used, so the icon can be rebuilt anywhere: python3 tools/make_icon.py
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZES = [16, 24, 32, 48, 64, 128, 256]
BACKGROUND = (14, 19, 28)
RIM = (182, 146, 58)
GOLD = (243, 214, 120)
DEEP = (30, 42, 59)


def inside_rounded_square(x, y, radius):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_shield(x, y):
    # A shield: straight top between 0.22 and 0.78, sides curving to a point at the bottom.
    if y < 0.16 or y > 0.88:
        return False
    if y <= 0.52:
        return 0.22 <= x <= 0.78
    t = (y - 0.52) / 0.36
    half = 0.28 * math.cos(t * math.pi / 2)
    return abs(x - 0.5) <= half


def near_segment(x, y, a, b, width):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= width ** 2


def shade(x, y):
    """Colour (r, g, b, a) of the design at the unit-square point (x, y)."""
    if not inside_rounded_square(x, y, 0.18):
        return (0, 0, 0, 0)
    if inside_shield(x, y):
        inner = inside_shield(0.5 + (x - 0.5) / 0.86, 0.52 + (y - 0.52) / 0.86)
        if not inner:
            return RIM + (255,)
        if near_segment(x, y, (0.36, 0.30), (0.5, 0.70), 0.055) or near_segment(
                x, y, (0.64, 0.30), (0.5, 0.70), 0.055):
            return GOLD + (255,)
        return DEEP + (255,)
    return BACKGROUND + (255,)


def render(size):
    """Supersampled image, rows top to bottom, as a list of (r, g, b, a)."""
    samples = 4
    pixels = []
    for py in range(size):
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    r, g, b, a = shade((px + (sx + 0.5) / samples) / size,
                                       (py + (sy + 0.5) / samples) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append(tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha),))
    return pixels


def png(size, pixels):
    raw = b"".join(b"\0" + bytes(c for p in pixels[y * size:(y + 1) * size] for c in p)
                   for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size, pixels):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        rows.append(b"".join(struct.pack("BBBB", p[2], p[1], p[0], p[3])
                             for p in pixels[y * size:(y + 1) * size]))
    mask_stride = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_stride * size)
    return header + b"".join(rows) + mask


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "app.ico"
    images = []
    for size in SIZES:
        pixels = render(size)
        images.append((size, png(size, pixels) if size == 256 else dib(size, pixels)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out.write_bytes(directory + entries + b"".join(d for _, d in images))


if __name__ == "__main__":
    main()
