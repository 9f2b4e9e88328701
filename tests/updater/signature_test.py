"""Patch signature verification as a table on real bytes: keys and signatures made by openssl
(through tools/sign_patch.py) at test time, checked by signature_tool.exe under Wine with the
updater's own parsing and the system's CNG. Then the updater's whole check against a real HTTPS
server: the signature fetched from beside the archive (two attempts, a size cap, a cancel), the
version compared, and the one log line of each refusal.

Usage: signature_test.py <signature_tool.exe>"""
import base64
import io
import os
import shutil
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parents[1]
sys.path.insert(0, str(HERE.parent / "harness"))

import winharness as wh  # noqa: E402
from update_fixture import PatchServer, Route, client_files, zip_bytes  # noqa: E402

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
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)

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


class Fetch(unittest.TestCase):
    """signed_update_accepted in signature_tool.exe against the harness's HTTPS server."""

    @classmethod
    def setUpClass(cls):
        cls.work = wh.artifacts_dir() / "fetch"
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.work.mkdir(parents=True)
        cls.key = cls.work / "key.pem"
        (cls.work / "trusted.keys").write_text(sign_patch("keygen", cls.key))
        (cls.work / "none.keys").write_text("")
        cls.archive = cls.work / "1005.zip"
        cls.archive.write_bytes(zip_bytes(client_files(1005)))
        cls.older = cls.work / "1004.zip"
        cls.older.write_bytes(zip_bytes(client_files(1004)))

    def signature(self, archive):
        out = self.work / (archive.name + ".sig")
        sign_patch("sign", self.key, archive, "--out", out)
        return out.read_bytes()

    def check(self, routes, then=None, archive=None, keys="trusted.keys", query="",
              cancel_ms=None):
        """(result, milliseconds, log lines, requests for the .sig) of one check of 1005.zip."""
        server = PatchServer(self.work, routes=routes, then=then).start()
        self.addCleanup(server.stop)
        log_dir = self.work / "log"
        log_dir.mkdir(exist_ok=True)
        log = log_dir / "launcher.log"
        if log.exists():
            log.unlink()
        args = ["fetch", wh.windows_path(self.work / keys),
                wh.windows_path(archive or self.archive), server.url("/win/1005.zip") + query,
                "1005", wh.windows_path(log)]
        if cancel_ms is not None:
            args.append(str(cancel_ms))
        done = wh.run(TOOL, args, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        result, took = done.stdout.decode().split()
        server.stop()
        return result, int(took[3:]), wh.log_messages(log_dir), server.asked("/win/1005.zip.sig")

    def test_signed_archive_is_accepted(self):
        result, _, log, asked = self.check({"/win/1005.zip.sig": Route(body=self.signature(
            self.archive))}, query="?channel=live")
        self.assertEqual((result, log), ("accepted", []))
        self.assertEqual([r["query"] for r in asked], ["channel=live"])

    def test_without_keys_nothing_is_fetched(self):
        result, _, log, asked = self.check({}, keys="none.keys")
        self.assertEqual((result, log, asked), ("accepted", [], []))

    def test_missing_signature_is_asked_for_twice(self):
        result, _, log, asked = self.check({})
        self.assertEqual((result, log), ("refused",
                                         ["patch_worker: signature missing name=1005.zip"]))
        self.assertEqual(len(asked), 2)
        self.assertGreaterEqual(asked[1]["at"] - asked[0]["at"], 0.48)

    def test_second_attempt_brings_the_signature(self):
        good = Route(body=self.signature(self.archive))
        result, _, log, asked = self.check({"/win/1005.zip.sig": Route(status=500)},
                                           then={"/win/1005.zip.sig": good})
        self.assertEqual((result, log, len(asked)), ("accepted", [], 2))

    def test_oversized_signature_is_malformed_at_once(self):
        for what, route in [("announced", Route(body=b"A" * 100000)),
                            ("unannounced", Route(body=b"A" * 100000, content_length=False)),
                            ("just over", Route(body=b"A" * 257))]:
            with self.subTest(what):
                result, _, log, asked = self.check({"/win/1005.zip.sig": route})
                self.assertEqual((result, log, len(asked)),
                                 ("refused", ["patch_worker: signature malformed name=1005.zip"],
                                  1))

    def test_signature_past_the_cap_in_small_pieces_ends_at_once(self):
        # 100-byte records, then silence: checked only between progress reports, the cap let
        # the reads run on into the silence until the 4.5 s receive time-out.
        piecemeal = Route(body=b"A" * 2000, content_length=False, stall_after=2000, piece=100)
        result, took, log, asked = self.check({"/win/1005.zip.sig": piecemeal})
        self.assertEqual((result, log, len(asked)),
                         ("refused", ["patch_worker: signature malformed name=1005.zip"], 1))
        self.assertLess(took, 4000)

    def test_signed_older_archive_under_the_newer_version(self):
        result, _, log, _ = self.check({"/win/1005.zip.sig": Route(body=self.signature(
            self.older))}, archive=self.older)
        self.assertEqual((result, log), (
            "refused", ["patch_worker: version mismatch name=1005.zip archive_version=1004"]))

    def test_the_version_checked_is_the_one_installed(self):
        # Signed archives offered as 1005 whose first version.txt says 1005, while the file that
        # the install would leave in the client folder says otherwise, or clashes on Windows.
        def plus(extra):
            files = dict(client_files(1005))
            files.update(extra)
            return files
        lifted = {"version.txt": b"1005\n"}
        lifted.update({"dist/" + k: v for k, v in client_files(1003).items()})
        cases = [
            ("a second VERSION.TXT", plus({"VERSION.TXT": b"1003\n"}), "-1"),
            ("./version.txt", plus({"./version.txt": b"1003\n"}), "-1"),
            ("\\version.txt", plus({"\\version.txt": b"1003\n"}), "-1"),
            ("a Version.txt folder", plus({"Version.txt/x.js": b"x"}), "-1"),
            ("a dist copy lifted over the top", lifted, "1003"),
        ]
        for what, files, version in cases:
            with self.subTest(what):
                archive = self.work / "clash" / "1005.zip"
                archive.parent.mkdir(exist_ok=True)
                # version.txt first, as the check used to read the first match.
                ordered = ["version.txt"] + sorted(n for n in files if n != "version.txt")
                buffer = io.BytesIO()
                with zipfile.ZipFile(buffer, "w") as z:
                    for name in ordered:
                        info = zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0))
                        info.filename = name  # keep ./ and backslashes as written
                        z.writestr(info, files[name], compress_type=zipfile.ZIP_DEFLATED)
                archive.write_bytes(buffer.getvalue())
                result, _, log, _ = self.check({"/win/1005.zip.sig": Route(body=self.signature(
                    archive))}, archive=archive)
                self.assertEqual((result, log), (
                    "refused",
                    ["patch_worker: version mismatch name=1005.zip archive_version=" + version]))

    def test_cancel_during_the_fetch_ends_quietly(self):
        slow = Route(body=self.signature(self.archive), delay=1.5)
        result, took, log, asked = self.check({"/win/1005.zip.sig": slow}, cancel_ms=300)
        self.assertEqual((result, log, len(asked)), ("refused", [], 1))
        # The refusal already shows the cancel was seen (the slow signature would verify); the
        # bound only shows the fetch did not sit out its time-outs. Generous: the machine may be
        # loaded, and Wine's start is in the figure.
        self.assertLess(took, 9000)


def main():
    global TOOL
    TOOL = Path(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
