"""The full-archive update in update_tool.exe under Wine against the harness's HTTPS server, for
the archives and disks that must not become an installed client: entry names that clash on
Windows, a client that the next start's sync would judge incomplete, and a data folder on a file
system too small for the update (a size-limited tmpfs mounted for the test, so run as root).
Each case checks the log line, the records the splash got, the requests the server saw, and that
the installed client is whole with nothing left beside it.

Usage: full_update_test.py <update_tool.exe>"""
import io
import os
import shutil
import subprocess
import sys
import unittest
import warnings
import zipfile
from pathlib import Path

from update_fixture import (EM_DASH, PatchServer, Route, assert_on_trial, client_files,
                            fresh_root, install, manifest, names, run_tool, tree, winharness,
                            zip_bytes)

TOOL = None
TITLE = "Updating Client %s Patch 1005" % EM_DASH
APPLYING = (TITLE, "Applying update...", "Replacing old client files", 99, False)
FAILED = (TITLE, "Update failed %s starting v1003" % EM_DASH,
          "Could not download update. Launching existing version.", 0, True)
MARGIN = 8 << 20


def raw_zip(entries):
    """A deflated archive of (name, bytes) in the order given, names kept byte for byte."""
    buffer = io.BytesIO()
    with warnings.catch_warnings(), zipfile.ZipFile(buffer, "w") as archive:
        warnings.simplefilter("ignore")  # a name twice is the point
        for name, data in entries:
            info = zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0))
            info.filename = name
            archive.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED)
    return buffer.getvalue()


class Update(unittest.TestCase):
    """One installed client (1003) below `data`, a server offering 1005.zip, the log beside."""

    def prepare(self, base):
        self.data = base / "data"
        self.dist = self.data / "dist"
        self.log_dir = base / "log"
        self.log_dir.mkdir(exist_ok=True)
        self.served = base / "served"
        (self.served / "win").mkdir(parents=True, exist_ok=True)
        (self.served / "win" / "patches.txt").write_text("1005.zip\n")

    def serve(self, archive, **route):
        self.server = PatchServer(self.served, routes={"/win/1005.zip": Route(body=archive,
                                                                              **route)}).start()
        self.addCleanup(self.server.stop)
        self.old_files = client_files(1003, server_json=manifest(self.server.url(
            "/win/patches.txt")))
        shutil.rmtree(self.data, ignore_errors=True)
        install(self.dist, self.old_files)

    def run_update(self):
        log = self.log_dir / "launcher.log"
        if log.exists():
            log.unlink()
        run = run_tool(TOOL, self.data, log=log)
        messages = winharness.log_messages(self.log_dir)
        # This server publishes no file lists, so every update takes the whole archive and says so
        # first.
        self.assertEqual(messages[:1], ["patch_worker: full name=1005.zip reason=no-list"])
        return run, messages[1:]

    def assert_unchanged(self):
        self.assertEqual(tree(self.dist), self.old_files)
        self.assertEqual(names(self.data), ["dist"])


class ArchiveRules(Update):
    def setUp(self):
        self.prepare(fresh_root("full-" + self.id().split(".")[-1]))

    def test_names_that_clash_install_nothing(self):
        good = sorted(client_files(1005).items())
        cases = [
            ("a second version.txt", good + [("version.txt", b"1003\n")]),
            ("./version.txt", good + [("./version.txt", b"1003\n")]),
            ("\\version.txt", good + [("\\version.txt", b"1003\n")]),
            ("VERSION.TXT", good + [("VERSION.TXT", b"1003\n")]),
            ("a script in two cases", good + [("VARNHOLT-CLIENT-3F9A2C1B.JS", b"other")]),
            ("a file where a folder goes", good + [("assets", b"x"), ("Assets/a.png", b"y")]),
        ]
        for what, entries in cases:
            with self.subTest(what):
                self.serve(raw_zip(entries))
                run, log = self.run_update()
                self.assertEqual(run.result, "noop")
                self.assertNotIn(APPLYING, run.records)
                self.assertNotIn(FAILED, run.records)
                self.assertEqual(log, ["patch_worker: refused name=1005.zip reason=clash"])
                self.assertEqual(len(self.server.asked("/win/1005.zip")), 1)
                self.assert_unchanged()
                self.server.stop()

    def test_a_client_the_next_start_would_replace_is_not_swapped_in(self):
        # As real web apps ship: the module and the main script below folders of their own. The
        # sync of the next start would judge it incomplete and put the embedded client back.
        nested = {}
        for name, data in client_files(1005).items():
            if name.endswith(".wasm"):
                name = "pkg/" + name
            elif name.startswith("varnholt-client"):
                name = "js/" + name
            nested[name] = data
        for attempt in (1, 2):
            with self.subTest(attempt=attempt):
                if attempt == 1:
                    self.serve(zip_bytes(nested))
                run, log = self.run_update()
                self.assertEqual(run.result, "noop")
                self.assertNotIn(APPLYING, run.records)
                self.assertNotIn(FAILED, run.records)
                self.assertEqual(log, ["patch_worker: staged client incomplete name=1005.zip"])
                self.assertEqual(len(self.server.asked("/win/1005.zip")), attempt)
                self.assert_unchanged()


@unittest.skipUnless(os.geteuid() == 0, "mounting a small file system needs root")
class DiskRoom(Update):
    """The data folder on a 16 MiB tmpfs: what Wine reports for it is that file system's own
    free space."""

    SIZE = 16 << 20

    @classmethod
    def setUpClass(cls):
        cls.base = fresh_root("full-disk-room")
        cls.mount = cls.base / "small"
        cls.mount.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % cls.SIZE, "tmpfs",
                        str(cls.mount)], check=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["umount", str(cls.mount)], check=False)

    def setUp(self):
        self.prepare(self.base)
        self.data = self.mount / "data"
        self.dist = self.data / "dist"

    def free_bytes(self):
        stat = os.statvfs(self.mount)
        return stat.f_bavail * stat.f_frsize

    def installed_bytes(self):
        return sum(len(v) for v in self.old_files.values())

    def test_an_archive_that_does_not_fit_is_refused_before_its_body(self):
        # 6 MiB that deflate cannot shrink: the archive and a staged client as large, with the
        # margin, are more than the 16 MiB the file system has.
        files = client_files(1005, big_asset=6 << 20)
        archive = zip_bytes(files)
        # The body waits after the headers: a client that hangs up first is sent none of it.
        self.serve(archive, body_after=3.0)
        run, log = self.run_update()
        free = self.free_bytes()
        need = len(archive) + max(len(archive), self.installed_bytes()) + MARGIN
        self.assertEqual(log, ["patch_worker: disk full name=1005.zip need=%d free=%d"
                               % (need, free)])
        self.assertEqual(run.result, "noop")
        self.assertEqual(run.records[-1], FAILED)
        self.assertGreaterEqual(run.tail_ms, 1080)
        asked = self.server.asked("/win/1005.zip")
        self.assertEqual(len(asked), 1)
        self.assertEqual(self.server.sent("/win/1005.zip", timeout=10), 0)
        self.assertEqual(asked[0].get("sent"), 0)
        self.assert_unchanged()

    def test_an_archive_whose_client_does_not_fit_is_refused_before_extraction(self):
        # 40 MiB of zeros deflate to a few KiB: the download fits, its client does not, which
        # only the archive's own directory tells.
        files = client_files(1005)
        files["assets/zeros.dat"] = bytes(40 << 20)
        archive = zip_bytes(files)
        self.serve(archive)
        run, log = self.run_update()
        free = self.free_bytes()
        need = sum(len(v) for v in files.values()) + MARGIN
        self.assertEqual(len(log), 1)
        self.assertRegex(log[0], r"^patch_worker: disk full name=1005\.zip need=%d free=\d+$"
                         % need)
        reported = int(log[0].rsplit("=", 1)[1])
        # Reported while the downloaded archive still took its room.
        self.assertLess(reported, free)
        self.assertGreaterEqual(reported, free - len(archive) - (64 << 10))
        self.assertEqual(run.result, "noop")
        self.assertEqual(run.records[-1], FAILED)
        self.assertEqual(len(self.server.asked("/win/1005.zip")), 1)
        self.assert_unchanged()

    def test_an_update_that_fits_is_applied(self):
        files = client_files(1005, server_json="{}", extra_files=5)
        self.serve(zip_bytes(files))
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertEqual(log, ["patch_worker: probation version=1005 previous=1003 failed_starts=0"])
        assert_on_trial(self, self.data, self.old_files, 1005, 1003)
        self.assertEqual((self.dist / "version.txt").read_bytes(), b"1005\n")


if __name__ == "__main__":
    TOOL = Path(sys.argv.pop(1))
    unittest.main(verbosity=2)
