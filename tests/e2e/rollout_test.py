"""Releasing in steps and recalling, through the real launcher under Wine and Xvfb with the
browser-backed stand-in runtime (headless Chromium judges each trial start), against Debian's
nginx as the static host. Patches and rollout files are made with tools/publish_patch.py and
tools/rollout.py and signed with the launcher's key; each case checks the launcher's log, what
nginx was asked for and sent (its access log) and what is left in the data folders.

Data folders with ids the test chooses (buckets for 1006: 1 and 99) take turns in the prefix's
data folder:
- a 50 % share of 1006: the one inside installs 1006, the other the version before, 1005;
- widened to 100 %: both on 1006;
- 1006 recalled: both back on 1005, fetched differentially from their 1006 files (only the
  entries 1005 has otherwise are asked for), on trial and committed;
- a third data folder whose 1006 is still on trial when it is recalled: its 1005 swapped back
  from dist_prev without a download;
- a rollout file with a bad signature, then one with an older serial: ignored, the installed
  version kept, the highest serial kept, nothing fetched but the lists.

Usage: rollout_test.py --exe EXE --port N --standin DIR --tools DIR --sidecar SCRIPT --signing DIR
Exits with 77 (reported as skipped) only when Chromium is not installed."""
import argparse
import os
import shutil
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

import road_fixture as rf
from road_fixture import MAIN_CLASS, Launch, wh
from sidecar_process import Sidecar

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
from nginx_server import NginxServer  # noqa: E402

ARGS = None
CHROMIUM = os.environ.get("CHROMIUM_PATH", "/usr/bin/chromium")
READY = "js: dom-state phase=login btnDisabled=false"
PUBLISH = rf.SOURCE / "tools" / "publish_patch.py"
ROLLOUT = rf.SOURCE / "tools" / "rollout.py"
INSIDE = "04040404040404040404040404040404"   # bucket 1 for 1006
OUTSIDE = "09090909090909090909090909090909"  # bucket 99 for 1006
KIB = 1024


def patch_url():
    return "https://localhost:%d/win/patches.txt" % ARGS.port


def list_entries(listing):
    """name -> (sha256, size, span offset, span length) of a published file list."""
    out = {}
    for line in listing.decode().splitlines()[3:]:
        _, sha, size, offset, length, name = line.split(" ", 5)
        out[name] = (sha, int(size), int(offset), int(length))
    return out


class Rollout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = wh.artifacts_dir() / "work"
        shutil.rmtree(cls.base, ignore_errors=True)
        cls.win = cls.base / "served" / "win"
        cls.win.mkdir(parents=True)
        cls.key = ARGS.signing / "key1.pem"
        host = "localhost:%d" % ARGS.port
        # Both versions carry a large asset that stays the same, so that a differential fetch
        # shows in what nginx sends; 1006 adds notes and changes the client's styles.
        common = {"assets/pack.bin": rf.incompressible(600 * KIB, 7)}
        styles = (rf.SOURCE / "democlient" / "varnholt.css").read_bytes()
        cls.clients = {}
        for version, extra in ((1005, {}),
                               (1006, {"assets/notes.txt": b"what 1006 brings\n",
                                       "varnholt.css": styles + b"\n.p1006 { color: #abc; }\n"})):
            archive = rf.pack_client(cls.base / "packed" / ("%d.zip" % version), version,
                                     patch_url(), host, "Varnholt", {**common, **extra})
            folder = cls.base / ("client%d" % version)
            with zipfile.ZipFile(archive) as z:
                z.extractall(folder)
            subprocess.run([sys.executable, str(PUBLISH), str(folder), "--version", str(version),
                            "--out", str(cls.win), "--key", str(cls.key)], check=True,
                           capture_output=True)
            cls.clients[version] = rf.tree(folder)
        cls.lists = {v: list_entries((cls.win / ("%d.zip.files" % v)).read_bytes())
                     for v in (1005, 1006)}
        cls.sidecar = Sidecar("rollout", ARGS.sidecar)
        rf.make_prefix(ARGS.tools)

    @classmethod
    def tearDownClass(cls):
        cls.sidecar.stop()
        rf.stop_prefix()

    def setUp(self):
        self.data = wh.data_root()
        shutil.rmtree(self.data, ignore_errors=True)
        self.folders = {}
        for name, install_id in (("inside", INSIDE), ("outside", OUTSIDE), ("trial", OUTSIDE)):
            folder = self.base / "data" / name
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir(parents=True)
            (folder / "install_id.txt").write_text(install_id + "\n")
            self.folders[name] = folder
        for stale in ("rollout.txt", "rollout.txt.sig"):
            (self.win / stale).unlink(missing_ok=True)
        self.host = NginxServer(wh.harness_dir() / "pki", self.base / "served",
                                work=self.base / "nginx", port=ARGS.port).start()
        self.addCleanup(self.host.stop)
        self.runs = 0

    def rollout(self, *args):
        done = subprocess.run([sys.executable, str(ROLLOUT), str(self.win), "--key",
                               str(self.key), *args], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)

    def start(self, who, what, judged=True, trial=True):
        """One start with `who`'s data folder in place: to its login screen, and to the commit
        when it logs a trial and `trial` is set, and closed (when not `judged`, without a browser
        behind the page, closed as soon as the window shows, so that a trial gets no verdict).
        Returns the start's log and the requests nginx saw."""
        shutil.move(str(self.folders[who]), str(self.data))
        try:
            self.host.clear_log()
            self.runs += 1
            run = Launch(ARGS.exe, ARGS.standin, ARGS.tools,
                         "%s-%d-%s-%s" % (self._testMethodName, self.runs, who, what))
            if judged:
                run.env["VARNHOLT_STANDIN_BROWSER"] = "127.0.0.1:%d" % self.sidecar.port
            self.addCleanup(run.kill)
            run.start()
            run.wait_log("patch_worker: auto_patch=", 120)
            run.wait_main_shown(120)
            if judged:
                run.wait_log(READY, 90)
                if trial and any(m.startswith("patch_worker: probation ") for m in run.log()):
                    run.wait_log("patch_worker: committed version=", 30)
            self.assertTrue(run.close(MAIN_CLASS))
            self.assertEqual(run.wait(60), 0)
            log = [m for m in run.log() if m.startswith("patch_worker: ")]
            return log, self.host.requests()
        finally:
            shutil.move(str(self.data), str(self.folders[who]))

    def installed(self, who):
        return int((self.folders[who] / "dist" / "version.txt").read_text())

    def assert_left(self, who, version, extra=()):
        """Only the client of `version` (its files as published, the launcher's stamp aside) and
        the launcher's own records are left."""
        folder = self.folders[who]
        self.assertEqual(self.installed(who), version, who)
        dist = rf.tree(folder / "dist")
        for name, data in self.clients[version].items():
            self.assertEqual(dist.get(name), data, (who, name))
        # installed.record (the differential update's record of the installed files) comes and
        # goes with the updates; it is that feature's to check.
        self.assertEqual(sorted(p.name for p in folder.iterdir() if p.name != "installed.record"),
                         sorted(["dist", "install_id.txt", "launcher.log", "rollout_serial.txt",
                                 "window.ini", *extra]), who)

    def paths(self, requests):
        return [r["path"] for r in requests]

    def test_shares_widening_recall_and_files_ignored(self):
        # Day one: half the players.
        self.rollout("--version", "1006", "--percent", "50")
        log, asked = self.start("inside", "share")
        self.assertIn("patch_worker: probation version=1006 previous=1003 failed_starts=0", log)
        self.assertEqual(self.paths(asked)[:3], ["/win/patches.txt", "/win/rollout.txt",
                                                 "/win/rollout.txt.sig"])
        self.assertTrue(all(r["query"].startswith("_t=") for r in asked[:3]), asked[:3])
        self.assertEqual(self.installed("inside"), 1006)
        log, asked = self.start("outside", "share")
        self.assertIn("patch_worker: probation version=1005 previous=1003 failed_starts=0", log)
        self.assertNotIn("/win/1006.zip", self.paths(asked))
        self.assertNotIn("/win/1006.zip.files", self.paths(asked))
        self.assertEqual(self.installed("outside"), 1005)
        for who in ("inside", "outside"):
            self.assertEqual((self.folders[who] / "install_id.txt").read_text(),
                             (INSIDE if who == "inside" else OUTSIDE) + "\n")
            self.assertEqual((self.folders[who] / "rollout_serial.txt").read_text(), "1\n")

        log, asked = self.start("trial", "share")
        self.assertEqual(self.installed("trial"), 1005)

        # Day two: everyone.
        self.rollout("--version", "1006", "--percent", "100")
        # This install's 1006 gets no verdict in its first start: still on trial, 1005 kept.
        log, asked = self.start("trial", "widened", judged=False)
        self.assertIn("patch_worker: probation version=1006 previous=1005 failed_starts=0", log)
        self.assertNotIn("patch_worker: committed version=1006", log)
        log, asked = self.start("outside", "widened")
        self.assertIn("patch_worker: probation version=1006 previous=1005 failed_starts=0", log)
        self.assertEqual(self.installed("outside"), 1006)
        log, asked = self.start("inside", "widened")
        self.assertIn("patch_worker: auto_patch=noop version=1006", " ".join(log))
        self.assertEqual(self.paths(asked), ["/win/patches.txt", "/win/rollout.txt",
                                             "/win/rollout.txt.sig"])
        self.assert_left("inside", 1006)

        # 1006 recalled: back to 1005 at the cost of what 1005 has otherwise.
        self.rollout("--recall", "1006")
        changed = {name for name, entry in self.lists[1005].items()
                   if self.lists[1006].get(name, (None, None))[:2] != entry[:2]}
        self.assertEqual(changed, {"version.txt", "varnholt.css"})
        span_bytes = sum(self.lists[1005][name][3] for name in changed)
        for who in ("inside", "outside"):
            log, asked = self.start(who, "recall")
            self.assertIn("patch_worker: recalled version=1006 to=1005", log, who)
            self.assertIn("patch_worker: probation version=1005 previous=1006 failed_starts=0",
                          log, who)
            self.assertIn("patch_worker: committed version=1005", log, who)
            delta = [m for m in log if m.startswith("patch_worker: delta name=1005.zip ")]
            self.assertEqual(len(delta), 1, log)
            self.assertTrue(delta[0].startswith("patch_worker: delta name=1005.zip fetched=2/%d "
                                                % len(self.lists[1005])), delta)
            ranges = [r for r in asked if r["path"] == "/win/1005.zip"]
            self.assertTrue(ranges and all(r["status"] == 206 for r in ranges), ranges)
            # Neighbouring spans share a request; nothing else of the archive is sent.
            sent = sum(int(r["sent"]) for r in ranges)
            self.assertLessEqual(sent, span_bytes + 16 * KIB, ranges)
            self.assertLess(sent, (self.win / "1005.zip").stat().st_size // 10)
            self.assertNotIn("/win/1006.zip", self.paths(asked))
            self.assertEqual((self.folders[who] / "rollout_serial.txt").read_text(), "3\n")
            # The trial's record and 1006 in dist_prev go at the next start.
            self.assert_left(who, 1005, ["dist_prev", "probation.txt"])
            self.assertEqual(int((self.folders[who] / "dist_prev" / "version.txt").read_text()),
                             1006)

        # Recalled while still on trial: the 1005 in dist_prev is swapped back, nothing fetched.
        log, asked = self.start("trial", "recall", trial=False)
        self.assertIn("patch_worker: probation version=1006 previous=1005 failed_starts=0", log)
        self.assertIn("patch_worker: recalled version=1006 to=1005", log)
        self.assertFalse([m for m in log if m.startswith("patch_worker: committed ") or
                          m.startswith("patch_worker: delta ") or
                          m.startswith("patch_worker: full ")], log)
        self.assertEqual(self.paths(asked), ["/win/patches.txt", "/win/rollout.txt",
                                             "/win/rollout.txt.sig"])
        self.assert_left("trial", 1005)

        # A rollout file whose signature does not verify (it would take the recall back):
        # ignored, 1005 kept, its serial not taken.
        recalled = {n: (self.win / n).read_bytes() for n in ("rollout.txt", "rollout.txt.sig")}
        (self.win / "rollout.txt").write_text("varnholt-rollout 1\nserial 4\n")
        log, asked = self.start("inside", "bad-signature")
        self.assertIn("patch_worker: rollout ignored reason=signature-wrong", log)
        self.assertIn("patch_worker: auto_patch=noop version=1005", " ".join(log))
        self.assertEqual(self.paths(asked), ["/win/patches.txt", "/win/rollout.txt",
                                             "/win/rollout.txt.sig"])
        self.assertEqual((self.folders["inside"] / "rollout_serial.txt").read_text(), "3\n")
        self.assert_left("inside", 1005)

        # An older serial, validly signed (day two's file): ignored as well.
        for name, data in recalled.items():
            (self.win / name).write_bytes(data)
        shutil.copy(self.win / "rollout.txt", self.base / "recalled.txt")
        (self.win / "rollout.txt").write_text("varnholt-rollout 1\nserial 2\n"
                                              "version 1006 percent 100\n")
        subprocess.run([sys.executable, str(rf.SOURCE / "tools" / "sign_patch.py"), "sign",
                        str(self.key), str(self.win / "rollout.txt")], check=True)
        log, asked = self.start("outside", "older-serial")
        self.assertIn("patch_worker: rollout ignored reason=serial-older", log)
        self.assertIn("patch_worker: auto_patch=noop version=1005", " ".join(log))
        self.assertEqual(self.paths(asked), ["/win/patches.txt", "/win/rollout.txt",
                                             "/win/rollout.txt.sig"])
        self.assertEqual((self.folders["outside"] / "rollout_serial.txt").read_text(), "3\n")
        self.assert_left("outside", 1005)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--standin", type=Path, required=True)
    parser.add_argument("--tools", type=Path, required=True)
    parser.add_argument("--sidecar", type=Path, required=True)
    parser.add_argument("--signing", type=Path, required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.access(CHROMIUM, os.X_OK):
        print("skipped: no Chromium at " + CHROMIUM)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
