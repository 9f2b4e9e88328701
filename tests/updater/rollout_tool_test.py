"""tools/rollout.py: the rollout file it writes read back by the launcher's own parser (the
rules command publish_check, built natively), its serials, its signature, and the versions it
refuses.

Usage: rollout_tool_test.py <publish_check>"""
import base64
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

SOURCE = Path(os.environ.get("VARNHOLT_SOURCE_DIR", Path(__file__).resolve().parents[2]))
ROLLOUT = SOURCE / "tools" / "rollout.py"
SIGN = SOURCE / "tools" / "sign_patch.py"
CHECK = None


class RolloutTool(unittest.TestCase):
    def setUp(self):
        self.work = Path(os.environ.get("VARNHOLT_ARTIFACTS", "/tmp/rollout_tool_test")) / self.id()
        shutil.rmtree(self.work, ignore_errors=True)
        self.out = self.work / "out"
        self.out.mkdir(parents=True)
        (self.out / "patches.txt").write_text("\ufeff# comment\r\n1004.zip\r\n1005\n"
                                              "win/1006.zip?x=1\n", encoding="utf-8")
        self.key = self.work / "key.pem"
        subprocess.run([sys.executable, str(SIGN), "keygen", str(self.key)], check=True,
                       capture_output=True)

    def rollout(self, *args):
        return subprocess.run([sys.executable, str(ROLLOUT), str(self.out), "--key",
                               str(self.key), *args], capture_output=True, text=True)

    def read_back(self):
        done = subprocess.run([str(CHECK), "rollout", str(self.out / "rollout.txt")],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(done.stdout, (self.out / "rollout.txt").read_text())
        return done.stdout

    def verify(self):
        """The signature file verifies over rollout.txt with the key's public half (openssl)."""
        raw = base64.b64decode((self.out / "rollout.txt.sig").read_text().strip(), validate=True)
        self.assertEqual(len(raw), 64)

        def integer(value):
            body = value.to_bytes(33, "big").lstrip(b"\0")
            if body[0] & 0x80:
                body = b"\0" + body
            return bytes([2, len(body)]) + body

        pair = integer(int.from_bytes(raw[:32], "big")) + integer(int.from_bytes(raw[32:], "big"))
        der = self.work / "sig.der"
        der.write_bytes(bytes([0x30, len(pair)]) + pair)
        public = self.work / "public.pem"
        subprocess.run(["openssl", "pkey", "-in", str(self.key), "-pubout", "-out", str(public)],
                       check=True, capture_output=True)
        done = subprocess.run(["openssl", "dgst", "-sha256", "-verify", str(public), "-signature",
                               str(der), str(self.out / "rollout.txt")], capture_output=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_widening_day_by_day_then_a_recall(self):
        self.assertEqual(self.rollout("--version", "1006", "--percent", "10").returncode, 0)
        self.assertEqual(self.read_back(),
                         "varnholt-rollout 1\nserial 1\nversion 1006 percent 10\n")
        self.verify()
        self.assertEqual(self.rollout("--version", "1006", "--percent", "50").returncode, 0)
        self.assertEqual(self.read_back(),
                         "varnholt-rollout 1\nserial 2\nversion 1006 percent 50\n")
        done = self.rollout("--version", "1005", "--percent", "100", "--recall", "1006")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read_back(),
                         "varnholt-rollout 1\nserial 3\nversion 1005 percent 100\n"
                         "version 1006 percent 50\nrecall 1006\n")
        self.verify()
        self.assertEqual(sorted(p.name for p in self.out.iterdir()),
                         ["patches.txt", "rollout.txt", "rollout.txt.sig"])

    def test_refusals_change_nothing(self):
        self.assertEqual(self.rollout("--recall", "1004").returncode, 0)
        before = {p.name: p.read_bytes() for p in self.out.iterdir()}
        for args, said in [(("--version", "1007", "--percent", "10"), "1007"),
                           (("--recall", "1003"), "1003"),
                           (("--version", "1006", "--percent", "10", "--recall", "1007"), "1007"),
                           (("--version", "1006", "--percent", "0"), "percent"),
                           (("--version", "1006", "--percent", "101"), "percent"),
                           (("--version", "1006"), "together"),
                           ((), "nothing")]:
            done = self.rollout(*args)
            self.assertEqual(done.returncode, 2, args)
            self.assertIn(said, done.stderr, args)
            self.assertEqual({p.name: p.read_bytes() for p in self.out.iterdir()}, before, args)

    def test_a_rollout_file_the_launcher_would_not_read_is_not_replaced(self):
        (self.out / "rollout.txt").write_text("varnholt-rollout 1\nserial 3\nrecall 01006\n")
        done = self.rollout("--recall", "1006")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("not a rollout file", done.stderr)
        self.assertEqual((self.out / "rollout.txt").read_text(),
                         "varnholt-rollout 1\nserial 3\nrecall 01006\n")
        self.assertFalse((self.out / "rollout.txt.sig").exists())

    def test_no_patch_list_names_nothing(self):
        (self.out / "patches.txt").unlink()
        done = self.rollout("--recall", "1005")
        self.assertEqual(done.returncode, 2)
        self.assertEqual(sorted(p.name for p in self.out.iterdir()), [])


if __name__ == "__main__":
    CHECK = sys.argv.pop(1)
    unittest.main()
