#!/usr/bin/env python3
"""Makes a client archive of a real client's size from a packed demo client: the demo's files
(its version.txt and server.json included) with the WebAssembly module grown to 8 MiB of
code-like bytes, the main script to 400 KB, and 240 scripts and images beside them. The same input
always gives the same bytes.

Usage: bulk_client.py <packed demo zip> <output zip>"""
import os
import random
import sys
import zipfile

WORDS = ["function ", "return ", "const ", "this.", "value", " = ", "();\n", "if (", ") {\n",
         "}\n", "state", "render", "0x"]


def code_like(size, seed):
    """Text that deflates about 4:1, as compiled code and scripts do."""
    rng = random.Random(seed)
    parts, length = [], 0
    while length < size:
        chunk = "".join(w + str(n) for w, n in zip(rng.choices(WORDS, k=4096),
                                                    rng.choices(range(1000), k=4096)))
        parts.append(chunk)
        length += len(chunk)
    return "".join(parts).encode("ascii")[:size]


def entry(name):
    info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    info.external_attr = 0o100644 << 16
    return info


def main():
    source, target = sys.argv[1:3]
    grown = {"varnholt_client_bg.wasm": code_like(8 << 20, 1),
             "varnholt-client-3f9a2c1b.js": code_like(400000, 3)}
    rng = random.Random(11)
    for i in range(240):
        size = 1000 + rng.randrange(20000)
        if i % 2 == 0:
            grown["img/bulk/sprite%03d.png" % i] = rng.randbytes(size)
        else:
            grown["js/bulk/chunk%03d.js" % i] = code_like(size, i)
    with zipfile.ZipFile(source) as demo, zipfile.ZipFile(target + ".partial", "w") as out:
        names = sorted(set(demo.namelist()) | set(grown))
        for name in names:
            data = grown[name] if name in grown else demo.read(name)
            out.writestr(entry(name), data, compresslevel=6)
    os.replace(target + ".partial", target)


if __name__ == "__main__":
    main()
