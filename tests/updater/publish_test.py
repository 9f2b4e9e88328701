"""tools/publish_patch.py: its archive and file list read back by the updater's own pure code
(file_list_check, built natively), the same folder giving the same bytes twice, the version.txt
rule, the signatures and the patch list.

Usage: publish_test.py <file_list_check>"""
import os
import random
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

SOURCE = Path(os.environ.get("VARNHOLT_SOURCE_DIR", Path(__file__).resolve().parents[2]))
PUBLISH = SOURCE / "tools" / "publish_patch.py"
SIGN = SOURCE / "tools" / "sign_patch.py"
CHECK = None


def publish(client, version, out, key=None):
    args = [sys.executable, str(PUBLISH), str(client), "--version", str(version), "--out", str(out)]
    if key:
        args += ["--key", str(key)]
    return subprocess.run(args, capture_output=True, text=True)


class Publish(unittest.TestCase):
    def setUp(self):
        self.work = Path(os.environ.get("VARNHOLT_ARTIFACTS", "/tmp/publish_test")) / self.id()
        shutil.rmtree(self.work, ignore_errors=True)
        self.client = self.work / "client"
        (self.client / "img" / "deep").mkdir(parents=True)
        rng = random.Random(5)
        (self.client / "index.html").write_bytes(b"<html>client</html>")
        (self.client / "main-1.js").write_bytes(b"let a = 1;\n" * 5000)
        (self.client / "img" / "deep" / "noise.bin").write_bytes(rng.randbytes(300000))
        (self.client / "img" / "empty.txt").write_bytes(b"")
        (self.client / "B.txt").write_bytes(b"upper case sorts first")
        (self.client / "name with space.txt").write_bytes("\u00e9t\u00e9".encode())

    def check(self, out, version):
        done = subprocess.run([str(CHECK), str(out / ("%d.zip" % version)),
                               str(out / ("%d.zip.files" % version))],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        return done.stdout.strip()

    def test_read_back_and_deterministic(self):
        first, second = self.work / "one", self.work / "two"
        self.assertEqual(publish(self.client, 1005, first).returncode, 0)
        os.utime(self.client / "main-1.js", (1, 1))  # time stamps do not reach the archive
        self.assertEqual(publish(self.client, 1005, second).returncode, 0)
        self.assertEqual(self.check(first, 1005), "entries 7 archive %d"
                         % (first / "1005.zip").stat().st_size)
        for name in ("1005.zip", "1005.zip.files", "patches.txt"):
            self.assertEqual((first / name).read_bytes(), (second / name).read_bytes(), name)
        names = [line.split(" ", 5)[5] for line in
                 (first / "1005.zip.files").read_text().splitlines()[3:]]
        self.assertEqual(names, sorted(names, key=lambda n: n.encode()))
        self.assertIn("version.txt", names)
        self.assertIn("img/deep/noise.bin", names)
        self.assertFalse((first / "1005.zip.sig").exists())
        self.assertEqual(sorted(p.name for p in first.iterdir()),
                         ["1005.zip", "1005.zip.files", "patches.txt"])

    def test_version_file(self):
        out = self.work / "out"
        (self.client / "version.txt").write_text("1006\n")
        refused = publish(self.client, 1005, out)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("1006", refused.stderr)
        self.assertFalse(out.exists() and any(out.iterdir()), "nothing written when refused")
        self.assertEqual(publish(self.client, 1006, out).returncode, 0)
        self.check(out, 1006)

    def test_limits_of_the_file_list(self):
        # A name of 1,024 bytes is published and read back; one byte more, or one file past
        # 65,535 with version.txt, is refused with a word and nothing written.
        longest = "/".join(c * 200 for c in "nmlk") + "/" + "j" * 217 + ".js"
        self.assertEqual(len(longest), 1024)
        (self.client / longest).parent.mkdir(parents=True)
        (self.client / longest).write_bytes(b"long")
        out = self.work / "out"
        self.assertEqual(publish(self.client, 1005, out).returncode, 0)
        self.assertEqual(self.check(out, 1005), "entries 8 archive %d"
                         % (out / "1005.zip").stat().st_size)
        cases = []
        too_long = self.work / "too-long"
        shutil.copytree(self.client, too_long)
        (too_long / longest).rename(too_long / (longest[:-3] + "x.js"))
        cases.append(("name", too_long, "of 1025 bytes; the file list takes names of at most 1024"))
        too_many = self.work / "too-many"
        (too_many / "chunks").mkdir(parents=True)
        (too_many / "index.html").write_bytes(b"<html></html>")
        for i in range(65534):
            (too_many / "chunks" / ("%d.js" % i)).write_bytes(b"")
        cases.append(("entries", too_many, "65536 files with version.txt; a patch holds at most 65535"))
        for what, client, said in cases:
            with self.subTest(what):
                refused_out = self.work / ("out-" + what)
                refused = publish(client, 1006, refused_out)
                self.assertNotEqual(refused.returncode, 0)
                self.assertIn(said, refused.stderr)
                self.assertFalse(refused_out.exists(), "nothing written when refused")

    def test_patch_list_and_signatures(self):
        out = self.work / "out"
        key = self.work / "key.pem"
        subprocess.run([sys.executable, str(SIGN), "keygen", str(key)], check=True,
                       capture_output=True)
        out.mkdir()
        (out / "patches.txt").write_text("# live\n1004.zip\n")
        self.assertEqual(publish(self.client, 1005, out, key).returncode, 0)
        (self.client / "main-1.js").write_bytes(b"let a = 2;\n" * 5000)
        self.assertEqual(publish(self.client, 1006, out, key).returncode, 0)
        self.assertEqual(publish(self.client, 1006, out, key).returncode, 0)
        self.assertEqual((out / "patches.txt").read_text(), "# live\n1004.zip\n1005.zip\n1006.zip\n")
        self.check(out, 1006)
        for name in ("1006.zip", "1006.zip.files"):
            sig = (out / (name + ".sig")).read_text()
            self.assertRegex(sig, r"^[A-Za-z0-9+/]{86}==\n$")
            raw = __import__("base64").b64decode(sig)
            der = self.work / "sig.der"
            der.write_bytes(der_signature(raw))
            pub = self.work / "pub.pem"
            subprocess.run(["openssl", "pkey", "-in", str(key), "-pubout", "-out", str(pub)],
                           check=True)
            verified = subprocess.run(["openssl", "dgst", "-sha256", "-verify", str(pub),
                                       "-signature", str(der), str(out / name)],
                                      capture_output=True, text=True)
            self.assertEqual(verified.stdout.strip(), "Verified OK", name)


def der_signature(raw):
    def integer(value):
        body = value.lstrip(b"\0") or b"\0"
        if body[0] & 0x80:
            body = b"\0" + body
        return b"\2" + bytes([len(body)]) + body
    body = integer(raw[:32]) + integer(raw[32:])
    return b"\x30" + bytes([len(body)]) + body


def main():
    global CHECK
    CHECK = Path(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
