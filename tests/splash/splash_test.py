#!/usr/bin/env python3
"""The splash window on a real display: its size and place, the ring, the bar track, the fill,
the sweep and its stop, the text colours, and closing it (also while the real launcher's worker
downloads an update). Screenshots are kept among the test's artefacts. Runs in both harness
prefixes (96 and 144 dpi)."""
import os
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "updater"))
import winharness as wh  # noqa: E402
from https_server import pattern_bytes  # noqa: E402
from update_fixture import PatchServer, Route, manifest  # noqa: E402

DRIVER, SENDER, LAUNCHER, LOADER = sys.argv[1:5]
CLASS = "VarnholtSplashWindowClass"
# Other tests may run the launcher in the same prefix meanwhile, with a splash window of the same
# class in the same place; every message and every look at the screen is for the window of the
# program this test started. Generous waits for a process to end: under a full parallel run
# starting and ending a Wine process can take seconds.
EXIT_WAIT = 60
WM_CLOSE = 0x0010
WM_APP_WORKER_DONE = 0x8002

BACKGROUND = (11, 16, 24)
BORDER = (182, 146, 58)
TITLE = (243, 214, 120)
STATUS = (238, 243, 250)
TRACK = (30, 42, 59)
FILL = (235, 198, 92)
SEGMENT = (212, 175, 55)
DETAIL = (159, 176, 199)

DPI = 144 if os.environ.get("VARNHOLT_PREFIX") == "dpi144" else 96


def s(value):
    """MulDiv(value, dpi, 96) for the positive design values used here."""
    return (value * DPI + 48) // 96


class Splash:
    """Where the splash should be on the screen, and its parts in client coordinates."""

    def __init__(self, screen):
        self.width, self.height = s(460), s(200)
        self.x = (screen.width - self.width) // 2
        self.y = (screen.height - self.height) // 2
        w = self.width
        self.title = (s(24), s(24), w - s(24), s(60))
        self.status = (s(24), s(72), w - s(24), s(102))
        self.track = (s(34), s(116), w - s(34), s(128))
        self.detail = (s(24), s(140), w - s(24), s(172))

    def on_screen(self, rect):
        left, top, right, bottom = rect
        return (self.x + left, self.y + top, self.x + right, self.y + bottom)

    def pixel(self, image, x, y):
        return image.pixel(self.x + x, self.y + y)

    def bar_rows(self, image):
        left, top, right, bottom = self.on_screen(self.track)
        return [[image.pixel(x, y) for x in range(left, right)] for y in range(top, bottom)]


def ring(left, top, right, bottom):
    """The pixels of the one-pixel outline of [left, right) x [top, bottom)."""
    for x in range(left, right):
        yield x, top
        yield x, bottom - 1
    for y in range(top, bottom):
        yield left, y
        yield right - 1, y


class SplashCase(unittest.TestCase):
    def setUp(self):
        self.procs = []
        self.program = None

    def tearDown(self):
        for proc, program in self.procs:
            if proc.poll() is None:
                wh.run(SENDER, [CLASS, str(WM_CLOSE), "post", program])
                try:
                    proc.wait(EXIT_WAIT)
                except Exception:
                    proc.kill()

    def start(self, program, args=(), cwd=None):
        """Starts a program whose splash window the test then talks to."""
        self.program = wh.windows_path(program)
        proc = wh.start(program, args, cwd=cwd)
        self.procs.append((proc, self.program))
        return proc

    def drive(self, bar, title, status, detail, busy=False):
        return self.start(DRIVER, [bar, title, status, detail] + (["busy"] if busy else []))

    def window_rect(self):
        """(left, top, right, bottom) of the visible splash of the started program, or None."""
        done = wh.run(SENDER, [CLASS, "rect", "-", self.program])
        if done.returncode != 0:
            return None
        *rect, visible = (int(v) for v in done.stdout.split())
        return tuple(rect) if visible else None

    def shot(self, name):
        """A screenshot once the started program's splash is up and has painted its frame."""
        rect = wh.wait_for(self.window_rect, 60, interval=0.1, what="the splash window")
        screen = wh.screenshot(name)
        splash = Splash(screen)
        self.assertEqual(rect, (splash.x, splash.y, splash.x + splash.width,
                                splash.y + splash.height), "size and centred place")

        def painted():
            image = wh.screenshot(name)
            if (splash.pixel(image, 1, 1) == BORDER and splash.pixel(image, 0, 0) == BACKGROUND
                    and splash.pixel(image, *(c - 1 for c in splash.track[2:])) in (TRACK, FILL, SEGMENT)):
                return image
            return None
        return wh.wait_for(painted, 30, interval=0.1, what="the splash to paint"), splash

    def send(self, message, how):
        self.assertEqual(wh.run(SENDER, [CLASS, str(message), how, self.program]).returncode, 0)

    def check_frame(self, image, splash):
        # The pixels right outside belong to the (black) root window, so this fixes the size and
        # the centred position exactly.
        for x, y in ring(-1, -1, splash.width + 1, splash.height + 1):
            self.assertNotEqual(splash.pixel(image, x, y), BACKGROUND, (x, y))
        for x, y in ring(0, 0, splash.width, splash.height):
            self.assertEqual(splash.pixel(image, x, y), BACKGROUND, (x, y))
        # The outline is s(1) pixels wide (2 at 144 dpi), drawn inwards from the second ring.
        pen = max(1, s(1))
        for k in range(1, pen + 1):
            for x, y in ring(k, k, splash.width - k, splash.height - k):
                self.assertEqual(splash.pixel(image, x, y), BORDER, (x, y))
        for x, y in ring(pen + 1, pen + 1, splash.width - pen - 1, splash.height - pen - 1):
            self.assertEqual(splash.pixel(image, x, y), BACKGROUND, (x, y))

    def check_track_edges(self, image, splash):
        left, top, right, bottom = splash.track
        bar = (TRACK, FILL, SEGMENT)
        for x, y in ring(left, top, right, bottom):
            self.assertIn(splash.pixel(image, x, y), bar, (x, y))
        for x, y in ring(left - 1, top - 1, right + 1, bottom + 1):
            self.assertEqual(splash.pixel(image, x, y), BACKGROUND, (x, y))

    def check_text(self, image, splash, rect, colour, min_pixels=5):
        inside = image.count(splash.on_screen(rect), colour)
        self.assertGreaterEqual(inside, min_pixels, "text pixels of %s in %s" % (colour, rect))
        everywhere = image.count(splash.on_screen((0, 0, splash.width, splash.height)), colour)
        self.assertEqual(everywhere, inside, "pixels of %s outside %s" % (colour, rect))

    def test_determinate_half_with_text(self):
        long_status = "Downloading update 1004 from the patch server " * 4
        self.drive("50", "VARNHOLT 6173", long_status, "12.5 MB of 25.0 MB")
        image, splash = self.shot("determinate-50")
        self.check_frame(image, splash)
        self.check_track_edges(image, splash)
        left, top, right, bottom = splash.track
        self.assertEqual((left, top, right, bottom),
                         (34, 116, 426, 128) if DPI == 96 else (51, 174, 639, 192))
        fill_end = left + (right - left) * 50 // 100
        self.assertEqual(fill_end, 230 if DPI == 96 else 345)
        for row in splash.bar_rows(image):
            self.assertEqual(row, [FILL] * (fill_end - left) + [TRACK] * (right - fill_end))
        self.check_text(image, splash, splash.title, TITLE)
        # The long status line stays on its one line, inside its rectangle.
        self.check_text(image, splash, splash.status, STATUS)
        self.check_text(image, splash, splash.detail, DETAIL)

    def test_full_and_empty_bars(self):
        for percent, colour in (("100", FILL), ("250", FILL), ("0", TRACK), ("-3", TRACK)):
            with self.subTest(percent=percent):
                proc = self.drive(percent, "T", "S", "D")
                image, splash = self.shot("determinate-" + percent)
                for row in splash.bar_rows(image):
                    self.assertEqual(set(row), {colour})
                self.send(WM_CLOSE, "post")
                self.assertEqual(proc.wait(EXIT_WAIT), 0)

    def test_sweep_moves_and_stands_still_after_the_done_message(self):
        self.drive("sweep", "VARNHOLT 6173", "Checking for updates...", "Desktop Mode")
        image, splash = self.shot("sweep-1")
        self.check_frame(image, splash)
        self.check_track_edges(image, splash)
        first = splash.bar_rows(image)
        second = wh.wait_for(lambda: (lambda rows: rows if rows != first else None)(
            splash.bar_rows(wh.screenshot("sweep-2"))), 10, interval=0.1, what="the segment to move")
        for rows in (first, second):
            self.assertLessEqual({p for row in rows for p in row}, {TRACK, SEGMENT})
            # Every row shows the same segment, at most a quarter of the track (or s(60)) wide.
            self.assertTrue(all(row == rows[0] for row in rows))
            self.assertLessEqual(rows[0].count(SEGMENT), max((splash.track[2] - splash.track[0]) // 4, s(60)))

        # Sent: the timer is gone once this returns. A paint asked for before may still be on
        # its way to the screen, so the bar counts as settled once two looks agree; after that a
        # second (a sweep moves 125 pixels a second) must change nothing.
        self.send(WM_APP_WORKER_DONE, "send")
        previous = [None]

        def settled():
            rows = splash.bar_rows(wh.screenshot("done-1"))
            same, previous[0] = rows == previous[0], rows
            return rows if same else None
        third = wh.wait_for(settled, 10, interval=0.3, what="the bar to settle")
        time.sleep(1.0)
        fourth = splash.bar_rows(wh.screenshot("done-2"))
        self.assertEqual(third, fourth, "the bar stands still after the done message")
        # The splash stays up (the main window is created hidden) until it is closed.
        self.send(WM_CLOSE, "post")
        self.assertEqual(self.procs[0][0].wait(EXIT_WAIT), 0)

    def test_close_while_the_worker_is_busy_ends_with_exit_code_0(self):
        proc = self.drive("sweep", "VARNHOLT 6173", "Downloading...", "Desktop Mode", busy=True)
        self.shot("busy")
        self.send(WM_CLOSE, "post")
        # The driver waits at most 10 s for its worker and exits with 3 when it does not end, so
        # 0 says the worker stopped in time; the wait here only bounds the process's own exit.
        self.assertEqual(proc.wait(EXIT_WAIT), 0)

    def launcher_copy(self):
        """A copy of the launcher beside a loader that never answers: whatever the worker does,
        the run stops at the hidden main window and the splash stays up. A name of its own:
        tools of other tests find the launcher by its file name."""
        folder = Path(tempfile.mkdtemp(prefix="splash-launcher-",
                                       dir=os.environ.get("VARNHOLT_BINARY_DIR")))
        self.addCleanup(shutil.rmtree, folder, True)
        exe = folder / "VarnholtDesktop-splash.exe"
        shutil.copy(LAUNCHER, exe)
        shutil.copy(LOADER, folder / "WebView2Loader.dll")
        return exe

    def test_closing_the_launchers_splash_during_a_download_stops_the_worker(self):
        shutil.rmtree(wh.data_root(), ignore_errors=True)
        exe = self.launcher_copy()
        # A first run installs the embedded client; its patch server does not exist, so the
        # worker is done at once.
        proc = self.start(exe, cwd=exe.parent)
        wh.wait_for(lambda: any(m.startswith("patch_worker: auto_patch=")
                                for m in wh.log_messages()), 60, interval=0.2,
                    what="the first run's worker")
        self.shot("installing-run")
        self.send(WM_CLOSE, "post")
        self.assertEqual(proc.wait(EXIT_WAIT), 0)

        # Now the installed client names a patch server whose archive comes very slowly.
        archive = b"PK" + pattern_bytes(4 * 1024 * 1024)
        server = PatchServer(None, routes={
            "/win/patches.txt": Route(body=b"1004.zip\n"),
            "/win/1004.zip": Route(body=archive, rate=64 * 1024)}).start()
        self.addCleanup(server.stop)
        dist = wh.data_root() / "dist"
        (dist / "server.json").write_text(manifest(server.url("/win/patches.txt")))
        before = sorted(p.name for p in dist.iterdir())
        proc = self.start(exe, cwd=exe.parent)
        wh.wait_for(lambda: server.asked("/win/1004.zip"), 60, interval=0.2,
                    what="the archive download")

        # The bar shows the download's share once some bytes are in.
        def filling():
            image, splash = self.shot("downloading")
            rows = splash.bar_rows(image)
            return (image, splash) if FILL in rows[0] and TRACK in rows[0] else None
        image, splash = wh.wait_for(filling, 60, interval=0.3, what="the download's fill")
        self.check_text(image, splash, splash.status, STATUS)

        self.send(WM_CLOSE, "post")
        self.assertEqual(proc.wait(EXIT_WAIT), 0)
        # The worker's closing line: it came back from the cancelled transfer instead of being
        # left behind when the 10-second wait ran out.
        messages = wh.log_messages()
        self.assertTrue(messages[0].startswith("startup: dataRoot="))
        self.assertTrue(messages[-1].startswith("patch_worker: auto_patch=noop version=1003"),
                        messages)
        # The installed client is untouched; at most the first attempt's partial file is left.
        self.assertEqual(sorted(p.name for p in dist.iterdir()), before)
        self.assertEqual((dist / "version.txt").read_text().strip(), "1003")
        left = wh.data_names(wh.data_root())
        self.assertIn(left, (["dist", "launcher.log"], ["dist", "launcher.log", "patch_download.zip"]))
        if "patch_download.zip" in left:
            self.assertLess((wh.data_root() / "patch_download.zip").stat().st_size, len(archive))

    def test_the_launcher_shows_the_splash_and_ends_with_0_when_it_is_closed(self):
        shutil.rmtree(wh.data_root(), ignore_errors=True)
        exe = self.launcher_copy()
        proc = self.start(exe, cwd=exe.parent)
        image, splash = self.shot("launcher")
        self.check_frame(image, splash)
        self.check_track_edges(image, splash)
        self.check_text(image, splash, splash.title, TITLE)
        self.check_text(image, splash, splash.status, STATUS)
        self.check_text(image, splash, splash.detail, DETAIL)
        self.send(WM_CLOSE, "post")
        self.assertEqual(proc.wait(EXIT_WAIT), 0)
        self.assertTrue(wh.log_messages()[0].startswith("startup: dataRoot="))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
