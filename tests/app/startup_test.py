#!/usr/bin/env python3
"""The real VarnholtDesktop.exe under Wine: the data folder, the start-up line of the log, the
settings read at start, and the exit code given to the message loop's quit message.

The launcher runs from a private folder with the stand-in WebView2Loader.dll beside it, so that
its road reaches the game view and waits there for the quit message the test posts."""
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

EXE, POST_QUIT, STANDIN = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])


class Startup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        _, cls.exe = wh.private_launcher("launcher", EXE, STANDIN)

    def setUp(self):
        shutil.rmtree(wh.data_root(), ignore_errors=True)

    def launch(self, args=(), settings=None, quit_code=0):
        if settings is not None:
            wh.data_root().mkdir(parents=True, exist_ok=True)
            (wh.data_root() / "window.ini").write_text(settings)
        proc = wh.start(self.exe, args, cwd=str(self.exe.parent))
        try:
            wh.wait_for(lambda: "webview2: Navigate " in wh.read_log(), 60,
                        what="the game view")
            # The main thread may not have its message queue yet: post until it takes the quit.
            wh.wait_for(lambda: wh.run(POST_QUIT, ["VarnholtDesktop.exe", str(quit_code)])
                        .returncode == 0, 20, interval=0.2, what="the launcher to take WM_QUIT")
            self.assertEqual(proc.wait(30), quit_code)
        finally:
            if proc.poll() is None:
                proc.kill()
        return wh.log_messages()

    def startup_line(self, low_spec, muted, fullscreen, devtools):
        root = wh.windows_local_appdata() + "\\VarnholtDesktop"
        return ("startup: dataRoot=%s lowSpec=%d muted=%d fullscreen=%d devtools=%d"
                % (root, low_spec, muted, fullscreen, devtools))

    def test_options_reach_the_startup_line_and_the_exit_code_is_the_quit_code(self):
        messages = self.launch(["--LOW-SPEC", "--fullscreen", "--devtools", "--high-spec"],
                               quit_code=7)
        self.assertEqual(messages[0], self.startup_line(1, 0, 1, 1))
        self.assertTrue((wh.data_root()).is_dir())

    def test_settings_are_read_at_start(self):
        # This machine has far more than 4.5 GiB, so the memory probe says high-spec; LowSpec=1
        # in the settings overrides it, and Muted=1 is read.
        messages = self.launch(settings="[Browser]\r\nMuted=1\r\n[Options]\r\nLowSpec=1\r\n")
        self.assertEqual(messages[0], self.startup_line(1, 1, 0, 0))

    def test_command_line_spec_wins_over_the_setting(self):
        messages = self.launch(["--high-spec"], settings="[Options]\r\nLowSpec=1\r\n")
        self.assertEqual(messages[0], self.startup_line(0, 0, 0, 0))
        messages = self.launch(settings="[Options]\r\nLowSpec=-1\r\n")
        self.assertEqual(messages[0], self.startup_line(0, 0, 0, 0))

    def test_each_start_truncates_the_log(self):
        wh.data_root().mkdir(parents=True)
        (wh.data_root() / "launcher.log").write_bytes(b"[00:00:00.000] old run\r\n" * 100)
        messages = self.launch()
        self.assertTrue(messages[0].startswith("startup: dataRoot="))
        self.assertNotIn("old run", wh.read_log())

    def test_a_splash_that_cannot_be_created_ends_the_launcher_with_one(self):
        """A system-wide CBT hook refuses the splash window to a launcher copy of a name of its
        own; the worker is never started, so nothing but the log is written."""
        _, exe = wh.private_launcher("no-splash", EXE, STANDIN, exe_name="VarnholtNoSplash.exe")
        refuse = Path(POST_QUIT).parent / "refuse_window.exe"
        hook = wh.HoldingTool(refuse, [], b"hooked")
        try:
            proc = wh.start(exe, cwd=str(exe.parent))
            self.assertEqual(wh.wait_or_kill(proc, 30), 1)
        finally:
            hook.release()
        messages = wh.log_messages()
        self.assertEqual(len(messages), 2, messages)
        self.assertEqual(messages[0], self.startup_line(0, 0, 0, 0))
        self.assertRegex(messages[1], r"^startup: create_splash failed err=\d+$")
        self.assertEqual(wh.entry_names(wh.data_root()), ["launcher.log"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
