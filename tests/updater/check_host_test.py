"""tools/check_host.py against Debian's nginx (tests/harness/nginx_server.py) serving versions
published with tools/publish_patch.py: the host as the tests configure it (every check ok), with
`max_ranges 0` (the range check fails), with `etag off` (the validator warns), and with a stale
archive beside a fresh list (the archive check fails). Each case checks the lines, the exit code,
what nginx was asked for, and that the served folder is left as it was.

Usage: check_host_test.py <publish_check>"""
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "harness"))

from nginx_server import NginxServer  # noqa: E402

import refused_clients  # noqa: E402

CHECK_HOST = SOURCE / "tools" / "check_host.py"
PUBLISH = SOURCE / "tools" / "publish_patch.py"
SIGN = SOURCE / "tools" / "sign_patch.py"
WORK = Path(os.environ.get("VARNHOLT_ARTIFACTS", "/tmp/check_host_test"))
ALL_CHECKS = ["patch list", "patch list caching", "newest version", "file list",
              "file list signature", "archive", "archive signature", "single range", "validator",
              "If-Range", "multi-range"]


def snapshot(folder):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file()}


class CheckHost(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        cls.pki = WORK / "pki"
        cls.pki.mkdir(parents=True)
        subprocess.run(["bash", str(SOURCE / "tests" / "harness" / "make_pki.sh"), str(cls.pki)],
                       check=True, capture_output=True)
        cls.key = WORK / "key.pem"
        cls.public = subprocess.run([sys.executable, str(SIGN), "keygen", str(cls.key)],
                                    check=True, capture_output=True, text=True).stdout.strip()
        other = WORK / "other.pem"
        cls.other_public = subprocess.run([sys.executable, str(SIGN), "keygen", str(other)],
                                          check=True, capture_output=True,
                                          text=True).stdout.strip()
        cls.clients = WORK / "clients"
        for version in (1004, 1005):
            files = refused_clients.base_client(version)
            files["assets/pack.bin"] = os.urandom(200000)
            refused_clients.lay_out(cls.clients / str(version), files)

    def setUp(self):
        self.root = WORK / self.id().split(".")[-1]
        shutil.rmtree(self.root, ignore_errors=True)
        self.served = self.root / "served"
        self.out = self.served / "win"
        for version in (1004, 1005):
            subprocess.run([sys.executable, str(PUBLISH), str(self.clients / str(version)),
                            "--version", str(version), "--out", str(self.out), "--key",
                            str(self.key)], check=True, capture_output=True)

    def check(self, extra="", options=None):
        self.hosts = getattr(self, "hosts", 0) + 1
        host = NginxServer(self.pki, self.served, work=self.root / ("nginx%d" % self.hosts),
                           extra=extra).start()
        self.addCleanup(host.stop)
        before = snapshot(self.served)
        done = subprocess.run([sys.executable, str(CHECK_HOST), host.url("/win/patches.txt"),
                               "--ca-file", str(self.pki / "ca.pem")] +
                              (["--public-key", self.public] if options is None else options),
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.stderr, "")
        self.assertEqual(snapshot(self.served), before, "the host's files are left as they were")
        lines = {}
        for line in done.stdout.splitlines():
            level, rest = line.split(" ", 1)
            check, text = rest.strip().split(": ", 1)
            self.assertNotIn(check, lines, "one line per check")
            lines[check] = (level, text)
        return done.returncode, lines, host.requests()

    def assert_levels(self, lines, expected):
        """Every check ok but those named in `expected` (check -> level)."""
        self.assertEqual(list(lines), ALL_CHECKS)
        self.assertEqual({c: lines[c][0] for c in lines},
                         {c: expected.get(c, "ok") for c in ALL_CHECKS}, lines)

    def test_host_as_configured_for_the_tests(self):
        code, lines, asked = self.check()
        self.assertEqual(code, 0)
        self.assert_levels(lines, {})
        self.assertEqual(lines["newest version"][1].split(" ")[0], "1005")
        size = (self.out / "1005.zip").stat().st_size
        self.assertRegex(lines["single range"][1], r"^206 with Content-Range bytes \d+-\d+/%d$"
                         % size)
        self.assertEqual([(r["path"], r["status"]) for r in asked], [
            ("/win/patches.txt", 200), ("/win/1005.zip.files", 200),
            ("/win/1005.zip.files.sig", 200), ("/win/1005.zip.sig", 200), ("/win/1005.zip", 200),
            ("/win/1005.zip", 206), ("/win/1005.zip", 206), ("/win/1005.zip", 200)])
        self.assertEqual(asked[4]["sent"], size, "the whole GET")
        self.assertTrue(asked[5]["range"].startswith("bytes="))
        self.assertEqual(asked[6]["if_range"], lines["validator"][1].split(" ", 2)[2])
        self.assertEqual(asked[7]["if_range"], '"varnholt-check-host-other"')

    def test_no_ranges(self):
        code, lines, asked = self.check("max_ranges 0;")
        self.assertEqual(code, 1)
        self.assertEqual(list(lines), ALL_CHECKS[:8] + ["multi-range"])
        self.assertEqual(lines["single range"][0], "fail")
        self.assertRegex(lines["single range"][1],
                         r"^Range: bytes=\d+-\d+ answered 200, not 206: launchers then fetch the "
                         r"whole archive at every update")
        self.assertTrue(all(lines[c][0] == "ok" for c in lines if c != "single range"), lines)
        self.assertEqual([r["status"] for r in asked if r["range"]], [200])

    def test_no_validator(self):
        code, lines, asked = self.check("etag off;")
        self.assertEqual(code, 0)
        self.assert_levels(lines, {"validator": "warn", "If-Range": "warn"})
        self.assertTrue(lines["validator"][1].startswith("no ETag: launchers cannot tell"))
        self.assertEqual([r["if_range"] for r in asked], [""] * len(asked))

    def test_stale_archive_beside_a_fresh_list(self):
        # An archive of other bytes under the name the list describes, as a cache that kept an
        # old copy serves it.
        stale = self.root / "stale"
        other = self.root / "other-client"
        shutil.copytree(self.clients / "1005", other)
        (other / "main-1.js").write_bytes(b"let a = 3;\n")
        subprocess.run([sys.executable, str(PUBLISH), str(other), "--version", "1005", "--out",
                        str(stale)], check=True, capture_output=True)
        shutil.copy(stale / "1005.zip", self.out / "1005.zip")
        code, lines, _ = self.check()
        self.assertEqual(code, 1)
        self.assert_levels(lines, {"archive": "fail", "archive signature": "fail"})
        self.assertRegex(lines["archive"][1], r"^\d+ bytes with SHA-256 [0-9a-f]{64}, but the "
                         r"file list says \d+ bytes with [0-9a-f]{64}: the host or a cache serves "
                         r"another archive than the list")

    def test_keys_and_no_download(self):
        code, lines, asked = self.check(options=["--public-key", self.other_public])
        self.assertEqual(code, 1)
        self.assert_levels(lines, {"archive signature": "fail", "file list signature": "fail"})
        code, lines, asked = self.check(options=["--no-download"])
        self.assertEqual(code, 0)
        self.assert_levels(lines, {"archive": "warn"})
        self.assertNotIn(200, [r["status"] for r in asked if r["path"] == "/win/1005.zip"
                               and not r["range"]])


class NoHost(unittest.TestCase):
    def test_a_list_not_over_https_or_out_of_reach(self):
        cases = [
            ("http://localhost:9/win/patches.txt",
             "fail patch list: http://localhost:9/win/patches.txt is not an https:// URL: "
             "launchers fetch patch lists over HTTPS only"),
            ("https://localhost:9/win/patches.txt",
             "fail patch list: https://localhost:9/win/patches.txt cannot be fetched over HTTPS"),
        ]
        for url, line in cases:
            with self.subTest(url):
                done = subprocess.run([sys.executable, str(CHECK_HOST), url], capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(len(done.stdout.splitlines()), 1, done.stdout)
                self.assertTrue(done.stdout.startswith(line), done.stdout)


def main():
    os.environ["VARNHOLT_PUBLISH_CHECK"] = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
