#!/usr/bin/env python3
"""The real VarnholtDesktop.exe under Wine, started while another launcher holds the data folder
but does not respond: a first launcher whose threads are all suspended (its window stays, it
answers nothing), and a program that holds the folder with no window at all. The second start
asks the player, with a warning, whether to end it; No ends the second start with 0 and changes
nothing; Yes ends a hung launcher of the same executable and starts normally, and leaves a
program that is not the launcher running.

Usage: single_instance_test.py <VarnholtDesktop.exe> <tests folder> <stand-in folder>"""
import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

EXE, TOOLS, STANDIN = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
MAIN_CLASS = "VarnholtDesktopWindowClass"
NOT_RESPONDING = ("Varnholt 6173 is already running but is not responding.\n\n"
                  "End it and start again?")


class HungLauncher(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        _, cls.exe = wh.private_launcher("hung_launcher", EXE, STANDIN)

    def setUp(self):
        shutil.rmtree(wh.data_root(), ignore_errors=True)
        self.procs = []
        self.suspended = []
        self.addCleanup(self.end_all)

    def end_all(self):
        # A suspended launcher runs below exit_code.exe, which a kill of its own does not end.
        for pid in self.suspended:
            wh.run("taskkill", ["/F", "/PID", str(pid)])
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait(30)
            if proc.stdout is not None:
                proc.stdout.close()

    def start(self):
        proc = wh.start(self.exe, cwd=str(self.exe.parent))
        self.procs.append(proc)
        return proc

    def hung_first_launcher(self):
        """A launcher in the game view, then every thread of it suspended. Started through
        exit_code.exe: a Linux parent sees 0 for a Wine process that another one ended."""
        first = subprocess.Popen([str(wh.WINE_RUN), str(TOOLS / "app" / "exit_code.exe"),
                                  wh.windows_path(self.exe)], env=wh.environment(),
                                 cwd=str(self.exe.parent), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.procs.append(first)
        wh.wait_for(lambda: "webview2: Navigate " in wh.read_log(), 60, what="the game view")
        suspended = wh.run(TOOLS / "suspend_process.exe", [MAIN_CLASS])
        self.assertEqual(suspended.returncode, 0, suspended.stdout)
        self.suspended.append(int(suspended.stdout.split()[1]))
        return first

    def answer_box(self, answer):
        """Waits for the launcher's message box, takes a picture of it, answers it; returns what
        the box said (key=value lines of dialog_probe) and the picture."""
        wh.wait_for(lambda: wh.run(TOOLS / "window_tool.exe", ["find", "#32770"]).returncode == 0,
                    40, interval=0.2, what="the message box")
        shown = time.monotonic()
        time.sleep(0.5)
        image = wh.screenshot("not-responding-box-" + answer)
        probe = wh.run(TOOLS / "webview" / "dialog_probe.exe", [answer, "20000"], timeout=60)
        seen = dict(line.split("=", 1) for line in
                    probe.stdout.decode("utf-8", "replace").splitlines() if "=" in line)
        self.assertEqual(seen.get("found"), "1", probe.stdout)
        self.assertEqual(seen["text"].replace("\\n", "\n"), NOT_RESPONDING)
        self.assertEqual(seen["buttons"].replace("&", ""), "Yes|No")
        # A box of its own: the launcher that shows it has no window yet.
        self.assertEqual(seen["owner_class"], "")
        left, top, right, bottom = (int(v) for v in seen["icon_rect"].split(","))
        self.assertGreater(right - left, 0)
        # The warning icon is the yellow triangle (the question, error and information icons
        # have no yellow in them).
        yellow = sum(1 for y in range(top, bottom) for x in range(left, right)
                     if (lambda p: p[0] > 200 and p[1] > 160 and p[2] < 90)(image.pixel(x, y)))
        self.assertGreater(yellow, (right - left) * (bottom - top) // 10)
        return seen, shown

    def test_no_keeps_the_hung_launcher_and_changes_nothing(self):
        first = self.hung_first_launcher()
        before = wh.read_tree(wh.data_root())
        second = self.start()
        self.answer_box("no")
        self.assertEqual(wh.wait_or_kill(second, 30), 0)
        time.sleep(1)
        self.assertIsNone(first.poll(), "the hung launcher was ended")
        self.assertEqual(wh.read_tree(wh.data_root()), before)

    def test_yes_ends_the_hung_launcher_and_starts_normally(self):
        first = self.hung_first_launcher()
        second = self.start()
        self.answer_box("yes")
        # Ended by the second start, with 1: it did not end on its own.
        self.assertEqual(first.communicate(timeout=30)[0].decode().strip(), "exit=0x00000001")
        wh.wait_for(lambda: (self.assertIsNone(second.poll()),
                             "webview2: Navigate " in wh.read_log())[1], 60,
                    what="the second start's game view")
        messages = wh.log_messages()
        self.assertTrue(messages[0].startswith("startup: dataRoot="), messages[:2])
        self.assertEqual(len([m for m in messages if m.startswith("startup: dataRoot=")]), 1)
        wh.wait_for(lambda: wh.run(TOOLS / "post_quit.exe", ["VarnholtDesktop.exe", "0"])
                    .returncode == 0, 20, interval=0.2, what="the launcher to take WM_QUIT")
        self.assertEqual(wh.wait_or_kill(second, 30), 0)
        self.assertEqual(wh.entry_names(wh.data_root()), ["dist", "launcher.log", "window.ini"])

    def test_a_holder_without_a_window_that_is_not_the_launcher_is_never_ended(self):
        holder = wh.HoldingTool(TOOLS / "hold_instance.exe", [], b"held")
        try:
            started = time.monotonic()
            second = self.start()
            _, shown = self.answer_box("yes")
            # The box comes only once the wait for a window has run out.
            self.assertGreaterEqual(shown - started, 3)
            self.assertEqual(wh.wait_or_kill(second, 30), 0)
            self.assertIsNone(holder.proc.poll(), "a program that is not the launcher was ended")
            # Nothing written: the data folder still belongs to the holder.
            self.assertEqual(wh.entry_names(wh.data_root()), [])
        finally:
            holder.release()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
