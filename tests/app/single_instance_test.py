#!/usr/bin/env python3
"""The real VarnholtDesktop.exe under Wine, started while another program holds the data folder
but does not respond: a first launcher whose threads are all suspended (its window stays, it
answers nothing), at the same path or a copy at another path, and a program that is not the
launcher (with no window at all, or with a window that never answers). For a launcher the second
start asks the player, with a warning, whether to end it; No ends the second start with 0 and
changes nothing; Yes ends it and starts normally. A program that is not the launcher is named in
a message and left running, and the second start ends with 0.

Usage: single_instance_test.py <VarnholtDesktop.exe> <tests folder> <stand-in folder>"""
import re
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
FOLDER_HELD = ("Varnholt 6173 cannot start: its data folder\n{folder}\nis in use by another "
               "program:\n{program}\n\nClose that program and start Varnholt 6173 again.")


def unescape(text):
    """dialog_probe's text: line breaks as \\n, a backslash as two."""
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r"}.get(m.group(1), m.group(1)), text)


class HungLauncher(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        _, cls.exe = wh.private_launcher("hung_launcher", EXE, STANDIN)
        # The same program at another path, holding the same data folder.
        _, cls.other_exe = wh.private_launcher("hung_launcher_copy", EXE, STANDIN,
                                               exe_name="Varnholt Copy.exe", home="elsewhere")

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

    def hung_first_launcher(self, exe=None):
        """A launcher (this one, or the copy `exe`) in the game view, then every thread of it
        suspended. Started through exit_code.exe: a Linux parent sees 0 for a Wine process that
        another one ended."""
        exe = exe or self.exe
        first = subprocess.Popen([str(wh.WINE_RUN), str(TOOLS / "app" / "exit_code.exe"),
                                  wh.windows_path(exe)], env=wh.environment(),
                                 cwd=str(exe.parent), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.procs.append(first)
        wh.wait_for(lambda: "webview2: Navigate " in wh.read_log(), 60, what="the game view")
        suspended = wh.run(TOOLS / "suspend_process.exe", [MAIN_CLASS])
        self.assertEqual(suspended.returncode, 0, suspended.stdout)
        self.suspended.append(int(suspended.stdout.split()[1]))
        return first

    def answer_box(self, answer, text=NOT_RESPONDING, buttons="Yes|No"):
        """Waits for the launcher's message box, takes a picture of it, answers it; checks its
        text, buttons and warning icon; returns what the box said (key=value lines of
        dialog_probe) and when it was shown."""
        wh.wait_for(lambda: wh.run(TOOLS / "window_tool.exe", ["find", "#32770"]).returncode == 0,
                    40, interval=0.2, what="the message box")
        shown = time.monotonic()
        time.sleep(0.5)
        image = wh.screenshot("not-responding-box-" + answer)
        probe = wh.run(TOOLS / "webview" / "dialog_probe.exe", [answer, "20000"], timeout=60)
        seen = dict(line.split("=", 1) for line in
                    probe.stdout.decode("utf-8", "replace").splitlines() if "=" in line)
        self.assertEqual(seen.get("found"), "1", probe.stdout)
        self.assertEqual(unescape(seen["text"]), text)
        self.assertEqual(seen["buttons"].replace("&", ""), buttons)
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
        self.yes_ends_and_starts_normally(self.exe)

    def test_yes_ends_a_hung_copy_of_the_launcher_at_another_path(self):
        self.yes_ends_and_starts_normally(self.other_exe)

    def yes_ends_and_starts_normally(self, first_exe):
        first = self.hung_first_launcher(first_exe)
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

    def test_a_holder_that_is_not_the_launcher_is_named_and_never_ended(self):
        # (arguments of hold_instance.exe, the least time before the message)
        cases = [
            ([], 3),           # no window: the wait for one runs out
            (["window"], 5),   # a window of another program that never answers
        ]
        program = wh.windows_path(TOOLS / "hold_instance.exe")
        for args, least in cases:
            with self.subTest(args=args):
                shutil.rmtree(wh.data_root(), ignore_errors=True)
                holder = wh.HoldingTool(TOOLS / "hold_instance.exe", args, b"held")
                try:
                    started = time.monotonic()
                    second = self.start()
                    _, shown = self.answer_box(
                        "ok", FOLDER_HELD.format(folder=self.windows_data_root(),
                                                 program=program), "OK")
                    self.assertGreaterEqual(shown - started, least)
                    self.assertEqual(wh.wait_or_kill(second, 30), 0)
                    self.assertIsNone(holder.proc.poll(),
                                      "a program that is not the launcher was ended")
                    # Nothing written: the data folder still belongs to the holder.
                    self.assertEqual(wh.entry_names(wh.data_root()), [])
                finally:
                    holder.release()
                # It held the folder to the end and gave it back on its own.
                self.assertEqual(holder.proc.returncode, 0)

    @staticmethod
    def windows_data_root():
        """The data folder as the launcher spells it: %LOCALAPPDATA%\\VarnholtDesktop on C:."""
        return "C:\\" + "\\".join(wh.data_root().relative_to(wh.prefix_dir() / "drive_c").parts)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
