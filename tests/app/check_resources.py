#!/usr/bin/env python3
"""The executable's resources: icon group 101 with the seven sizes, RCDATA 201 (a ZIP), the
application manifest (invoker level, Windows 7 to 10, no DPI-awareness entry) and the version."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

EXE = sys.argv[1]


def resources():
    with tempfile.TemporaryDirectory() as tmp:
        res = os.path.join(tmp, "app.res")
        subprocess.run(["x86_64-w64-mingw32-windres", "-i", EXE, "-O", "res", "-o", res],
                       capture_output=True, check=True)
        with open(res, "rb") as f:
            out = f.read()
    # A .res file: a sequence of RESOURCEHEADER records, each 32-bit aligned.
    pos, found = 0, []
    while pos + 8 <= len(out):
        data_size, header_size = struct.unpack_from("<II", out, pos)
        header = out[pos + 8:pos + header_size]

        def name_or_id(buf, at):
            if buf[at:at + 2] == b"\xff\xff":
                return struct.unpack_from("<H", buf, at + 2)[0], at + 4
            end = at
            while buf[end:end + 2] != b"\0\0":
                end += 2
            return buf[at:end].decode("utf-16-le"), end + 2

        rtype, at = name_or_id(header, 0)
        rname, _ = name_or_id(header, at)
        data = out[pos + header_size:pos + header_size + data_size]
        if data_size:
            found.append((rtype, rname, data))
        pos += header_size + data_size
        pos = (pos + 3) & ~3
    return found


class Resources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.res = resources()

    def of(self, rtype, rname=None):
        return [r for r in self.res if r[0] == rtype and (rname is None or r[1] == rname)]

    def test_icon_group_101_has_the_seven_sizes(self):
        group = self.of(14, 101)
        self.assertEqual(len(group), 1)
        data = group[0][2]
        count = struct.unpack_from("<H", data, 4)[0]
        sizes = sorted((data[6 + 14 * i] or 256) for i in range(count))
        self.assertEqual(sizes, [16, 24, 32, 48, 64, 128, 256])

    def test_embedded_client_is_a_zip(self):
        blob = self.of(10, 201)
        self.assertEqual(len(blob), 1)
        self.assertTrue(blob[0][2].startswith(b"PK\x03\x04"))

    def test_manifest(self):
        manifests = self.of(24)
        self.assertEqual(len(manifests), 1, "exactly one application manifest")
        text = manifests[0][2].decode("utf-8")
        self.assertIn('level="asInvoker"', text)
        self.assertEqual(len(re.findall(r"<supportedOS ", text)), 4)
        for os_id in ("35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                      "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
            self.assertIn(os_id, text)
        self.assertNotIn("dpiAware", text)

    def test_version_resource(self):
        version = self.of(16)
        self.assertEqual(len(version), 1)
        self.assertIn("VarnholtDesktop.exe".encode("utf-16-le"), version[0][2])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
