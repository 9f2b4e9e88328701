"""The rollout file in run_auto_patch (update_tool.exe built with a signing key, under Wine)
against the harness's HTTPS server: what each fault in the file or its signature comes to, the
serial kept in the data folder, and the install id. Each case checks the log, the result, what
the server was asked for and what is left on disk.

Usage: rollout_update_test.py <update_tool_signed.exe> <its key.pem>"""
import re
import subprocess
import sys
import unittest
from pathlib import Path

from update_fixture import (PatchServer, Route, client_files, fresh_root, install, manifest,
                            names, run_tool, tree, winharness, zip_bytes)

TOOL = None
KEY = None
SIGN = Path(__file__).resolve().parents[2] / "tools" / "sign_patch.py"
LISTS = ["/win/patches.txt", "/win/rollout.txt"]
SIGNED = LISTS + ["/win/rollout.txt.sig"]


def signature(key, path):
    subprocess.run([sys.executable, str(SIGN), "sign", str(key), str(path), "--out",
                    str(path) + ".sig"], check=True, capture_output=True)
    return Path(str(path) + ".sig").read_bytes()


class RolloutUpdate(unittest.TestCase):
    def setUp(self):
        self.root = fresh_root(self.id().split(".")[-1])
        self.data = self.root / "data"
        self.dist = self.data / "dist"
        self.served = self.root / "served"
        (self.served / "win").mkdir(parents=True)
        self.server = PatchServer(self.served).start()
        self.addCleanup(self.server.stop)
        url = self.server.url("/win/patches.txt")
        self.clients = {}
        for version in (1005, 1006):
            files = client_files(version, server_json=manifest(url))
            archive = self.served / "win" / ("%d.zip" % version)
            archive.write_bytes(zip_bytes(files))
            signature(KEY, archive)
            self.clients[version] = files
        (self.served / "win" / "patches.txt").write_text("1005.zip\n1006.zip\n")
        self.installed = client_files(1004, server_json=manifest(url))
        install(self.dist, self.installed)

    def rollout(self, text, sign=True):
        path = self.served / "win" / "rollout.txt"
        path.write_bytes(text.encode() if isinstance(text, str) else text)
        if sign:
            signature(KEY, path)

    def run_update(self):
        self.server.requests.clear()
        run = run_tool(TOOL, self.data, log=True, timeout=120)
        log = winharness.log_messages(self.data)
        (self.data / "launcher.log").unlink(missing_ok=True)
        return run, log

    def paths(self):
        return [r["path"] for r in self.server.requests]

    def serial(self):
        path = self.data / "rollout_serial.txt"
        return path.read_text() if path.exists() else None

    def assert_kept(self, run, log, reason, asked, serial=None, extra=()):
        self.assertEqual(run.result, "noop", reason)
        self.assertEqual(log, ["patch_worker: rollout ignored reason=" + reason])
        self.assertEqual(self.paths(), asked, reason)
        self.assertEqual(tree(self.dist), self.installed, reason)
        self.assertEqual(names(self.data), sorted(["dist", *extra] +
                                                  (["rollout_serial.txt"] if serial else [])))
        self.assertEqual(self.serial(), serial, reason)
        # Nothing was decided, so not even an install id was needed.
        self.assertFalse((self.data / "install_id.txt").exists(), reason)

    def test_files_ignored_as_a_whole(self):
        # Each file would recall 1006 and so install 1005; ignored, the installed 1004 stays.
        good = "varnholt-rollout 1\nserial 5\nrecall 1006\n"
        other = self.root / "other.txt"
        other.write_text(good + "recall 1005\n")
        cases = [
            ("signature-missing", lambda: (self.rollout(good, sign=False),
                                           (self.served / "win" / "rollout.txt.sig").unlink(
                                               missing_ok=True)),
             SIGNED + ["/win/rollout.txt.sig"]),  # the archives' rule: two tries
            ("signature-malformed", lambda: (self.rollout(good, sign=False),
                                             (self.served / "win" / "rollout.txt.sig")
                                             .write_text("not base64\n")), SIGNED),
            # A valid signature of other bytes.
            ("signature-wrong", lambda: (self.rollout(good, sign=False),
                                         (self.served / "win" / "rollout.txt.sig")
                                         .write_bytes(signature(KEY, other))), SIGNED),
            ("malformed", lambda: self.rollout("varnholt-rollout 1\nserial 5\nrecall 1006 1005\n"),
             SIGNED),
            ("malformed", lambda: self.rollout("varnholt-rollout 2\nserial 5\nrecall 1006\n"),
             SIGNED),
            # One byte past 64 KiB: not read further, its signature never asked for.
            ("too-large", lambda: self.rollout(good + "\n" * (64 * 1024 - len(good) + 1)), LISTS),
        ]
        for reason, arrange, asked in cases:
            with self.subTest(reason=reason):
                arrange()
                run, log = self.run_update()
                self.assert_kept(run, log, reason, asked)

    def test_serials(self):
        # Exactly 64 KiB, and an equal serial: taken; 1006 is recalled, so 1005 goes in.
        text = "varnholt-rollout 1\nserial 5\nrecall 1006\n"
        self.rollout(text + "\n" * (64 * 1024 - len(text)))
        (self.data / "rollout_serial.txt").parent.mkdir(parents=True, exist_ok=True)
        (self.data / "rollout_serial.txt").write_text("5\n")
        run, log = self.run_update()
        self.assertEqual(run.result, "updated", log)
        self.assertEqual(tree(self.dist), self.clients[1005])
        self.assertEqual(self.paths()[:3], SIGNED)
        self.assertNotIn("/win/1006.zip", self.paths())
        self.assertEqual(self.serial(), "5\n")
        # The file and its signature are asked for past every cache, as the patch list is.
        for request in self.server.requests[:3]:
            self.assertRegex(request["query"], r"^_t=\d+$")
            for header in ("Cache-Control", "Pragma"):
                self.assertEqual(request["headers"].get(header), "no-cache", request["target"])
        self.assertEqual(len({r["query"] for r in self.server.requests[:3]}), 1)

        # An older serial: ignored; a later one counts and is kept.
        self.rollout("varnholt-rollout 1\nserial 4\n")
        run, log = self.run_update()
        self.assertEqual([m for m in log if "rollout" in m],
                         ["patch_worker: rollout ignored reason=serial-older"])
        self.assertEqual((run.result, self.paths(), self.serial()), ("noop", SIGNED, "5\n"))
        self.assertEqual(tree(self.dist), self.clients[1005])
        self.rollout("varnholt-rollout 1\nserial 9\nrecall 1006\n")
        run, _ = self.run_update()
        self.assertEqual((run.result, self.serial()), ("noop", "9\n"))

    def test_a_rollout_file_that_does_not_come(self):
        # The list came, the file beside it does not (a 500, a cut answer): nothing is decided,
        # so a recall in it cannot be missed, and what an earlier start staged stays.
        self.rollout("varnholt-rollout 1\nserial 5\nrecall 1006\n")
        staged = {"delta.record": b"staged by an earlier start\n"}
        install(self.data / "dist_delta", staged)
        for route in (Route(status=500), Route(body=b"varnholt-rollout 1\n", close_after=5)):
            with self.subTest(route=route):
                self.server.routes["/win/rollout.txt"] = route
                run, log = self.run_update()
                self.assert_kept(run, log, "unreachable", LISTS, extra=["dist_delta"])
                self.assertEqual(tree(self.data / "dist_delta"), staged)
        # A 404 is no file: the newest version goes in.
        self.server.routes["/win/rollout.txt"] = Route(status=404)
        run, log = self.run_update()
        self.assertEqual(run.result, "updated", log)
        self.assertEqual(tree(self.dist), self.clients[1006])
        self.assertEqual(self.paths()[:2], LISTS)
        self.assertNotIn("/win/rollout.txt.sig", self.paths())
        self.assertIsNone(self.serial())

    def test_a_damaged_serial_record_counts_as_none(self):
        self.data.mkdir(parents=True, exist_ok=True)
        (self.data / "rollout_serial.txt").write_text("five\n")
        self.rollout("varnholt-rollout 1\nserial 2\nrecall 1006\n")
        run, _ = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertEqual(tree(self.dist), self.clients[1005])
        self.assertEqual(self.serial(), "2\n")

    def test_no_file_and_the_install_id(self):
        # No rollout file on the host: the newest version, and a new id kept for good.
        run, log = self.run_update()
        self.assertEqual(run.result, "updated", log)
        self.assertEqual(self.paths()[:2], LISTS)
        self.assertNotIn("/win/rollout.txt.sig", self.paths())
        self.assertEqual(tree(self.dist), self.clients[1006])
        self.assertIsNone(self.serial())
        made = (self.data / "install_id.txt").read_text()
        self.assertRegex(made, r"^[0-9a-f]{32}\n$")
        run, _ = self.run_update()
        self.assertEqual((self.data / "install_id.txt").read_text(), made)
        # Another data folder gets another id; a damaged one is replaced.
        other = self.root / "other-data"
        install(other / "dist", self.installed)
        self.server.requests.clear()
        run_tool(TOOL, other, timeout=120)
        self.assertNotEqual((other / "install_id.txt").read_text(), made)
        (self.data / "install_id.txt").write_text("0123\n")
        run, _ = self.run_update()
        replaced = (self.data / "install_id.txt").read_text()
        self.assertRegex(replaced, r"^[0-9a-f]{32}\n$")
        self.assertNotEqual(replaced, made)
        self.assertFalse(re.search(r"\.tmp$", " ".join(p.name for p in self.data.iterdir())))


if __name__ == "__main__":
    TOOL, KEY = Path(sys.argv[1]), Path(sys.argv[2])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
