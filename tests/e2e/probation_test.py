"""A client on trial after an update, through the real launcher under Wine and Xvfb with the
browser-backed stand-in runtime: headless Chromium runs the installed client, served by the
launcher's content server, and the launcher judges each start from its login screen.

- An update whose client throws at load: two starts fail (no login screen in 60 s), the third
  swaps the previous client back in before it asks for the patch list, shows the notice, runs
  the previous client, and does not fetch the failed version again; a newer version offered later
  is installed and goes on trial, and its first start, which reaches the login screen, commits.
- A client whose login screen comes only after the diagnostic script has stopped polling: the
  launcher's own read sees it, and the start commits.
- A launcher killed during the rollback's swap and started again: a whole client, the rollback
  completed.
- A client whose login screen shows for a moment only, between two of the launcher's reads (the
  player clicks on into the world at once): the watcher the launcher left in the page remembers
  it, and the start commits.
- A start whose window is minimised for a while: the minimised time does not count, so the
  verdict on a client that never logs in comes that much later.

Usage: probation_test.py --exe EXE --port N --standin DIR --tools DIR --sidecar SCRIPT
Exits with 77 (reported as skipped) only when Chromium is not installed."""
import argparse
import os
import shutil
import sys
import threading
import time
import unittest
from pathlib import Path

import road_fixture as rf
from road_fixture import MAIN_CLASS, Launch, Route, wh
from sidecar_process import Sidecar

ARGS = None
CHROMIUM = os.environ.get("CHROMIUM_PATH", "/usr/bin/chromium")
# The failing client's main bundle: it throws before the shell ever leaves its loading phase.
BROKEN_BUNDLE = b"throw new Error('broken at load: module missing');\n"
READY = "js: dom-state phase=login btnDisabled=false"
# The player's click on the login screen's button 0.3 s after it became ready, into the world.
CLICK_ON = b"""
var clickOn = setInterval(function () {
  var shell = document.getElementById('tavrine-shell');
  var button = document.getElementById('enter-button');
  if (shell && button && shell.getAttribute('data-phase') === 'login' && !button.disabled) {
    clearInterval(clickOn);
    window.loginShownAt = Date.now();
    setTimeout(function () { button.click(); window.clickedAt = Date.now(); }, 300);
  }
}, 10);
"""


def patch_url():
    return "https://localhost:%d/win/patches.txt" % ARGS.port


record = rf.trial_record


class Probation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = wh.artifacts_dir() / "work"
        shutil.rmtree(cls.base, ignore_errors=True)
        (cls.base / "served" / "win").mkdir(parents=True)
        host = "localhost:%d" % ARGS.port
        archives = cls.base / "archives"
        archives.mkdir()
        cls.broken = rf.pack_client(archives / "1004.zip", 1004, patch_url(), host, "Varnholt",
                                    {"varnholt-client-3f9a2c1b.js": BROKEN_BUNDLE})
        cls.fixed = rf.pack_client(archives / "1005.zip", 1005, patch_url(), host, "Varnholt")
        # A client whose login screen comes after the diagnostic script's 15 s: only the
        # launcher's own reads can see it.
        bundle = (rf.SOURCE / "democlient" / "varnholt-client-3f9a2c1b.js").read_bytes()
        slow = (archives / "slow")
        slow.mkdir()
        cls.slow = rf.pack_client(slow / "1004.zip", 1004, patch_url(), host, "Varnholt",
                                  {"varnholt-client-3f9a2c1b.js":
                                   b"setTimeout(function () {\n" + bundle + b"\n}, 18000);\n"})
        # A client whose login screen comes at about 21 s, between two of the launcher's reads,
        # and is gone 0.3 s later: the player clicks on into the world.
        momentary = archives / "momentary"
        momentary.mkdir()
        cls.momentary = rf.pack_client(
            momentary / "1004.zip", 1004, patch_url(), host, "Varnholt",
            {"varnholt-client-3f9a2c1b.js":
             b"setTimeout(function () {\n" + bundle + b"\n}, 20500);\n" + CLICK_ON})
        cls.sidecar = Sidecar("probation", ARGS.sidecar)
        rf.make_prefix(ARGS.tools)

    @classmethod
    def tearDownClass(cls):
        cls.sidecar.stop()
        rf.stop_prefix()

    def setUp(self):
        self.data = wh.data_root()
        shutil.rmtree(self.data, ignore_errors=True)
        self.server = None
        self.runs = 0

    def tearDown(self):
        if self.server is not None:
            self.server.stop()

    def serve(self, listing, archives):
        if self.server is not None:
            self.server.stop()
        (self.base / "served" / "win" / "patches.txt").write_text(listing)
        table = {"/win/%s" % a.name: Route(body=a.read_bytes()) for a in archives}
        self.server = rf.start_patch_server(self.base / "served", table, ARGS.port)

    def asked(self, path):
        return [r for r in self.server.requests if r["path"] == path]

    def launch(self, what):
        self.runs += 1
        run = Launch(ARGS.exe, ARGS.standin, ARGS.tools, "%s-%d-%s" % (self._testMethodName,
                                                                       self.runs, what))
        run.env["VARNHOLT_STANDIN_BROWSER"] = "127.0.0.1:%d" % self.sidecar.port
        self.addCleanup(run.kill)
        return run.start()

    def close(self, run):
        self.assertTrue(run.close(MAIN_CLASS))
        self.assertEqual(run.wait(60), 0)

    def record(self):
        return (self.data / "probation.txt").read_bytes()

    def failing_start(self, failed_before):
        """A start of the broken client on trial: its page throws, 60 s pass without a login
        screen, and the record counts one more failed start."""
        run = self.launch("failing")
        run.wait_log("patch_worker: probation version=1004 previous=1003 failed_starts=%d"
                     % failed_before, 120)
        run.wait_main_shown(120)
        run.wait_log("js: window-error msg=Uncaught Error: broken at load", 60)
        # The verdict is written at the 60 s; the start stays open until then.
        self.assertEqual(self.record(), record(1004, 1003, failed_before, 1))
        wh.wait_for(lambda: self.record() == record(1004, 1003, failed_before + 1, 0), 90,
                    interval=0.5, what="the failed start in the record")
        self.assertEqual([m for m in run.log() if m.startswith(READY)], [])
        self.assertIn("patch_worker: trial start failed version=1004 reason=no-login", run.log())
        self.assertEqual((self.data / "dist" / "version.txt").read_bytes(), b"1004\n")
        self.assertTrue((self.data / "dist_prev" / "index.html").is_file())
        self.close(run)
        # Settled once: the close adds no line.
        self.assertEqual([m for m in run.log() if "trial start" in m],
                         ["patch_worker: trial start failed version=1004 reason=no-login"])

    def test_broken_update_rolls_back_and_a_newer_one_commits(self):
        self.serve("1004.zip\n", [self.broken, self.fixed])
        self.failing_start(0)
        self.failing_start(1)

        # The third start goes back before it asks for the patch list, and says so on the splash.
        run = self.launch("rollback")
        run.wait_log("patch_worker: rolled back version=1004 to=1003", 120)
        wh.screenshot("rollback-notice")
        run.wait_log("patch_worker: held version=1004", 60)
        run.wait_main_shown(120)
        run.wait_log(READY, 90)
        log = run.log()
        rolled = log.index("patch_worker: rolled back version=1004 to=1003")
        self.assertLess(rolled, log.index("patch_worker: held version=1004"))
        self.assertIn("patch_worker: auto_patch=noop version=1003 host=localhost:%d realm=Varnholt"
                      % ARGS.port, log)
        self.assertFalse([m for m in log if m.startswith("patch_worker: probation ")])
        self.close(run)
        self.assertEqual((self.data / "dist" / "version.txt").read_bytes(), b"1003\n")
        self.assertEqual((self.data / "held_versions.txt").read_bytes(), b"1004\n")
        for gone in ("dist_prev", "dist_old", "probation.txt", "dist_staging",
                     "patch_download.zip"):
            self.assertFalse((self.data / gone).exists(), gone)
        # The failed version was fetched once, by the update.
        self.assertEqual(len(self.asked("/win/1004.zip")), 1)

        # A newer version offered later is installed and goes on trial; it reaches its login
        # screen at its first start, which commits.
        self.serve("1004.zip\n1005.zip\n", [self.broken, self.fixed])
        run = self.launch("newer")
        run.wait_log("patch_worker: probation version=1005 previous=1003 failed_starts=0", 120)
        run.wait_main_shown(120)
        run.wait_log(READY, 90)
        run.wait_log("patch_worker: committed version=1005", 30)
        self.assertEqual(self.record(), record(1005, 1003, 0, 0, committed=1))
        self.close(run)

        # The next start deletes what the commit left.
        run = self.launch("after-commit")
        run.wait_main_shown(120)
        run.wait_log(READY, 90)
        self.assertFalse([m for m in run.log() if m.startswith("patch_worker: probation ")])
        self.close(run)
        self.assertEqual((self.data / "dist" / "version.txt").read_bytes(), b"1005\n")
        self.assertFalse((self.data / "dist_prev").exists())
        self.assertFalse((self.data / "probation.txt").exists())
        self.assertEqual(len(self.asked("/win/1005.zip")), 1)

    def test_login_seen_only_by_the_launchers_own_read(self):
        self.serve("1004.zip\n", [self.slow])
        run = self.launch("slow")
        run.wait_log("patch_worker: probation version=1004 previous=1003 failed_starts=0", 120)
        run.wait_main_shown(120)
        run.wait_log("patch_worker: committed version=1004", 75)
        log = run.log()
        # The script stopped polling before the login screen came.
        self.assertEqual([m for m in log if m.startswith(READY)], [])
        self.assertEqual(self.record(), record(1004, 1003, 0, 0, committed=1))
        reads = [l for l in run.transcript_lines() if l.startswith("invoke ExecuteScriptCompleted ")]
        self.assertTrue(reads and reads[-1].endswith('result="\\"login|false\\""'), reads[-3:])
        self.close(run)

    def test_login_screen_shown_for_a_moment_between_two_reads(self):
        self.serve("1004.zip\n", [self.momentary])
        run = self.launch("momentary")
        run.wait_log("patch_worker: probation version=1004 previous=1003 failed_starts=0", 120)
        run.wait_main_shown(120)
        run.wait_log("patch_worker: committed version=1004", 75)
        # The page is in the world by now, and its login screen showed for the 0.3 s only.
        self.assertEqual(self.sidecar.value(
            "document.getElementById('tavrine-shell').getAttribute('data-phase')"), "world")
        shown = self.sidecar.value("window.clickedAt - window.loginShownAt")
        self.assertIsNotNone(shown)
        self.assertLess(shown, 1000)
        log = run.log()
        self.assertEqual([m for m in log if m.startswith(READY)], [])
        self.assertEqual([m for m in log if "trial start" in m], [])
        self.assertEqual(self.record(), record(1004, 1003, 0, 0, committed=1))
        # The first read came at the document's start, and left the watcher.
        reads = [l for l in run.transcript_lines() if l.startswith("invoke ExecuteScriptCompleted ")]
        self.assertTrue(reads and reads[0].endswith('result="\\"loading|true\\""'), reads[:2])
        self.assertTrue(reads[-1].endswith('result="\\"login|false\\""'), reads[-3:])
        self.close(run)

    def test_minimised_time_does_not_count(self):
        self.serve("1004.zip\n", [self.broken])
        run = self.launch("minimised")
        run.wait_log("patch_worker: probation version=1004 previous=1003 failed_starts=0", 120)
        run.wait_main_shown(120)
        run.wait_log("js: doc-start ", 60)
        started = time.monotonic()
        time.sleep(2)
        run.tool("minimize", MAIN_CLASS)
        self.assertIn(b"iconic=1", run.tool("state", MAIN_CLASS).stdout)
        time.sleep(25)
        # WM_SYSCOMMAND SC_RESTORE, as the taskbar sends it.
        self.assertEqual(run.tool("post", MAIN_CLASS, "0x0112", "0xF120").returncode, 0)
        wh.wait_for(lambda: b"iconic=0" in run.tool("state", MAIN_CLASS).stdout, 10,
                    what="the window restored")
        # 60 s of the window have not passed at 70 s: 25 of them were minimised.
        time.sleep(max(0.0, started + 70 - time.monotonic()))
        self.assertEqual(self.record(), record(1004, 1003, 0, 1))
        self.assertFalse([m for m in run.log() if "trial start" in m])
        run.wait_log("patch_worker: trial start failed version=1004 reason=no-login", 40)
        self.assertGreater(time.monotonic() - started, 80)
        self.assertEqual(self.record(), record(1004, 1003, 1, 0))
        self.assertEqual((self.data / "dist" / "version.txt").read_bytes(), b"1004\n")
        self.assertTrue((self.data / "dist_prev" / "index.html").is_file())
        self.assertFalse((self.data / "held_versions.txt").exists())
        self.close(run)

    def test_killed_during_the_rollback_swap(self):
        self.serve("1004.zip\n", [self.broken])
        # The update installs the broken client; the record is then set to a rollback being due,
        # as two failed starts leave it.
        run = self.launch("update")
        run.wait_log("patch_worker: probation version=1004 previous=1003 failed_starts=0", 120)
        run.kill()
        (self.data / "probation.txt").write_bytes(record(1004, 1003, 2, 0))
        previous = rf.tree(self.data / "dist_prev")
        broken = rf.tree(self.data / "dist")

        # Killed as soon as the rollback has moved the broken client aside.
        run = self.launch("killed")
        moved = self.data / "dist_old"
        seen = threading.Event()

        def kill_when_moved():
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline and run.proc.poll() is None:
                if moved.exists():
                    run.proc.kill()
                    seen.set()
                    return
                time.sleep(0.001)

        watcher = threading.Thread(target=kill_when_moved, daemon=True)
        watcher.start()
        watcher.join(130)
        run.kill()
        self.assertTrue(seen.is_set(), "the rollback's swap was never seen")
        # Whichever rename the kill came after, one whole client is in place or moved aside.
        left = rf.tree(self.data / "dist") if (self.data / "dist").is_dir() else None
        aside = rf.tree(moved) if moved.is_dir() else None
        self.assertTrue(left in (previous, broken) or aside == broken, (left is None, aside is None))

        # A kill that came only after the record was removed (the machine busy between seeing
        # dist_old and the kill) finds the rollback done: that start said so itself.
        done = not (self.data / "probation.txt").exists()
        rolled_back = "patch_worker: rolled back version=1004 to=1003"
        if done:
            self.assertIn(rolled_back, run.log())

        # Started again: the rollback is completed and the previous client runs.
        run = self.launch("again")
        if not done:
            run.wait_log(rolled_back, 120)
        run.wait_main_shown(120)
        run.wait_log(READY, 90)
        self.close(run)
        self.assertEqual(rf.tree(self.data / "dist"), previous)
        self.assertEqual((self.data / "held_versions.txt").read_bytes(), b"1004\n")
        for gone in ("dist_prev", "dist_old", "probation.txt"):
            self.assertFalse((self.data / gone).exists(), gone)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--standin", type=Path, required=True)
    parser.add_argument("--tools", type=Path, required=True)
    parser.add_argument("--sidecar", type=Path, required=True)
    ARGS, rest = parser.parse_known_args()
    if not os.access(CHROMIUM, os.X_OK):
        print("skipped: no Chromium at " + CHROMIUM)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
