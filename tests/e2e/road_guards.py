"""Starts of the whole road that a real machine produces and the plain road does not: two
launchers at once, a client folder that cannot be moved aside, and a worker still stuck in the
network when the user closes the splash. Mixed into road_test.Road, whose patch server, starts
and checks they use."""
import shutil
import sys
import time

import road_fixture as rf
from road_fixture import MAIN_CLASS, SPLASH_CLASS, Route, wh


def hold_open(tools, path):
    """The file held open by another Windows program in the launcher's prefix, without delete
    sharing, until release()."""
    return wh.HoldingTool(tools / "hold_file.exe", [wh.windows_path(path)], b"held")


class Guards:
    @property
    def road(self):
        # The test module (run as a script) with its arguments and expected logs.
        return sys.modules[type(self).__module__]

    def window_state(self, run, cls):
        result = run.tool("state", cls)
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def test_a_second_start_while_one_runs(self):
        road = self.road
        self.serve("1004.zip\n", [self.v1004], rate=150000)
        # Two starts at once: one goes on, the other changes nothing and ends at once.
        pair = [self.launch(what="together-1"), self.launch(what="together-2")]
        wh.wait_for(lambda: any(r.proc.poll() is not None for r in pair), 30,
                    what="one of the two starts to end")
        ended = next(r for r in pair if r.proc.poll() is not None)
        running = next(r for r in pair if r is not ended)
        took = time.monotonic() - ended.started
        print("\nthe second start ended after %.2f s" % took, flush=True)
        self.assertEqual(ended.proc.returncode, 0)
        self.assertLess(took, 10)
        running.check_running()
        self.assertEqual(ended.transcript_lines(), [])
        wh.wait_for(lambda: self.window_state(running, SPLASH_CLASS) == "foreground=1 iconic=0",
                    20, what="the running launcher's splash in front")

        # Minimized, it comes back and to the front for another start.
        self.assertEqual(running.tool("minimize", SPLASH_CLASS).returncode, 0)
        wh.wait_for(lambda: (self.window_state(running, SPLASH_CLASS) or "").endswith("iconic=1"),
                    20, what="the splash minimized")
        third = self.launch(what="while-minimized")
        self.assertEqual(third.wait(30), 0)
        self.assertEqual(self.window_state(running, SPLASH_CLASS), "foreground=1 iconic=0")
        self.assertEqual(third.transcript_lines(), [])

        # One log (never emptied by the other starts), one install, one download.
        self.play_and_close(running, road.expected_log(1003, 1, "updated", 1004, "Nordmark"))
        self.assert_data(rf.archive_files(self.v1004),
                         committed=(1004, 1003, self.embedded_install))
        self.check_served(running, realm="Nordmark")
        self.check_transcript(running)
        self.assertEqual(len(self.asked("/win/patches.txt")), 1)
        self.assertEqual(len(self.asked("/win/1004.zip")), 1)

        # Once it has ended, a start runs as usual.
        after = self.launch(what="after")
        self.play_and_close(after, road.expected_log(1004, 0, "noop", 1004, "Nordmark"))
        self.assert_data(rf.archive_files(self.v1004))
        self.assertEqual(len(self.asked("/win/patches.txt")), 2)

    def test_a_client_that_cannot_be_moved_aside_is_kept(self):
        """A leftover folder that cannot be deleted (a file in it held open without delete
        sharing) where the installed client is to be renamed to (dist_prev for an update, which
        keeps the client it replaces; dist_old for the sync's install) makes that rename fail, as
        a held file inside the client does on Windows (Wine renames a folder with open files in
        it). The installed client is then kept whole, the staged one dropped, and the game runs
        on the installed one."""
        road = self.road
        old_client = rf.pack_client(self.base / "archives" / "1002.zip", 1002, road.patch_url(),
                                    "localhost:%d" % road.ARGS.port, "Ostmark")
        cases = [
            # what, installed client, patch list, archives served, expected log, held folder
            ("update", self.embedded_install, "1004.zip\n", [self.v1004],
             road.expected_log(1003, 1, "noop", 1003, offered=1004), "dist_prev"),
            ("sync", rf.archive_files(old_client), "1002.zip\n", [],
             road.expected_log(1002, 0, "noop", 1002, "Ostmark"), "dist_old"),
        ]
        for what, installed, listing, archives, expected, leftover in cases:
            with self.subTest(what):
                self.stop_server()
                data = self.data
                shutil.rmtree(data, ignore_errors=True)
                rf.write_tree(data / "dist", installed)
                rf.write_tree(data / leftover, {"held.txt": b"held"})
                self.serve(listing, archives)
                holder = hold_open(road.ARGS.tools, data / leftover / "held.txt")
                try:
                    run = self.launch(what="held-" + what)
                    self.play_and_close(run, expected)
                finally:
                    holder.release()
                self.assert_data(installed, extra=[leftover])
                self.assertEqual(rf.tree(data / leftover), {"held.txt": b"held"})
                realm = "Ostmark" if what == "sync" else "Varnholt"
                self.check_served(run, realm=realm)
                self.check_transcript(run)
                if what == "update":
                    self.assertEqual(len(self.asked("/win/1004.zip")), 1)

    def test_splash_closed_while_the_archive_stalls(self):
        """The worker sits in a read that only the transfer time-out (20 s) ends; the process gives
        up on it after 10 s and ends cleanly."""
        road = self.road
        part = 300000
        self.serve("1004.zip\n", routes={"/win/1004.zip": Route(body=self.v1004.read_bytes(),
                                                                 stall_after=part)})
        download = self.data / "patch_download.zip"
        run = self.launch(what="stalled")
        wh.wait_for(lambda: (run.check_running(), download.exists()
                             and download.stat().st_size >= part)[1], 60,
                    what="the download stalled")
        closed = time.monotonic()
        self.assertTrue(run.close(SPLASH_CLASS))
        self.assertEqual(run.wait(30), 0)
        took = time.monotonic() - closed
        print("\nexit %.2f s after the splash was closed" % took, flush=True)
        self.assertGreater(took, 9)
        self.assertLess(took, 13)
        # The worker never reached its last line; the browser runtime was started beside it, as
        # at every start, but no controller was asked for, and nothing else was changed.
        log = run.log()
        create_env = "webview2: CreateEnv browserFolder=<system>"
        self.assertEqual(log.count(create_env), 1)
        self.assertEqual([m for m in log if m != create_env],
                         road.expected_log(1003, 1, "noop", 1003, offered=1004)[:4])
        lines = run.transcript_lines()
        self.assertTrue(any(l.startswith("CreateCoreWebView2EnvironmentWithOptions ")
                            for l in lines), "\n".join(lines))
        self.assertFalse(any(l.startswith("Environment.CreateCoreWebView2Controller")
                             for l in lines), "\n".join(lines))
        self.assertEqual(rf.tree(self.data / "dist"), self.embedded_install)
        self.assertEqual(rf.names(self.data), ["dist", "launcher.log", "patch_download.zip"])
        self.assertEqual(download.read_bytes(), self.v1004.read_bytes()[:part])
        self.assertIsNone(run.window(MAIN_CLASS))

        # The next start clears the partial download and runs on the installed client.
        self.serve("1003.zip\n")
        after = self.launch(what="after-stall")
        self.play_and_close(after, road.expected_log(1003, 1, "noop", 1003))
        self.assert_data(self.embedded_install)
