#!/usr/bin/env python3
"""The main window of the real VarnholtDesktop.exe, run under Wine and Xvfb with the stand-in
WebView2 runtime beside it: what the window does to the web view (bounds, visibility, focus,
reload, mute) as the runtime's transcript records it, every command identifier, the menus'
anchors and their dismissal, the window menu's standard items, fullscreen from window.ini or
"--fullscreen", and the save at close.

Usage: main_window_exe_test.py <VarnholtDesktop.exe> <stand-in folder> <title probe> <dialog probe>
Each run uses its own copy of the executable under a name of its own, so that the probes find
its windows and no other test's. In the 144-dpi prefix only the geometry tests run."""
import os
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

EXE, STANDIN, PROBE, DIALOG = (Path(a) for a in sys.argv[1:5])
NAME = "VarnholtDesktop-mainwindow.exe"
MAIN = "VarnholtDesktopWindowClass@" + NAME
SPLASH = "VarnholtSplashWindowClass@" + NAME
MENU = "#32768@" + NAME  # the window of a tracked pop-up menu
DPI = 144 if os.environ.get("VARNHOLT_PREFIX") == "dpi144" else 96
SCREEN = (1280, 800)  # the harness display; without a window manager also the work area
DOT = "  \u00b7  "

WM_CLOSE, WM_COMMAND, WM_SYSCOMMAND = 0x0010, 0x0111, 0x0112
SC_MINIMIZE, SC_RESTORE = 0xF020, 0xF120
SW_MAXIMIZE, SW_RESTORE = 3, 9
CMD_FULLSCREEN, CMD_MUTE, CMD_CLEAR_CACHE, CMD_RESET_SITE_DATA = 40001, 40010, 40011, 40012
CMD_RELOAD, CMD_LOW_SPEC, CMD_OPEN_DATA_FOLDER = 40013, 40014, 40015

STANDIN_PAGE = (32, 160, 96)  # the stand-in's child window once it has navigated
BOTTOM_LINE = (68, 56, 30)
FOCUS = "Controller.MoveFocus reason=0"
HIDE, SHOW = "Controller.put_IsVisible 0", "Controller.put_IsVisible 1"


def s(value):
    return (value * DPI + 48) // 96


def minimum_track():
    return (min(s(800), max(SCREEN[0], 640)), min(s(600), max(SCREEN[1], 480)))


def bounds(top, right, bottom):
    return "Controller.put_Bounds left=0 top=%d right=%d bottom=%d" % (top, right, bottom)


def in_order(lines, wanted):
    """Whether the wanted lines occur in lines in this order (others may come between)."""
    position = 0
    for line in lines:
        if position < len(wanted) and line == wanted[position]:
            position += 1
    return position == len(wanted)


class Launcher:
    """One start of the launcher from a private folder, with a fresh data folder."""

    def __init__(self, name, args=(), settings=None):
        self.folder, exe = wh.private_launcher(name, EXE, STANDIN, exe_name=NAME)
        self.transcript = self.folder / "transcript.txt"
        shutil.rmtree(wh.data_root(), ignore_errors=True)
        if settings is not None:
            wh.data_root().mkdir(parents=True)
            self.settings_path().write_bytes(settings.replace("\n", "\r\n").encode())
        self.seen = 0
        self.proc = wh.start(exe, args, cwd=str(self.folder), extra_env={
            "VARNHOLT_STANDIN_TRANSCRIPT": wh.windows_path(self.transcript)})

    @staticmethod
    def settings_path():
        return wh.data_root() / "window.ini"

    def settings(self):
        path = self.settings_path()
        return path.read_text().replace("\r", "") if path.exists() else ""

    def key_text(self, section, key):
        """A key's value as the file holds it, or None."""
        current = None
        for line in self.settings().split("\n"):
            if line.startswith("["):
                current = line.strip("[]")
            elif current == section and line.startswith(key + "="):
                return line[len(key) + 1:]
        return None

    def probe(self, *args, window=MAIN):
        done = wh.run(PROBE, [window, *[str(a) for a in args]])
        if done.returncode != 0:
            raise AssertionError("probe %s failed with %d" % (args, done.returncode))
        return done.stdout.decode("utf-8", "replace").replace("\r", "")

    def state(self, window=MAIN):
        """The probe's answers for a window, or None when the window does not exist."""
        done = wh.run(PROBE, [window, "state"])
        if done.returncode != 0:
            return None
        values = {}
        for line in done.stdout.decode("utf-8", "replace").replace("\r", "").splitlines():
            key, _, rest = line.partition(" ")
            values[key] = rest
        for key in ("origin", "client", "window"):
            values[key] = tuple(int(v) for v in values[key].split())
        return values

    def post(self, message, wparam=0, lparam=0):
        self.probe("post", message, wparam, lparam)

    def lines(self):
        return wh.text_lines(self.transcript)

    def mark(self):
        self.seen = len(self.lines())

    def wait_lines(self, wanted, what, timeout=30):
        """The transcript lines since the last mark once they hold the wanted ones in order."""
        def found():
            new = self.lines()[self.seen:]
            return new if in_order(new, wanted) else None
        new = wh.wait_for(found, timeout, interval=0.1, what=what)
        self.seen += len(new)
        return new

    def wait_ready(self):
        """Until the page was navigated, the splash is gone and the main window shows."""
        wh.wait_for(lambda: "WebView.Navigate" in "\n".join(self.lines()), 90, interval=0.2,
                    what="the navigation")
        wh.wait_for(lambda: (self.state() or {}).get("visible") == "1"
                    and self.state(SPLASH) is None, 30, interval=0.2,
                    what="the main window to replace the splash")
        self.mark()
        return self.state()

    def click(self, x, y):
        ox, oy = self.state()["origin"]
        wh.xdotool("mousemove", str(ox + x), str(oy + y), "click", "1")

    def close(self):
        self.post(WM_CLOSE)
        return self.proc.wait(60)

    def stop(self):
        if self.proc.poll() is None:
            wh.xdotool("key", "Escape")
            wh.run(PROBE, [MAIN, "post", str(WM_CLOSE), "0", "0"])
            try:
                self.proc.wait(60)
            except Exception:
                self.proc.kill()
                self.proc.wait(10)


class MainWindowExe(unittest.TestCase):
    def launch(self, args=(), settings=None, name=None):
        launcher = Launcher(name or self.id().rsplit(".", 1)[-1], args, settings)
        self.addCleanup(launcher.stop)
        return launcher

    def wait_pixel(self, launcher, x, y, colour, name):
        def shown():
            image = wh.screenshot(name)
            ox, oy = launcher.state()["origin"]
            return image if image.pixel(ox + x, oy + y) == colour else None
        return wh.wait_for(shown, 20, interval=0.2, what="%s at %d,%d" % (colour, x, y))

    def test_the_web_view_sits_below_the_strip_and_minimizing_hides_it(self):
        run = self.launch()
        first = run.wait_ready()
        width, height = first["client"]
        below_strip = bounds(s(32), width, height)
        # The set-up gives the bounds first; showing the window sizes it once more.
        self.assertTrue(in_order(run.lines(), [below_strip, SHOW, below_strip]), run.lines())
        self.wait_pixel(run, width // 2, s(32), STANDIN_PAGE, "web-view-below-the-strip")
        image = self.wait_pixel(run, width // 2, s(32) - 1, BOTTOM_LINE, "strip-above-the-web-view")
        # Down to the client's right and bottom edges (at 144 dpi the minimum tracking height
        # makes the window reach below the screen, so the last row on the screen there).
        ox, oy = first["origin"]
        self.assertEqual(image.pixel(ox + width - 1, min(oy + height, SCREEN[1]) - 1),
                         STANDIN_PAGE)

        # The strip's own minimize button, then the window menu's standard command.
        minimize = (width - 3 * s(42) + s(21), s(16))
        for how in ("button", "system command"):
            with self.subTest(how=how):
                if how == "button":
                    run.click(*minimize)
                else:
                    run.post(WM_SYSCOMMAND, SC_MINIMIZE)
                new = run.wait_lines([HIDE], "the web view to be hidden")
                self.assertEqual(run.state()["iconic"], "1")
                time.sleep(0.5)
                new += run.lines()[run.seen:]
                self.assertNotIn(SHOW, new)
                self.assertFalse([line for line in new if "put_Bounds" in line], new)
                run.mark()
                if how == "button":
                    run.probe("show", SW_RESTORE)
                else:
                    run.post(WM_SYSCOMMAND, SC_RESTORE)
                run.wait_lines([SHOW, below_strip], "the web view to come back")
                self.assertEqual(run.state()["client"], (width, height))
        self.assertEqual(run.close(), 0)

    def test_every_command_identifier(self):
        run = self.launch()
        width, height = run.wait_ready()["client"]
        below_strip = bounds(s(32), width, height)
        full = bounds(0, *SCREEN)
        cases = [
            # identifier, message, transcript lines in order, new log lines, settings
            (CMD_RELOAD, WM_COMMAND, ["WebView.Reload", FOCUS], ["browser: reload"], {}),
            (CMD_MUTE, WM_COMMAND, ["WebView.put_IsMuted 1", FOCUS], ["browser: muted=1"],
             {("Browser", "Muted"): "1"}),
            (CMD_MUTE, WM_SYSCOMMAND, ["WebView.put_IsMuted 0", FOCUS], ["browser: muted=0"],
             {("Browser", "Muted"): "0"}),
            (CMD_RELOAD, WM_SYSCOMMAND, ["WebView.Reload", FOCUS], ["browser: reload"], {}),
            (CMD_LOW_SPEC, WM_COMMAND, ["WebView.Reload", FOCUS],
             ["browser: low_spec=1", "browser: reload"], {("Options", "LowSpec"): "1"}),
            (CMD_FULLSCREEN, WM_COMMAND, [full, FOCUS], [], {}),
            (CMD_FULLSCREEN, WM_SYSCOMMAND, [below_strip, FOCUS], [], {}),
            (CMD_LOW_SPEC, WM_COMMAND, ["WebView.Reload", FOCUS],
             ["browser: low_spec=0", "browser: reload"], {("Options", "LowSpec"): "0"}),
            (CMD_OPEN_DATA_FOLDER, WM_COMMAND, [FOCUS], [], {}),
            (40002, WM_COMMAND, [FOCUS], [], {}),  # between the identifiers, no command
        ]
        captions = {CMD_LOW_SPEC: ["Varnholt 6173 [Low-Spec]" + DOT + "[F11 Fullscreen]",
                                   "Varnholt 6173" + DOT + "[F11 Fullscreen]"],
                    # Low-spec mode is on meanwhile.
                    CMD_FULLSCREEN: ["Varnholt 6173 [Low-Spec]" + DOT + "[F11 Windowed]",
                                     "Varnholt 6173 [Low-Spec]" + DOT + "[F11 Fullscreen]"]}
        for identifier, message, wanted, logged, keys in cases:
            with self.subTest(identifier=identifier, message=message):
                log_before = wh.log_messages()
                run.post(message, identifier)
                new = run.wait_lines(wanted, "the command's calls")
                if identifier == 40002:
                    self.assertEqual(new, [FOCUS])
                # Every log line the command wrote, in order (the reloads answer the start page).
                log = [m for m in wh.log_messages()[len(log_before):] if not m.startswith("res:")]
                self.assertEqual(log, logged)
                for (section, key), value in keys.items():
                    self.assertEqual(run.key_text(section, key), value, key)
                if identifier in captions:
                    self.assertEqual(run.state()["caption"], captions[identifier].pop(0))
                if identifier == CMD_OPEN_DATA_FOLDER:
                    # The shell shows the data folder in a window named after it.
                    closed = wh.wait_for(lambda: int(run.probe("close-title", "VarnholtDesktop")),
                                         30, interval=0.5, what="the data folder's window")
                    self.assertGreaterEqual(closed, 1)

        # The two clearing commands ask first; "No" only gives the focus back.
        for identifier, text in ((CMD_CLEAR_CACHE, "Clear downloaded game assets"),
                                 (CMD_RESET_SITE_DATA, "Reset ALL browser site data")):
            with self.subTest(identifier=identifier):
                run.mark()
                log_before = wh.log_messages()
                run.post(WM_COMMAND, identifier)
                dialog = wh.run(DIALOG, ["no", "30000"], timeout=60).stdout.decode(
                    "utf-8", "replace")
                self.assertIn("found=1", dialog)
                self.assertIn("text=" + text, dialog)
                self.assertIn("owner_class=VarnholtDesktopWindowClass", dialog)
                new = run.wait_lines([FOCUS], "the focus after the question")
                self.assertFalse([line for line in new if "ClearBrowsingData" in line], new)
                self.assertEqual(wh.log_messages()[len(log_before):], [])
        self.assertEqual(run.close(), 0)

    def test_low_spec_toggle_writes_the_setting_even_when_the_command_line_decided(self):
        # "--high-spec" wins over the stored value at start; the toggle still writes its own.
        run = self.launch(("--high-spec",), settings="[Options]\nLowSpec=5\n")
        self.assertEqual(run.wait_ready()["caption"], "Varnholt 6173" + DOT + "[F11 Fullscreen]")
        run.post(WM_COMMAND, CMD_LOW_SPEC)
        run.wait_lines(["WebView.Reload", FOCUS], "the reload")
        self.assertEqual(run.key_text("Options", "LowSpec"), "1")
        self.assertIn("browser: low_spec=1", wh.log_messages())
        self.assertEqual(run.state()["caption"],
                         "Varnholt 6173 [Low-Spec]" + DOT + "[F11 Fullscreen]")
        self.assertEqual(run.close(), 0)

    def test_menus_open_at_their_buttons_and_give_the_focus_back_when_dismissed(self):
        run = self.launch()
        state = run.wait_ready()
        ox, oy = state["origin"]
        icon_left, gear_left, bottom = s(6), s(6) + s(26) + s(2), s(32) - 1 - s(3)
        for button, left, dismiss in (("gear", gear_left, "escape"),
                                      ("icon", icon_left, "click"),
                                      ("gear", gear_left, "click")):
            with self.subTest(button=button, dismiss=dismiss):
                run.click(left + s(10), s(16))
                menu = wh.wait_for(lambda: (lambda m: m if m and m["visible"] == "1" else None)(
                    run.state(MENU)), 20, interval=0.2, what="the %s menu" % button)
                # Left- and top-aligned at the button's lower-left corner.
                self.assertEqual(menu["window"][:2], (ox + left, oy + bottom))
                if dismiss == "escape":
                    wh.xdotool("key", "Escape")
                else:
                    # Elsewhere: on the web view, far from the menu.
                    wh.xdotool("mousemove", str(ox + state["client"][0] - 40),
                               str(oy + state["client"][1] - 40), "click", "1")
                run.wait_lines([FOCUS], "the focus to go back to the web view")
                wh.wait_for(lambda: run.state(MENU) is None
                            or run.state(MENU)["visible"] == "0", 10, interval=0.2,
                            what="the menu to close")
                self.assertEqual(run.state()["window"], state["window"])
        self.assertEqual(wh.log_messages()[-1], "res: 200 index.html")
        self.assertEqual(run.close(), 0)

    def test_the_window_menus_standard_items_keep_their_behaviour(self):
        run = self.launch(settings="[Window]\nX=40\nY=30\nWidth=900\nHeight=650\n")
        state = run.wait_ready()
        icon = (s(6) + s(13), s(16))

        def choose(key):
            run.click(*icon)
            wh.wait_for(lambda: (run.state(MENU) or {}).get("visible") == "1", 20,
                        interval=0.2, what="the window menu")
            wh.xdotool("key", key)

        choose("x")  # Ma&ximize
        wh.wait_for(lambda: run.state()["maximized"] == "1", 20, interval=0.2, what="maximized")
        # The frame hangs over the screen's edges; the client, strip included, fills it.
        maximized = run.state()
        self.assertEqual((maximized["origin"], maximized["client"]), ((0, 0), SCREEN))
        choose("c")  # &Close: the window's own close, with the save
        self.assertEqual(run.proc.wait(60), 0)
        self.assertEqual(run.key_text("Window", "Maximized"), "1")
        self.assertEqual(run.key_text("Window", "X"), "40")
        self.assertEqual(run.key_text("Window", "Width"), str(state["window"][2] - state["window"][0]))
        self.assertIn("Controller.Close", run.lines())

    def test_a_double_click_on_the_icon_closes_the_window(self):
        """Real clicks through X: the first opens the modal window menu, so the second reaches
        the menu's loop; within the double-click time it closes the window (with the save), and
        later it only dismisses the menu."""
        icon = (s(6) + s(13), s(16))
        slow = self.launch(name="icon-two-slow-clicks")
        state = slow.wait_ready()
        slow.click(*icon)
        wh.wait_for(lambda: (slow.state(MENU) or {}).get("visible") == "1", 20, interval=0.2,
                    what="the window menu")
        time.sleep(1.2)  # beyond the double-click time (500 ms)
        slow.click(*icon)
        time.sleep(1.5)
        self.assertIsNone(slow.proc.poll(), "two slow clicks closed the window")
        self.assertEqual(slow.state()["window"], state["window"])
        self.assertNotIn("Controller.Close", slow.lines())
        wh.xdotool("key", "Escape")
        self.assertEqual(slow.close(), 0)

        run = self.launch(name="icon-double-click")
        state = run.wait_ready()
        ox, oy = state["origin"]
        wh.xdotool("mousemove", str(ox + icon[0]), str(oy + icon[1]), "click", "--repeat", "2",
                   "--delay", "150", "1")
        self.assertEqual(run.proc.wait(30), 0)
        self.assertIn("Controller.Close", run.lines())
        # Closed as the window's own close: the placement was saved.
        self.assertEqual(run.key_text("Window", "X"), str(state["window"][0]))
        self.assertEqual(run.key_text("Window", "Width"),
                         str(state["window"][2] - state["window"][0]))
        self.assertEqual(run.key_text("Window", "Fullscreen"), "0")

    def test_fullscreen_at_start_and_the_save_at_close(self):
        placed = "[Window]\nX=40\nY=30\nWidth=900\nHeight=650\n"
        extra = "[Extra]\nKeep=me\n"
        width, height = (max(a, b) for a, b in zip((900, 650), minimum_track()))
        cases = [
            ("from the file", (), placed + "Fullscreen=1\n" + extra, False),
            ("from the command line", ("--fullscreen",), placed + "Fullscreen=0\n" + extra, False),
            ("maximized, then fullscreen", (), placed + extra, True),
        ]
        for name, args, settings, maximize in cases:
            with self.subTest(name):
                run = self.launch(args, settings, name="fullscreen-" + name.replace(" ", "-")
                                  .replace(",", ""))
                run.wait_ready()
                if maximize:
                    run.probe("show", SW_MAXIMIZE)
                    wh.wait_for(lambda: run.state()["maximized"] == "1", 10, what="maximized")
                    run.post(WM_COMMAND, CMD_FULLSCREEN)
                wh.wait_for(lambda: run.state()["window"] == (0, 0) + SCREEN, 20, interval=0.2,
                            what="the window to cover the screen")
                state = run.state()
                self.assertEqual(state["caption"], "Varnholt 6173" + DOT + "[F11 Windowed]")
                self.assertEqual(state["captionstyle"], "0")
                # The web view fills the whole window last.
                bound_lines = [line for line in run.lines() if "put_Bounds" in line]
                self.assertEqual(bound_lines[-1], bounds(0, *SCREEN))
                self.assertEqual(run.close(), 0)
                # The placement from before fullscreen, as the window was created from the file.
                self.assertEqual(run.key_text("Window", "Fullscreen"), "1")
                self.assertEqual(run.key_text("Window", "X"), "40")
                self.assertEqual(run.key_text("Window", "Y"), "30")
                self.assertEqual(run.key_text("Window", "Width"), str(width))
                self.assertEqual(run.key_text("Window", "Height"), str(height))
                self.assertEqual(run.key_text("Window", "Maximized"), "1" if maximize else "0")
                self.assertEqual(run.key_text("Extra", "Keep"), "me")
                self.assertIn("Controller.Close", run.lines())


GEOMETRY = ["test_the_web_view_sits_below_the_strip_and_minimizing_hides_it",
            "test_fullscreen_at_start_and_the_save_at_close",
            "test_a_double_click_on_the_icon_closes_the_window"]

if __name__ == "__main__":
    if DPI == 144:
        suite = unittest.TestSuite(MainWindowExe(name) for name in GEOMETRY)
    else:
        suite = unittest.TestLoader().loadTestsFromTestCase(MainWindowExe)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
