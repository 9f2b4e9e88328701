#!/usr/bin/env python3
"""The title strip, the custom frame, fullscreen and the menus on a real window under Wine and
Xvfb: pixels of screenshots, keys and clicks typed with xdotool, and the system's non-client
questions put by a second program.

Usage: title_window_test.py <window program> <probe program> <window class>
The window program takes a data folder and --muted / --low-spec; it writes window.ini,
launcher.log and a dump of every pop-up menu it opens into that folder. In the 144-dpi prefix
only the geometry tests run."""
import os
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

PROGRAM, PROBE, WINDOW_CLASS = sys.argv[1], sys.argv[2], sys.argv[3]
DPI = 144 if os.environ.get("VARNHOLT_PREFIX") == "dpi144" else 96
SCREEN = (1280, 800)
DOT = "  \u00b7  "

HTCLIENT, HTCAPTION, HTLEFT, HTTOP, HTTOPLEFT, HTTOPRIGHT = 1, 2, 10, 12, 13, 14
SW_MAXIMIZE, SW_RESTORE = 3, 9
WM_LBUTTONDBLCLK = 0x0203

BACKGROUND = (14, 19, 28)
BOTTOM_LINE = (68, 56, 30)
FULLSCREEN_FILL = (11, 16, 24)
ICON_HOVER = (28, 36, 50)
BUTTON_HOVER = (34, 42, 58)
CLOSE_HOVER = (196, 43, 28)
WHITE = (255, 255, 255)
GLYPH_ACTIVE = (214, 222, 234)
GLYPH_INACTIVE = (138, 148, 166)
GEAR = {  # (muted, hovered): background, outline, gear
    (False, False): ((22, 29, 42), (118, 96, 44), (243, 214, 120)),
    (False, True): ((34, 44, 62), (243, 214, 120), (243, 214, 120)),
    (True, False): ((46, 22, 24), (168, 82, 72), (255, 200, 190)),
    (True, True): ((66, 28, 28), (230, 122, 106), (255, 200, 190)),
}


def s(value):
    return (value * DPI + 48) // 96


def layout(width):
    """The strip's rectangles (left, top, right, bottom) for a client width."""
    h = max(1, s(32) - 1)
    icon = (s(6), s(3), s(6) + s(26), h - s(3))
    menu = (icon[2] + s(2), s(3), icon[2] + s(2) + s(28), h - s(3))
    bw = s(42)
    result = {"icon": icon, "menu": menu, "text_left": menu[2] + s(8)}
    if width - menu[2] >= 3 * bw + s(16):
        result["close"] = (width - bw, 0, width, h)
        result["maximize"] = (width - 2 * bw, 0, width - bw, h)
        result["minimize"] = (width - 3 * bw, 0, width - 2 * bw, h)
    return result


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def probe(*args):
    done = wh.run(PROBE, [WINDOW_CLASS, *[str(a) for a in args]])
    if done.returncode != 0:
        raise AssertionError("probe %s failed with %d: %r"
                             % (args, done.returncode, done.stderr[-400:]))
    return done.stdout.decode("utf-8", "replace").replace("\r", "")


def state():
    values = {}
    for line in probe("state").splitlines():
        key, _, rest = line.partition(" ")
        values[key] = rest
    values["origin"] = tuple(int(v) for v in values["origin"].split())
    values["client"] = tuple(int(v) for v in values["client"].split())
    values["window"] = tuple(int(v) for v in values["window"].split())
    return values


class TitleWindow(unittest.TestCase):
    def start(self, *options):
        self.data = wh.artifacts_dir() / ("data-" + self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.data, ignore_errors=True)
        self.data.mkdir(parents=True)
        self.proc = wh.start(PROGRAM, [wh.windows_path(self.data), *options])
        wh.wait_for(lambda: wh.run(PROBE, [WINDOW_CLASS, "state"]).returncode == 0, 20,
                    interval=0.1, what="the window")
        wh.wait_for(lambda: self.shot("start")(1, s(32) - 1) == BOTTOM_LINE, 10, interval=0.1,
                    what="the strip to be painted")
        self.focus()

    def tearDown(self):
        proc = getattr(self, "proc", None)
        if proc is None:
            return
        if proc.poll() is None:
            wh.xdotool("key", "Escape")
            wh.run(PROBE, [WINDOW_CLASS, "post", "16", "0", "0"])  # WM_CLOSE
            try:
                proc.wait(10)
            except Exception:
                proc.kill()
                proc.wait(5)

    # Input and output -------------------------------------------------------------------------

    def settle(self):
        time.sleep(0.35)

    def focus(self):
        """Gives the window the keyboard. Wine takes X focus alone as activation only sometimes
        (not after a ShowWindow from another process), so a click below the strip follows."""
        # This program's own window: a launcher another test runs shows "Varnholt 6173" too.
        ids = wh.find_windows("Varnholt 6173", pid=self.proc.pid)
        self.assertTrue(ids, "no X window for the launcher window")
        wh.focus_window(ids[0])
        width, height = state()["client"]
        sx, sy = self.client_to_screen(width // 2, height - 20)
        wh.xdotool("mousemove", str(sx), str(sy), "click", "1")
        self.park_mouse()

    def key(self, *keys):
        wh.xdotool("key", *keys)
        self.settle()

    def client_to_screen(self, x, y):
        ox, oy = state()["origin"]
        return ox + x, oy + y

    def move(self, x, y):
        sx, sy = self.client_to_screen(x, y)
        wh.xdotool("mousemove", str(sx), str(sy))
        self.settle()

    def park_mouse(self):
        """Off the window (it sits at 100, 80 with 800 x 600), so hover ends with a leave."""
        wh.xdotool("mousemove", "1200", "780")
        self.settle()

    def click(self, x, y, button="1"):
        sx, sy = self.client_to_screen(x, y)
        wh.xdotool("mousemove", str(sx), str(sy), "click", button)
        self.settle()

    def wait_pixel(self, name, x, y, colour):
        """Screenshots until (x, y) shows colour (the mouse-leave notice comes on a timer)."""
        wh.wait_for(lambda: self.shot(name)(x, y) == colour, 5, interval=0.1,
                    what="%s at %d,%d" % (colour, x, y))
        return self.shot(name)

    def shot(self, name):
        image = wh.screenshot(name)
        ox, oy = state()["origin"]
        return lambda x, y: image.pixel(ox + x, oy + y)

    def log(self):
        return [line[15:] for line in (self.data / "launcher.log").read_bytes()
                .decode("utf-8").split("\r\n") if line] if (self.data / "launcher.log").exists() else []

    def settings(self):
        path = self.data / "window.ini"
        return path.read_text().replace("\r", "") if path.exists() else ""

    def menu_dump(self, which):
        path = self.data / ("menu-%s.txt" % which)
        wh.wait_for(path.exists, 10, what="the %s menu" % which)
        time.sleep(0.1)
        lines = path.read_text(encoding="utf-8").splitlines()
        path.unlink()
        return [tuple(line.split("|", 2)) for line in lines]

    def hit(self, x, y):
        return int(probe("hit", x, y).strip())

    # Checks -----------------------------------------------------------------------------------

    def assert_gear(self, pixel, muted, hovered):
        background, outline, gear = GEAR[(muted, hovered)]
        menu = layout(state()["client"][0])["menu"]
        cx, cy = centre(menu)
        self.assertEqual(pixel(menu[0] + 2, cy), background)
        self.assertEqual(pixel(menu[0], cy), outline)
        self.assertEqual(pixel(cx, cy), background, "the gear's hole")
        # Inside the tooth at angle 0, between the inner and the outer radius.
        outer = max(6, s(7))
        self.assertEqual(pixel(cx + (outer + round(0.72 * outer)) // 2, cy), gear)

    def text_right_edge(self, pixel, width):
        """The rightmost column of the text area that holds anything but the background."""
        text_left = layout(width)["text_left"]
        right = layout(width)["minimize"][0] - s(8)
        last = None
        for x in range(text_left, right):
            if any(pixel(x, y) != BACKGROUND for y in range(s(6), s(26))):
                last = x
        return last

    # Tests ------------------------------------------------------------------------------------

    def test_strip_colours_icon_gear_glyphs_and_text(self):
        cases = [((), ""), (("--muted",), DOT + "[Muted]"), (("--low-spec",), DOT + "[Low-Spec]"),
                 (("--muted", "--low-spec"), DOT + "[Muted]" + DOT + "[Low-Spec]")]
        for options, middle in cases:
            with self.subTest(options=options):
                self.start(*options)
                width, height = state()["client"]
                box = layout(width)
                pixel = self.shot("strip" + "".join(options))
                for x in (0, width // 2, width - 1):
                    self.assertEqual(pixel(x, s(32) - 1), BOTTOM_LINE)
                    self.assertEqual(pixel(x, 1), BACKGROUND)
                self.assertEqual(pixel(box["minimize"][0] - 2, s(16)), BACKGROUND)
                icon = box["icon"]
                icon_pixels = [pixel(x, y) for x in range(icon[0], icon[2])
                               for y in range(icon[1], icon[3])]
                self.assertGreater(sum(p != BACKGROUND for p in icon_pixels), s(16) * s(16) // 4)
                self.assert_gear(pixel, "--muted" in options, False)
                for name in ("minimize", "maximize", "close"):
                    cx, cy = centre(box[name])
                    self.assertEqual(pixel(cx, cy), GLYPH_ACTIVE if name != "maximize"
                                     else BACKGROUND, name)
                k = max(8, s(9)) // 2
                cx, cy = centre(box["maximize"])
                self.assertEqual(pixel(cx - k, cy - k), GLYPH_ACTIVE)
                self.assertEqual(pixel(cx + k, cy + k), GLYPH_ACTIVE)
                expected = "Varnholt 6173" + middle + DOT + "[F11 Fullscreen]"
                text_width = int(probe("text", DPI, expected).strip())
                edge = self.text_right_edge(pixel, width)
                self.assertIsNotNone(edge)
                area_right = box["minimize"][0] - s(8)
                if box["text_left"] + text_width <= area_right:
                    self.assertLessEqual(abs(edge + 1 - (box["text_left"] + text_width)), 3,
                                         "text %r ends at %s" % (expected, edge))
                else:
                    # Cut with an ellipsis at the end of the text area.
                    self.assertLessEqual(edge, area_right)
                    self.assertGreater(edge, area_right - s(12), "text %r" % expected)
                self.tearDown()

    def test_hover_colours_follow_the_mouse_and_mute(self):
        self.start()
        width = state()["client"][0]
        box = layout(width)
        self.move(*centre(box["icon"]))
        pixel = self.shot("hover-icon")
        self.assertEqual(pixel(box["icon"][0] + 1, box["icon"][1] + 1), ICON_HOVER)
        self.move(*centre(box["menu"]))
        self.assert_gear(self.shot("hover-gear"), False, True)
        for name, colour in (("minimize", BUTTON_HOVER), ("maximize", BUTTON_HOVER),
                             ("close", CLOSE_HOVER)):
            self.move(box[name][0] + 3, s(20))
            pixel = self.shot("hover-" + name)
            self.assertEqual(pixel(box[name][0] + 1, s(3)), colour, name)
            self.assertEqual(pixel(box[name][2] - 2, box[name][3] - 2), colour, name)
            if name == "close":
                self.assertEqual(pixel(*centre(box["close"])), WHITE)
        # Up into the resize band, which is frame, not client: the hover ends there.
        self.move(box["close"][0] + 3, 1)
        self.wait_pixel("hover-band", box["close"][0] + 1, s(20), BACKGROUND)
        # The top resize band is outside the buttons' hover.
        self.park_mouse()
        pixel = self.wait_pixel("hover-none", box["close"][0] + 1, s(3), BACKGROUND)
        self.assertEqual(pixel(box["icon"][0] + 1, box["icon"][1] + 1), BACKGROUND)
        self.assert_gear(pixel, False, False)

        self.key("ctrl+m")
        self.assert_gear(self.shot("muted"), True, False)
        self.assertIn("browser: muted=1", self.log())
        self.assertIn("[Browser]\nMuted=1", self.settings())
        self.move(*centre(box["menu"]))
        self.assert_gear(self.shot("muted-hover"), True, True)
        self.park_mouse()
        self.wait_pixel("muted-again", box["menu"][0] + 2, centre(box["menu"])[1],
                        GEAR[(True, False)][0])
        self.focus()
        self.key("ctrl+m")
        self.assert_gear(self.shot("unmuted"), False, False)
        self.assertEqual(self.log()[-1], "browser: muted=0")
        self.assertIn("Muted=0", self.settings())

    def test_inactive_window_dims_the_glyphs(self):
        self.start()
        box = layout(state()["client"][0])
        self.assertEqual(probe("activate", 0).strip(), "1")
        self.settle()
        self.assertEqual(self.shot("inactive")(*centre(box["close"])), GLYPH_INACTIVE)
        self.assertEqual(probe("activate", 1).strip(), "1")
        self.settle()
        self.assertEqual(self.shot("active")(*centre(box["close"])), GLYPH_ACTIVE)

    def test_fullscreen_by_f11_and_alt_enter_and_the_way_back(self):
        self.start()
        before = state()
        self.assertTrue(before["caption"].endswith(DOT + "[F11 Fullscreen]"))
        for keys in ("F11", "alt+Return"):
            with self.subTest(keys=keys):
                self.key(keys)
                full = state()
                self.assertEqual(full["window"], (0, 0) + SCREEN)
                self.assertEqual(full["client"], SCREEN)
                self.assertEqual(full["captionstyle"], "0")
                self.assertEqual(full["thickframe"], "0")
                self.assertEqual(full["caption"], "Varnholt 6173" + DOT + "[F11 Windowed]")
                image = wh.screenshot("fullscreen-" + keys)
                for point in ((1, 1), (640, s(16)), (SCREEN[0] - 2, s(31)), (640, 400)):
                    self.assertEqual(image.pixel(*point), FULLSCREEN_FILL, point)
                # No strip, no resize band: the default answers stand.
                self.assertEqual(self.hit(640, 1), HTCLIENT)
                self.assertEqual(self.hit(30, 10), HTCLIENT)
                self.key(keys)
                back = state()
                for field in ("window", "client", "origin", "maximized", "captionstyle",
                              "caption"):
                    self.assertEqual(back[field], before[field], field)

        probe("show", SW_MAXIMIZE)
        self.settle()
        self.assertEqual(state()["maximized"], "1")
        box = layout(state()["client"][0])
        # The restore glyph: the front window's corner lit, the maximize box's corner not.
        pixel = self.shot("maximized")
        k = max(8, s(9)) // 2
        o = 2 if s(9) <= 11 else max(8, s(9)) // 4
        cx, cy = centre(box["maximize"])
        self.assertEqual(pixel(cx - k, cy - k + o), GLYPH_ACTIVE)
        self.assertEqual(pixel(cx - k, cy - k), BACKGROUND)
        self.assertEqual(pixel(cx + k, cy - k), GLYPH_ACTIVE)
        self.focus()
        self.key("F11")
        self.assertEqual(state()["window"], (0, 0) + SCREEN)
        self.key("F11")
        self.assertEqual(state()["maximized"], "1")
        probe("show", SW_RESTORE)
        self.settle()
        self.assertEqual(state()["window"], before["window"])

    def test_low_spec_caption_in_fullscreen(self):
        self.start("--low-spec")
        self.assertEqual(state()["caption"], "Varnholt 6173 [Low-Spec]" + DOT + "[F11 Fullscreen]")
        self.key("F11")
        self.assertEqual(state()["caption"], "Varnholt 6173 [Low-Spec]" + DOT + "[F11 Windowed]")

    def test_window_menu_from_the_icon_and_the_caption(self):
        self.start()
        box = layout(state()["client"][0])
        self.click(*centre(box["icon"]))
        items = self.menu_dump("system")
        self.assertEqual(items[-5:], [
            ("0", "0", ""), ("40001", "0", "Toggle Fullscreen\\tF11"),
            ("40010", "0", "Mute / Unmute Audio\\tCtrl+M"), ("40011", "0", "Clear Game Cache..."),
            ("40013", "0", "Reload Client\\tCtrl+Shift+R")])
        # From the bottom: Reload, Clear, Mute, Toggle Fullscreen.
        self.key("Up", "Up", "Up", "Up", "Return")
        self.assertEqual(state()["window"], (0, 0) + SCREEN)
        self.key("F11")
        self.assertEqual(state()["captionstyle"], "1")

        # A real right click on the caption area opens the same menu at the cursor.
        self.click(box["text_left"] + 300, s(16), button="3")
        self.assertEqual(self.menu_dump("system")[-4][2], "Toggle Fullscreen\\tF11")
        self.key("Up", "Up", "Up", "Return")
        self.assertEqual(self.log()[-1], "browser: muted=1")

        # The system's own way in, Alt+Space, opens it too.
        self.focus()
        self.key("alt+space")
        self.assertEqual(self.menu_dump("system")[-4][2], "Toggle Fullscreen\\tF11")
        self.key("Up", "Up", "Up", "Return")
        self.assertEqual(self.log()[-1], "browser: muted=0")

    def test_a_right_click_on_the_strip_opens_the_window_menu_with_its_states(self):
        """Real right clicks through X on the caption part of the strip, restored and maximized:
        the window menu opens at the cursor with the standard items of that state."""
        self.start()
        menu_window = "#32768@" + Path(PROGRAM).name
        states = self.data / "menu-system-states.txt"
        cases = [
            # window state, Restore Move Size Minimize Maximize enabled
            ("restored", "0 1 1 1 1"),
            ("maximized", "1 0 0 1 0"),
        ]
        for name, expected in cases:
            with self.subTest(name):
                if name == "maximized":
                    self.click(*centre(layout(state()["client"][0])["maximize"]))
                    self.assertEqual(state()["maximized"], "1")
                point = (layout(state()["client"][0])["text_left"] + s(40), s(16))
                screen = self.client_to_screen(*point)
                self.click(*point, button="3")
                items = self.menu_dump("system")
                self.assertEqual(items[-4][2], "Toggle Fullscreen\\tF11")
                wh.wait_for(states.exists, 10, what="the open menu's states")
                time.sleep(0.1)
                self.assertEqual(states.read_text().strip(), expected)
                states.unlink()
                shown = wh.run(PROBE, [menu_window, "state"])
                self.assertEqual(shown.returncode, 0, "no menu window")
                origin = [l for l in shown.stdout.decode().replace("\r", "").splitlines()
                          if l.startswith("window ")][0].split()[1:3]
                self.assertEqual(tuple(int(v) for v in origin), screen)
                self.key("Escape")
        # The menu is the window's own: Restore from it.
        self.click(layout(state()["client"][0])["text_left"] + s(40), s(16), button="3")
        self.menu_dump("system")
        self.key("r")
        wh.wait_for(lambda: state()["maximized"] == "0", 10, interval=0.2, what="restored")

    def test_launcher_menu_items_checks_and_choices(self):
        self.start()
        gear = centre(layout(state()["client"][0])["menu"])

        def expected(muted, low_spec, fullscreen):
            return [("40010", "1" if muted else "0",
                     "Audio Muted\\tCtrl+M" if muted else "Mute Audio\\tCtrl+M"),
                    ("40011", "0", "Clear Game Cache..."),
                    ("40013", "0", "Reload Client\\tCtrl+Shift+R"), ("0", "0", ""),
                    ("40014", "1" if low_spec else "0", "Low-Spec Mode (Save RAM)"),
                    ("40001", "1" if fullscreen else "0", "Fullscreen\\tF11"),
                    ("40015", "0", "Open Data Folder"), ("0", "0", ""),
                    ("40012", "0", "Reset All Site Data...")]

        self.click(*gear)
        self.assertEqual(self.menu_dump("launcher"), expected(False, False, False))
        self.key("Escape")
        self.assertEqual(self.log(), [])
        self.assertEqual(self.settings(), "")

        # First item: mute.
        self.click(*gear)
        self.menu_dump("launcher")
        self.key("Down", "Return")
        self.assertEqual(self.log(), ["browser: muted=1"])
        self.click(*gear)
        self.assertEqual(self.menu_dump("launcher"), expected(True, False, False))

        # Fourth item (the separator is skipped): low-spec.
        self.key("Down", "Down", "Down", "Down", "Return")
        self.assertEqual(self.log()[-1], "browser: low_spec=1")
        self.assertIn("[Options]\nLowSpec=1", self.settings())
        self.assertEqual(state()["caption"], "Varnholt 6173 [Low-Spec]" + DOT + "[F11 Fullscreen]")
        self.click(*gear)
        self.assertEqual(self.menu_dump("launcher"), expected(True, True, False))

        # Fifth: fullscreen. Without a strip there is no gear; F11 comes back.
        self.key("Down", "Down", "Down", "Down", "Down", "Return")
        self.assertEqual(state()["window"], (0, 0) + SCREEN)
        self.key("F11")
        self.click(*gear)
        self.assertEqual(self.menu_dump("launcher"), expected(True, True, False))
        self.key("Down", "Down", "Down", "Down", "Return")
        self.assertEqual(self.log()[-1], "browser: low_spec=0")
        self.assertIn("LowSpec=0", self.settings())
        self.assertEqual(state()["caption"], "Varnholt 6173" + DOT + "[F11 Fullscreen]")

    def test_non_client_answers(self):
        self.start()
        width, height = state()["client"]
        box = layout(width)
        cases = [
            ((0, 0), HTTOPLEFT), ((s(10) - 1, s(5) - 1), HTTOPLEFT), ((s(10), 0), HTTOP),
            ((width // 2, s(5) - 1), HTTOP), ((width - s(10) - 1, 0), HTTOP),
            ((width - s(10), 0), HTTOPRIGHT), ((width - 1, s(5) - 1), HTTOPRIGHT),
            # Buttons under the band are the launcher's, the rest of the strip is caption.
            ((width - 1, s(5)), HTCLIENT), (centre(box["icon"]), HTCLIENT),
            (centre(box["menu"]), HTCLIENT), (centre(box["minimize"]), HTCLIENT),
            (centre(box["maximize"]), HTCLIENT), ((width // 2, s(5)), HTCAPTION),
            ((width // 2, s(32) - 1), HTCAPTION), ((box["menu"][2], s(16)), HTCAPTION),
            ((width // 2, s(32)), HTCLIENT), ((width // 2, height - 10), HTCLIENT),
            ((-2, height // 2), HTLEFT),
        ]
        for point, answer in cases:
            self.assertEqual(self.hit(*point), answer, point)

        outer = state()["window"]
        answer, left, top, right, bottom = (int(v) for v in probe("calc", *outer).split())
        self.assertEqual(answer, 0)
        self.assertEqual(top, outer[1], "no caption and no top border")
        self.assertGreater(left, outer[0])
        self.assertLess(right, outer[2])
        self.assertLess(bottom, outer[3])

        self.assertEqual(probe("activate", 1).strip(), "1")

        probe("show", SW_MAXIMIZE)
        self.settle()
        width = state()["client"][0]
        self.assertEqual(self.hit(width - 2, 0), HTCLIENT, "the close button, maximized")
        self.assertEqual(self.hit(width // 2, 0), HTCAPTION)
        self.assertEqual(self.hit(0, 0), HTCAPTION)
        outer = state()["window"]
        self.assertLess(outer[1], 0, "a maximized frame hangs over the screen's top")
        top = int(probe("calc", *outer).split()[2])
        self.assertEqual(top, 0, "raised to the work area's top")

        self.focus()
        self.key("F11")
        answer, *rect = (int(v) for v in probe("calc", 0, 0, *SCREEN).split())
        self.assertEqual((answer, *rect), (0, 0, 0) + SCREEN)

    def test_caption_buttons(self):
        self.start()
        box = layout(state()["client"][0])
        self.click(*centre(box["maximize"]))
        self.assertEqual(state()["maximized"], "1")
        box = layout(state()["client"][0])
        self.click(*centre(box["maximize"]))
        self.assertEqual(state()["maximized"], "0")
        box = layout(state()["client"][0])
        self.click(*centre(box["minimize"]))
        self.assertEqual(state()["iconic"], "1")
        probe("show", SW_RESTORE)
        self.settle()
        self.assertEqual(state()["iconic"], "0")
        self.click(*centre(box["close"]))
        self.assertEqual(self.proc.wait(10), 0)

    def test_top_band_of_the_close_button_resizes_unless_maximized(self):
        self.start()
        before = state()
        width = before["client"][0]
        # Restored: the top pixels belong to the resize band, so a click there closes nothing.
        self.click(width - s(10) - 2, 1)
        self.assertIsNone(self.proc.poll())
        self.assertEqual(state()["window"], before["window"])
        self.click(width - s(21), s(5) + 2)
        self.assertEqual(self.proc.wait(10), 0, "just below the band the button closes")

        self.start()
        probe("show", SW_MAXIMIZE)
        self.settle()
        self.assertEqual(state()["maximized"], "1")
        self.click(state()["client"][0] - s(10) - 2, 1)
        self.assertEqual(self.proc.wait(10), 0, "maximized, the same pixels close the window")

    def test_the_rest_of_the_strip_drags_and_double_click_maximizes(self):
        self.start()
        before = state()
        box = layout(before["client"][0])
        x, y = box["text_left"] + 200, s(16)
        sx, sy = self.client_to_screen(x, y)
        wh.xdotool("mousemove", str(sx), str(sy), "mousedown", "1")
        self.settle()
        for step in range(1, 6):
            wh.xdotool("mousemove", str(sx + 8 * step), str(sy + 6 * step))
            time.sleep(0.05)
        wh.xdotool("mouseup", "1")
        self.settle()
        left, top, right, bottom = before["window"]
        wh.wait_for(lambda: state()["window"] == (left + 40, top + 30, right + 40, bottom + 30),
                    5, interval=0.1, what="the window to follow the drag")
        self.park_mouse()

        sx, sy = self.client_to_screen(x, y)
        wh.xdotool("mousemove", str(sx), str(sy), "click", "--repeat", "2", "--delay", "80", "1")
        wh.wait_for(lambda: state()["maximized"] == "1", 5, interval=0.1,
                    what="a double click on the caption to maximize")
        self.assertIsNone(self.proc.poll())

    def test_double_click_on_the_icon_closes(self):
        self.start()
        x, y = centre(layout(state()["client"][0])["icon"])
        probe("post", WM_LBUTTONDBLCLK, 0, (y << 16) | x)
        self.assertEqual(self.proc.wait(10), 0)


GEOMETRY = ["test_strip_colours_icon_gear_glyphs_and_text", "test_non_client_answers",
            "test_fullscreen_by_f11_and_alt_enter_and_the_way_back",
            "test_a_right_click_on_the_strip_opens_the_window_menu_with_its_states"]

if __name__ == "__main__":
    loader = unittest.TestLoader()
    if DPI == 144:
        suite = unittest.TestSuite(TitleWindow(name) for name in GEOMETRY)
    else:
        suite = loader.loadTestsFromTestCase(TitleWindow)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
