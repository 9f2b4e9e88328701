"""Only the client's own failure counts in its trial: the real launcher under Wine and Xvfb with
the scripted stand-in runtime, a client on trial after an update (1004, the embedded 1003 kept as
dist_prev) that has failed one start already, so that one more failed start would roll it back.

- A browser that cannot start (the loader without its export, the environment refused at once or
  in its handler, the controller refused) settles the start as not judged: no failed start, no
  rollback, nothing held, one line with the reason.
- The browser's own process ending settles it as not judged; a render process ending does not,
  and the start is judged on (here the login screen comes after it and commits).
- The launcher's forced exit, after the worker did not stop in time for a newer update on a host
  that stalls, settles it as not judged.
- A crash is a failed start, said in that start and written into the record by the crash
  reporter; a kill is a failed start, said by the next start. Either way the next start rolls
  back and holds the version.

Usage: trial_fairness_test.py --exe EXE --port N --standin DIR --tools DIR"""
import argparse
import shutil
import sys
import unittest
from pathlib import Path

import road_fixture as rf
from road_fixture import MAIN_CLASS, SPLASH_CLASS, Launch, Route, wh

ARGS = None
READY = "message-string dom-state phase=login btnDisabled=false canvas=none status=\n"
# A start whose page shows nothing for a while: no verdict before the test ends it.
QUIET = "delay 600000\n"


def patch_url():
    return "https://localhost:%d/win/patches.txt" % ARGS.port


record = rf.trial_record


def not_judged(reason):
    return "patch_worker: trial start not judged version=1004 reason=" + reason


class TrialFairness(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = wh.artifacts_dir() / "work"
        shutil.rmtree(cls.base, ignore_errors=True)
        (cls.base / "served" / "win").mkdir(parents=True)
        host = "localhost:%d" % ARGS.port
        archives = cls.base / "archives"
        archives.mkdir()
        cls.v1004 = rf.pack_client(archives / "1004.zip", 1004, patch_url(), host, "Varnholt")
        cls.v1005 = rf.pack_client(archives / "1005.zip", 1005, patch_url(), host, "Varnholt")
        rf.make_prefix(ARGS.tools)
        cls.server = None
        cls.data = wh.data_root()
        # The trial as the update leaves it: 1004 installed by a start that the player closed.
        shutil.rmtree(cls.data, ignore_errors=True)
        cls.serve_class("1004.zip\n")
        run = Launch(ARGS.exe, ARGS.standin, ARGS.tools, "install", scenario="quit 0\n").start()
        try:
            run.wait(120)
        finally:
            run.kill()
        assert not_judged("closed") in wh.log_messages(), wh.log_messages()
        assert (cls.data / "probation.txt").read_bytes() == record(1004, 1003, 0, 0)
        cls.installed = rf.tree(cls.data / "dist")
        cls.previous = rf.tree(cls.data / "dist_prev")
        cls.trial = cls.base / "trial"
        shutil.copytree(cls.data, cls.trial)

    @classmethod
    def serve_class(cls, listing, routes=None):
        if cls.server is not None:
            cls.server.stop()
        (cls.base / "served" / "win" / "patches.txt").write_text(listing)
        table = {"/win/1004.zip": Route(body=cls.v1004.read_bytes()),
                 "/win/1005.zip": Route(body=cls.v1005.read_bytes()), **(routes or {})}
        cls.server = rf.start_patch_server(cls.base / "served", table, ARGS.port)

    @classmethod
    def tearDownClass(cls):
        if cls.server is not None:
            cls.server.stop()
        rf.stop_prefix()

    def setUp(self):
        # The trial's client has failed one start: the next failed one rolls it back.
        shutil.rmtree(self.data, ignore_errors=True)
        shutil.copytree(self.trial, self.data)
        (self.data / "probation.txt").write_bytes(record(1004, 1003, 1, 0))
        self.serve_class("1004.zip\n")
        self.runs = 0

    def launch(self, what, scenario=QUIET, env=None, loader=None):
        self.runs += 1
        run = Launch(ARGS.exe, ARGS.standin, ARGS.tools,
                     "%s-%d-%s" % (self._testMethodName, self.runs, what), scenario=scenario)
        run.env.update(env or {})
        if loader is not None:
            shutil.copy2(loader, run.exe.parent / "WebView2Loader.dll")
        self.addCleanup(run.kill)
        return run.start()

    def assert_still_on_trial(self, failed, extra=()):
        """The trial as it stood, its last start closed: 1004 installed, 1003 beside it, the
        record with `failed` failed starts and no open one, nothing held."""
        self.assertEqual((self.data / "probation.txt").read_bytes(), record(1004, 1003, failed, 0))
        self.assertEqual(rf.tree(self.data / "dist"), self.installed)
        self.assertEqual(rf.tree(self.data / "dist_prev"), self.previous)
        self.assertEqual(sorted(n for n in rf.names(self.data) if n != "window.ini"),
                         sorted(["dist", "dist_prev", "launcher.log", "probation.txt", *extra]))

    def assert_rolled_back(self, run):
        run.wait_log("patch_worker: rolled back version=1004 to=1003", 120)
        run.wait_main_shown(120)
        self.assertTrue(run.close(MAIN_CLASS))
        self.assertEqual(run.wait(60), 0)
        self.assertEqual(rf.tree(self.data / "dist"), self.previous)
        self.assertEqual((self.data / "held_versions.txt").read_bytes(), b"1004\n")
        for gone in ("dist_prev", "dist_old", "probation.txt"):
            self.assertFalse((self.data / gone).exists(), gone)
        return run.log()

    def test_a_browser_that_cannot_start_is_not_judged(self):
        probe = ARGS.tools / "webview" / "dialog_probe.exe"
        noexport = ARGS.standin / "WebView2Loader_noexport.dll"
        cases = [
            # what, environment, loader, answer to the dialog, reason
            ("loader-without-export", {}, noexport, "ok", "no-loader"),
            ("environment-at-once", {"VARNHOLT_STANDIN_FAIL": "env_now=0x80070002"}, None, "no",
             "no-environment"),
            ("environment-handler", {"VARNHOLT_STANDIN_FAIL": "env_handler=0x8007000E"}, None,
             "no", "no-environment"),
            ("controller-handler", {"VARNHOLT_STANDIN_FAIL": "controller_handler"}, None, "ok",
             "no-controller"),
        ]
        # One after another on the same trial: before, the second of them rolled back.
        for what, env, loader, answer, reason in cases:
            with self.subTest(what):
                run = self.launch(what, env=env, loader=loader)
                # The start is settled before the dialog shows, which the player may leave open.
                run.wait_log(not_judged(reason), 120)
                found = wh.run(probe, [answer, "60000"], timeout=90)
                self.assertIn(b"found=1", found.stdout)
                self.assertEqual(run.wait(60), 1)
                log = run.log()
                self.assertIn("patch_worker: probation version=1004 previous=1003 failed_starts=1",
                              log)
                self.assertEqual([m for m in log if "trial start" in m], [not_judged(reason)])
                self.assert_still_on_trial(1)
        # The next start with a working browser is still the trial's, and its login commits.
        run = self.launch("working", scenario=READY)
        run.wait_log("patch_worker: committed version=1004", 120)
        self.assertIn("patch_worker: probation version=1004 previous=1003 failed_starts=1",
                      run.log())
        self.assertTrue(run.close(MAIN_CLASS))
        self.assertEqual(run.wait(60), 0)
        self.assertEqual((self.data / "probation.txt").read_bytes(),
                         record(1004, 1003, 1, 0, committed=1))
        self.assertFalse((self.data / "held_versions.txt").exists())

    def test_the_browser_process_ending_is_not_judged(self):
        run = self.launch("browser-exited", scenario="delay 500\nprocess-failed browser\n" + QUIET)
        run.wait_log(not_judged("browser-exited"), 120)
        self.assertTrue(any(l.startswith("raise ProcessFailed n=1 kind=0")
                            for l in run.transcript_lines()))
        # Settled once: closing the window afterwards adds nothing.
        self.assertTrue(run.close(MAIN_CLASS))
        self.assertEqual(run.wait(60), 0)
        self.assertEqual([m for m in run.log() if "trial start" in m],
                         [not_judged("browser-exited")])
        self.assert_still_on_trial(1)

    def test_a_render_process_ending_is_the_pages_and_judged_on(self):
        run = self.launch("render-exited",
                          scenario="delay 500\nprocess-failed render\ndelay 500\n" + READY)
        run.wait_log("patch_worker: committed version=1004", 120)
        lines = run.transcript_lines()
        self.assertTrue(any(l.startswith("raise ProcessFailed n=1 kind=1") for l in lines))
        self.assertTrue(run.close(MAIN_CLASS))
        self.assertEqual(run.wait(60), 0)
        self.assertEqual([m for m in run.log() if "trial start" in m], [])
        self.assertEqual((self.data / "probation.txt").read_bytes(),
                         record(1004, 1003, 1, 0, committed=1))

    def test_the_launchers_forced_exit_is_not_judged(self):
        # 1005 is offered, and its host falls silent part-way: the worker sits in a read that only
        # the transfer time-out ends, and the launcher gives up on it 10 s after the splash closed.
        part = 2000
        self.serve_class("1005.zip\n", routes={
            "/win/1005.zip": Route(body=self.v1005.read_bytes(), stall_after=part)})
        download = self.data / "patch_download.zip"
        run = self.launch("forced-exit")
        wh.wait_for(lambda: (run.check_running(), download.exists()
                             and download.stat().st_size >= part)[1], 60,
                    what="the download stalled")
        self.assertTrue(run.close(SPLASH_CLASS))
        self.assertEqual(run.wait(30), 0)
        log = run.log()
        self.assertEqual(log[-1], not_judged("forced-exit"))
        self.assertFalse(any(m.startswith("patch_worker: auto_patch=") for m in log), log)
        self.assert_still_on_trial(1, extra=["patch_download.zip"])
        self.assertEqual(download.read_bytes(), self.v1005.read_bytes()[:part])

        # Before, two such starts rolled back and held 1004; now the next start is the trial's.
        self.serve_class("1004.zip\n")
        run = self.launch("after", scenario=READY)
        run.wait_log("patch_worker: committed version=1004", 120)
        self.assertIn("patch_worker: probation version=1004 previous=1003 failed_starts=1",
                      run.log())
        self.assertTrue(run.close(MAIN_CLASS))
        self.assertEqual(run.wait(60), 0)
        self.assertFalse((self.data / "held_versions.txt").exists())

    def test_a_crash_fails_the_start_in_that_start(self):
        run = self.launch("crash", scenario="delay 500\nfault callback\n" + QUIET)
        # The crash reporter ends the process with the fault's code once its report is out (the
        # access violation's 0xC0000005, of which Wine hands on the low byte).
        self.assertEqual(run.wait(180), 5)
        log = run.log()
        self.assertTrue(log[-2].startswith("crash: "), log[-3:])
        self.assertEqual(log[-1], "patch_worker: trial start failed version=1004 reason=crashed")
        # The reporter wrote the failed start into the record itself: none is left open.
        self.assertEqual((self.data / "probation.txt").read_bytes(), record(1004, 1003, 2, 0))
        self.assertFalse((self.data / "probation.txt.tmp").exists())
        self.assertEqual(rf.tree(self.data / "dist"), self.installed)
        self.assertFalse((self.data / "held_versions.txt").exists())

        # The second failed start rolls back; no kill is counted on top.
        run = self.launch("after-crash", scenario=READY)
        self.assert_rolled_back(run)
        self.assertFalse([m for m in run.log() if "reason=killed" in m])

    def test_a_kill_fails_the_start_said_by_the_next(self):
        run = self.launch("killed")
        run.wait_log("patch_worker: probation version=1004 previous=1003 failed_starts=1", 120)
        run.wait_main_shown(120)
        run.kill()
        self.assertEqual((self.data / "probation.txt").read_bytes(), record(1004, 1003, 1, 1))
        self.assertFalse([m for m in run.log() if "trial start" in m])

        run = self.launch("after-kill", scenario=READY)
        log = self.assert_rolled_back(run)
        killed = log.index("patch_worker: trial start failed version=1004 reason=killed")
        self.assertLess(killed, log.index("patch_worker: rolled back version=1004 to=1003"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--standin", type=Path, required=True)
    parser.add_argument("--tools", type=Path, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
