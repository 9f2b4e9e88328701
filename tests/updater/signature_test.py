"""Patch signature verification as a table on real bytes: keys and signatures made by openssl
(through tools/sign_patch.py) at test time, checked by signature_tool.exe under Wine with the
updater's own parsing and the system's CNG.

Usage: signature_test.py <signature_tool.exe>"""
import base64
import os
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parents[1]
sys.path.insert(0, str(HERE.parent / "harness"))

import winharness as wh  # noqa: E402

TOOL = None
SIGN = SOURCE / "tools" / "sign_patch.py"
ORDER = 0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551


def sign_patch(*args):
    return subprocess.run([sys.executable, str(SIGN), *map(str, args)], check=True,
                          capture_output=True, text=True).stdout.strip()


def b64(data):
    return base64.b64encode(data).decode()


def with_r(raw, r):
    return r.to_bytes(32, "big") + raw[32:]


def with_s(raw, s):
    return raw[:32] + s.to_bytes(32, "big")


def flipped(data, at, bit=0):
    out = bytearray(data)
    out[at] ^= 1 << bit
    return bytes(out)


class Verification(unittest.TestCase):
    def setUp(self):
        self.work = wh.artifacts_dir() / "signatures"
        if self.work.exists():
            for item in self.work.iterdir():
                item.unlink()
        self.work.mkdir(parents=True, exist_ok=True)

    def file(self, name, data):
        path = self.work / name
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
        return path

    def test_table(self):
        keys = []
        for i in range(1, 4):
            pem = self.work / ("key%d.pem" % i)
            keys.append((pem, sign_patch("keygen", pem)))
        (k1, pub1), (k2, pub2), (k3, pub3) = keys
        archive = self.file("1005.zip", b"PK\3\4" + os.urandom(300000))
        other = self.file("1004.zip", b"PK\3\4" + os.urandom(1000))
        empty = self.file("empty.zip", b"")

        def signature(key, target):
            sign_patch("sign", key, target, "--out", self.work / "made.sig")
            return (self.work / "made.sig").read_text()

        good = signature(k1, archive)
        self.assertRegex(good, r"^[A-Za-z0-9+/]{86}==\n$")
        raw = base64.b64decode(good)
        point = bytearray(base64.b64decode(pub1))
        point[63] ^= 1
        off_curve = b64(bytes(point))

        one = self.file("one.keys", pub1)
        several = self.file("several.keys", " %s ,\n%s,%s\n" % (pub3, pub2, pub1))
        flipped_archive = self.file("flipped.zip", flipped(archive.read_bytes(), 150000, 3))
        cases = [
            # name, keys, signature text, archive, expected
            ("good", one, good, archive, "keys=1 verified"),
            ("good-crlf", one, good.rstrip("\n") + "\r\n", archive, "keys=1 verified"),
            ("good-no-line-end", one, good.rstrip("\n"), archive, "keys=1 verified"),
            ("first-of-several", several, signature(k3, archive), archive, "keys=3 verified"),
            ("second-of-several", several, signature(k2, archive), archive, "keys=3 verified"),
            ("last-of-several", several, good, archive, "keys=3 verified"),
            ("empty-archive", one, signature(k1, empty), empty, "keys=1 verified"),
            ("key-not-listed", self.file("two.keys", pub2 + "," + pub3), good, archive,
             "keys=2 wrong"),
            ("archive-bit-flipped", one, good, flipped_archive, "keys=1 wrong"),
            ("r-bit-flipped", one, b64(flipped(raw, 31)), archive, "keys=1 wrong"),
            ("s-bit-flipped", one, b64(flipped(raw, 63)), archive, "keys=1 wrong"),
            ("other-archive", one, signature(k1, other), archive, "keys=1 wrong"),
            ("r-and-s-swapped", one, b64(raw[32:] + raw[:32]), archive, "keys=1 wrong"),
            ("r-zero", one, b64(with_r(raw, 0)), archive, "keys=1 malformed"),
            ("s-zero", one, b64(with_s(raw, 0)), archive, "keys=1 malformed"),
            ("r-is-order", one, b64(with_r(raw, ORDER)), archive, "keys=1 malformed"),
            ("s-is-order", one, b64(with_s(raw, ORDER)), archive, "keys=1 malformed"),
            ("r-above-order", one, b64(with_r(raw, 2 ** 256 - 1)), archive, "keys=1 malformed"),
            ("63-bytes", one, b64(raw[:63]), archive, "keys=1 malformed"),
            ("65-bytes", one, b64(raw + b"\0"), archive, "keys=1 malformed"),
            ("raw-bytes", one, raw, archive, "keys=1 malformed"),
            ("der-from-openssl", one, self.der(k1, archive), archive, "keys=1 malformed"),
            ("junk-after", one, good.rstrip("\n") + "junk\n", archive, "keys=1 malformed"),
            ("junk-before", one, "x" + good, archive, "keys=1 malformed"),
            ("space-before", one, " " + good, archive, "keys=1 malformed"),
            ("star-inside", one, good[:40] + "*" + good[41:], archive, "keys=1 malformed"),
            ("two-line-ends", one, good + "\n", archive, "keys=1 malformed"),
            ("empty-signature", one, "", archive, "keys=1 malformed"),
            ("key-off-curve", self.file("off.keys", off_curve), good, archive, "keys=0 wrong"),
            ("off-curve-beside-good", self.file("mixed.keys", off_curve + "," + pub1), good,
             archive, "keys=1 verified"),
            ("no-keys", self.file("none.keys", ""), good, archive, "keys=0 wrong"),
        ]
        lines = []
        for name, keys_file, text, target, _ in cases:
            sig = self.file(name + ".sig", text)
            lines.append("\t".join([name, wh.windows_path(keys_file), wh.windows_path(sig),
                                    wh.windows_path(target)]))
        listing = self.file("cases.txt", "\n".join(lines) + "\n")
        done = wh.run(TOOL, [wh.windows_path(listing)], timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        got = done.stdout.decode().splitlines()
        self.assertEqual(got, ["%s %s" % (c[0], c[4]) for c in cases])

    def der(self, key, target):
        der = self.work / "made.der"
        subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key), "-out", str(der),
                        str(target)], check=True, capture_output=True)
        return der.read_bytes()


def main():
    global TOOL
    TOOL = Path(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
