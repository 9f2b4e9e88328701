#!/usr/bin/env python3
"""The whole road of VarnholtDesktop.exe under Wine and Xvfb: a launcher built for a patch server
on this machine, the stand-in WebView2 runtime beside a copy of it, and a real HTTPS patch server
on 127.0.0.1 with the run's certificate authority.

Every start checks the whole log in order with its exact texts, the client folder and what else
lies in the data folder, the stand-in's transcript and the answers it received, and the exit code.
Screenshots of the splash while downloading and of the main window are kept as artefacts.

A build in which no allocation made with std::nothrow succeeds (--alloc-fault-exe) shows that the
browser start's failure to make its completion handler waits for the download.

The same road with a launcher that requires signed updates (--signed-exe), whose keys are in the
--signing folder: a signed update applied, and every kind of unsigned or wrongly signed archive
refused with the installed client running.

Usage: road_test.py --exe EXE --port N --standin DIR --tools DIR --embedded ZIP
                    --signed-exe EXE --signing DIR --alloc-fault-exe EXE"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
import unittest
import zipfile
import zlib
from pathlib import Path

import road_fixture as rf
from road_fixture import MAIN_CLASS, SPLASH_CLASS, Launch, Route, wh
from road_guards import Guards

ARGS = None
SPLASH_RECT = (410, 300, 460, 200)           # centred on the 1280 x 800 display at 96 dpi
TRACK = (444, 416, 836, 428)                 # the splash bar's track on the screen
BAR_FILL, STRIP, STANDIN_GREEN = (235, 198, 92), (14, 19, 28), (32, 160, 96)
MAIN_RECT = (20, 40, 1240, 720)              # the default placement in a 1280 x 800 work area
WINDOW_INI = ("[Browser]\r\nMuted=0\r\n[Window]\r\nFullscreen=%d\r\nX=%d\r\nY=%d\r\nWidth=1240\r\n"
              "Height=720\r\nMaximized=0\r\n")
DESKTOP_FLAG = b"<script>window.__TAVRINE_DESKTOP__=true;</script>"
CREATE_ENV = "webview2: CreateEnv browserFolder=<system>"
START_ERROR = ("Could not start Microsoft Edge WebView2 Runtime (0x%s).\n\n"
               "Open the official WebView2 download page?\n"
               "(Windows 10/11: Evergreen Installer \u00b7 Windows 7/8.1: WebView2 v109)")
LOW_SPEC_FLAG = b"window.__TAVRINE_LOW_SPEC__=true;"


def origin():
    return "http://localhost:%d" % ARGS.port


def patch_url():
    return "https://localhost:%d/win/patches.txt" % ARGS.port


def scenario():
    """What the stand-in plays once the start page is asked for: a configuration request, a
    missing image, and the diagnostic script's messages (one posted as JSON, which is dropped)."""
    o = origin()
    return "\n".join([
        "request %s/client/config" % o,
        "request %s/img/missing.png" % o,
        "message-string doc-start href=%s/index.html" % o,
        "message-json {\"kind\":\"object\"}",
        "message-string resource-error tag=IMG url=%s/img/missing.png" % o,
        "message-string dom-state phase=login btnDisabled=false canvas=none status=",
        "message-string console.error Error: boom\\n    at main.js:3",
    ]) + "\n"


def expected_log(synced, stamp, result, version, realm="Varnholt", low_spec=0, fullscreen=0,
                 devtools=0, offered=None):
    """Every line of a run that reaches the game view and plays the scenario. `offered`: the
    version of a newer archive the patch list offered (by default the one installed, after an
    update), whose way of updating is logged."""
    if offered is None and result == "updated":
        offered = version
    o = origin()
    lines = [
        "startup: dataRoot=%s\\VarnholtDesktop lowSpec=%d muted=0 fullscreen=%d devtools=%d"
        % (wh.windows_local_appdata(), low_spec, fullscreen, devtools),
        "patch_worker: embedded zip bytes=%d" % ARGS.embedded.stat().st_size,
        "patch_worker: after sync version=%d index=1 stamp=%d" % (synced, stamp),
    ] + ([
        # The road's patch server publishes no file lists: the whole archive, and its line.
        "patch_worker: full name=%d.zip reason=no-list" % offered,
    ] if offered else []) + [
        "patch_worker: auto_patch=%s version=%d host=localhost:%d realm=%s"
        % (result, version, ARGS.port, realm),
        CREATE_ENV,
        "webview2: AddScript hr=0",
        "browser: muted=0",
        "webview2: Navigate %s/index.html" % o,
        "res: 200 index.html",
        "res: 200 /client/config (synthetic)",
        "res: 404 img/missing.png",
        "js: doc-start href=%s/index.html" % o,
        "js: resource-error tag=IMG url=%s/img/missing.png" % o,
        "js: dom-state phase=login btnDisabled=false canvas=none status=",
        "js: console.error Error: boom\n    at main.js:3",
    ]
    if result == "updated":
        # The new client goes on trial; the scenario's login screen commits it at once.
        done = next(i for i, m in enumerate(lines) if m.startswith("patch_worker: auto_patch="))
        lines.insert(done, "patch_worker: probation version=%d previous=%d failed_starts=0"
                     % (version, synced))
        ready = lines.index("js: dom-state phase=login btnDisabled=false canvas=none status=")
        lines.insert(ready + 1, "patch_worker: committed version=%d" % version)
    return lines


def env_line_in_place(log):
    """The log with the browser start's line moved to where the lines of expected_log keep it. The
    launcher asks for the environment right after it has started the worker, so that line comes
    once, after the start-up line, anywhere among the worker's lines."""
    if log.count(CREATE_ENV) != 1 or log.index(CREATE_ENV) < 1:
        return log
    log = [m for m in log if m != CREATE_ENV]
    done = next((i for i, m in enumerate(log) if m.startswith("patch_worker: auto_patch=")), None)
    if done is not None:
        log.insert(done + 1, CREATE_ENV)
    return log


def rewritten(page, low_spec):
    """The start page as the launcher serves the demo client's: the loading overlay's style up to
    the end of the APK flag's script dropped, the desktop flag first in the head."""
    start = page.index(b"<style>.loading-overlay-dock{")
    end = page.index(b"</script>", page.index(b"window.__TAVRINE_APK__=true;")) + len(b"</script>")
    page = page[:start] + page[end:]
    flag = DESKTOP_FLAG
    if low_spec:
        flag = flag[:-len(b"</script>")] + LOW_SPEC_FLAG + (
            b"try{if((window.devicePixelRatio||1)>1.5){Object.defineProperty(window,"
            b"'devicePixelRatio',{get:()=>1.5,configurable:true});}}catch{}</script>")
    head = page.index(b"<head>") + len(b"<head>")
    return page[:head] + flag + page[head:]


def in_order(lines, wanted):
    """The indices of the wanted line prefixes, one after the other; None if one is missing."""
    found, at = [], 0
    for prefix in wanted:
        at = next((i for i in range(at, len(lines)) if lines[i].startswith(prefix)), None)
        if at is None:
            return None
        found.append(at)
        at += 1
    return found


class Road(Guards, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The placements and pixels below are those of the harness display.
        geometry = wh.xdotool("getdisplaygeometry")
        if geometry.returncode != 0 or geometry.stdout.split() != ["1280", "800"]:
            raise RuntimeError("no 1280 x 800 harness display: %r" % geometry.stderr)
        cls.base = wh.artifacts_dir() / "work"
        shutil.rmtree(cls.base, ignore_errors=True)
        cls.base.mkdir(parents=True)
        cls.served = cls.base / "served"
        (cls.served / "win").mkdir(parents=True)
        host = "localhost:%d" % ARGS.port
        archives = cls.base / "archives"
        archives.mkdir()
        # 1004: big enough to watch the download, with a realm of its own. 1005: many files, so
        # that its extraction takes a while. 1006: the plain demo client.
        cls.v1004 = rf.pack_client(archives / "1004.zip", 1004, patch_url(), host, "Nordmark",
                                   {"media/intro.bin": rf.incompressible(1500000, 1004)})
        cls.v1005 = rf.pack_client(archives / "1005.zip", 1005, patch_url(), host, "Sudmark",
                                   {"media/tiles/t%04d.txt" % i: b"tile %d\n" % i * 20
                                    for i in range(1500)})
        cls.v1006 = rf.pack_client(archives / "1006.zip", 1006, patch_url(), host, "Westmark")
        embedded = ARGS.embedded.read_bytes()
        cls.embedded_install = rf.archive_files(embedded)
        cls.embedded_install[".bundled_stamp"] = b"%d:%08x" % (len(embedded),
                                                                zlib.crc32(embedded))
        cls.server = None
        rf.make_prefix(ARGS.tools)

    @classmethod
    def tearDownClass(cls):
        rf.stop_prefix()

    def setUp(self):
        self.data = wh.data_root()
        shutil.rmtree(self.data, ignore_errors=True)
        self.name = self.id().split(".")[-1]
        self.runs = 0

    def tearDown(self):
        self.stop_server()

    # The patch server ---------------------------------------------------------------------------

    def serve(self, listing, archives=(), rate=None, routes=None):
        """Serves the patch list and the given archives (at `rate` bytes per second if given)."""
        self.stop_server()
        (self.served / "win" / "patches.txt").write_text(listing)
        table = {"/win/%s" % a.name: Route(body=a.read_bytes(), rate=rate) for a in archives}
        table.update(routes or {})
        self.server = rf.start_patch_server(self.served, table, ARGS.port)
        return self.server

    def stop_server(self):
        if self.server is not None:
            self.server.stop()
            self.server = None

    def asked(self, path):
        return [r for r in self.server.requests if r["path"] == path] if self.server else []

    # Starts -------------------------------------------------------------------------------------

    def launch(self, args=(), what=None, exe=None, env=None):
        """Starts a run; `env` adds to what the stand-in runtime is told."""
        self.runs += 1
        name = "%s/%d-%s" % (self.name, self.runs, what or "run")
        run = Launch(exe or ARGS.exe, ARGS.standin, ARGS.tools, name, scenario(), args)
        run.env.update(env or {})
        self.addCleanup(run.kill)
        return run.start()

    def launch_downloading(self, what):
        """Starts the launcher and waits until a tenth of 1004's download is on disk."""
        total = self.v1004.stat().st_size
        download = self.data / "patch_download.zip"
        run = self.launch(what=what)
        wh.wait_for(lambda: (run.check_running(), download.exists()
                             and download.stat().st_size > total // 10)[1], 60,
                    what="the download under way")
        return run

    def play_and_close(self, run, expected, screenshot=None, drag=None, settled=None):
        """Waits for the game view and the scenario's end, drags the window by its title strip
        when asked to (dx, dy), closes it and checks the exit code and the log. Returns the main
        window's (visible, x, y, w, h, title) as first shown, or once it is `settled` when that
        is given (a window that goes fullscreen after it is shown changes its size before its
        title)."""
        try:
            return self._play_and_close(run, expected, screenshot, drag, settled)
        finally:
            # A failed case leaves no launcher behind for the next one.
            run.kill()

    def _play_and_close(self, run, expected, screenshot, drag, settled):
        shown = run.wait_main_shown()
        if settled:
            shown = wh.wait_for(lambda: run.window(MAIN_CLASS) == settled and settled, 20,
                                interval=0.1, what="the main window to settle")
        self.assertIsNone(run.window(SPLASH_CLASS), "the splash outlived the hand-over")
        wh.wait_for(lambda: "scenario done" in run.transcript_lines(), 60,
                    what="the end of the scenario")
        wh.wait_for(lambda: len(run.log()) >= len(expected), 30, what="the last log line")
        if screenshot:
            self.check_main_window(screenshot, shown)
        if drag:
            self.drag(run, shown, *drag)
        self.assertTrue(run.close(MAIN_CLASS))
        self.assertEqual(run.wait(30), 0)
        self.assertEqual(env_line_in_place(run.log()), expected)
        return shown

    def drag(self, run, shown, dx, dy):
        """Drags the window by a point of its strip right of the title, in small steps."""
        _, x, y, w, h, _ = shown
        sx, sy = x + w // 2, y + 15
        wh.xdotool("mousemove", str(sx), str(sy))
        wh.xdotool("mousedown", "1")
        for i in range(1, 11):
            wh.xdotool("mousemove", str(sx + dx * i // 10), str(sy + dy * i // 10))
            time.sleep(0.03)
        wh.xdotool("mouseup", "1")
        wh.wait_for(lambda: run.window(MAIN_CLASS)[1:3] == (x + dx, y + dy), 20, interval=0.1,
                    what="the window to move")

    def check_main_window(self, name, shown):
        """Screenshots until the web view (the stand-in's green fill) shows below the dark strip,
        or in fullscreen over the whole window; the last one is kept."""
        _, x, y, w, h, _ = shown
        strip = STANDIN_GREEN if (w, h) == (1280, 800) else STRIP
        seen = []

        def painted():
            image = wh.screenshot(name)
            seen[:] = [image.pixel(x + w // 2, y + h // 2), image.pixel(x + w // 2, y + 8)]
            return seen == [STANDIN_GREEN, strip]
        try:
            wh.wait_for(painted, 20, interval=0.2, what="the main window painted")
        except AssertionError:
            self.fail("web view and strip pixels %r, expected %r" % (seen, [STANDIN_GREEN, strip]))

    def check_served(self, run, low_spec=False, realm="Varnholt"):
        """The stand-in's first three answers: the rewritten start page, the configuration with
        the client's realm, and the 404 of the missing image."""
        fields, body = run.answered(1)
        self.assertEqual(fields["uri"], origin() + "/index.html")
        self.assertEqual((fields["answered"], fields["status"]), ("1", "200"))
        page = (self.data / "dist" / "index.html").read_bytes()
        self.assertEqual(body, rewritten(page, low_spec))
        fields, body = run.answered(2)
        self.assertEqual(json.loads(body), {"realm": realm, "version": "desktop-1.0"})
        fields, body = run.answered(3)
        self.assertEqual((fields["status"], body), ("404", b""))

    def check_transcript(self, run, extra=()):
        lines = run.transcript_lines()
        o = origin()
        wanted = [
            "CreateCoreWebView2EnvironmentWithOptions browserExecutableFolder=null "
            "userDataFolder=\"%s\\\\VarnholtDesktop\\\\webview2\" environmentOptions=null"
            % wh.windows_local_appdata().replace("\\", "\\\\"),
            "Environment.CreateCoreWebView2Controller parent=",
            "Controller.put_DefaultBackgroundColor A=255 R=11 G=16 B=24",
            "WebView.AddWebResourceRequestedFilter uri=\"%s/*\" context=0" % o,
            "WebView.add_WebResourceRequested ",
            "WebView.add_WebMessageReceived ",
            "WebView.AddScriptToExecuteOnDocumentCreated ",
            "Controller.add_AcceleratorKeyPressed ",
            "WebView.put_IsMuted 0",
            "Controller.put_IsVisible 1",
            *extra,
            "WebView.Navigate uri=\"%s/index.html\"" % o,
            "raise WebResourceRequested n=1 uri=\"%s/index.html\" filtered=1" % o,
            "answer n=1 answered=1 status=200",
            "scenario done",
            "Controller.Close",
            "Environment destroyed",
        ]
        self.assertIsNotNone(in_order(lines, wanted), "\n".join(lines))
        self.assertEqual([l for l in lines if l.startswith("fail ") or "config error" in l], [])
        return lines

    def install(self, archive):
        """The client folder as an earlier update left it: the archive's files, no stamp."""
        rf.write_tree(self.data / "dist", rf.archive_files(archive))

    def assert_data(self, client, extra=(), committed=None):
        """The client folder holds exactly `client` and the data folder nothing but the client,
        the log and the settings file (and `extra`). After an update, `committed` is (version,
        previous client's version, previous client's files[, failed starts]): the client it
        replaced stays beside it until the next start, the trial's record says committed."""
        self.assertEqual(rf.tree(self.data / "dist"), client)
        if committed:
            extra = (*extra, "dist_prev", "probation.txt")
            version, previous, files, failed = (*committed, 0)[:4]
            self.assertEqual(rf.tree(self.data / "dist_prev"), files)
            self.assertEqual((self.data / "probation.txt").read_bytes(),
                             b"version=%d\nprevious=%d\nfailed_starts=%d\nstart_open=0\n"
                             b"committed=1\n" % (version, previous, failed))
        self.assertEqual(rf.names(self.data), sorted(["dist", "launcher.log", "window.ini",
                                                      *extra]))

    # The cases ----------------------------------------------------------------------------------

    def test_first_start_then_second_start(self):
        rate = 400000
        self.serve("1003.zip\n1004.zip\n", [self.v1004], rate=rate)
        total = self.v1004.stat().st_size
        download = self.data / "patch_download.zip"
        run = self.launch(what="first")

        # While the download runs the splash is up and its bar follows the bytes on disk.
        def size():
            return download.stat().st_size if download.exists() else 0
        left, top, right, bottom = TRACK
        fills = []
        for share in (0.3, 0.7):
            wh.wait_for(lambda: (run.check_running(), size() >= total * share)[1], 60,
                        what="%d%% of the download" % (share * 100))
            before = size()
            image = wh.screenshot("first-start-splash-downloading-%d" % (share * 100))
            after = size()
            self.assertEqual(run.window(SPLASH_CLASS), (True, *SPLASH_RECT, "Varnholt 6173"))
            filled = image.count((left, top + 6, right, top + 7), BAR_FILL)
            self.assertEqual(image.pixel(left, top + 6), BAR_FILL)
            # The painter may lag behind the bytes under load: allow a second of the download.
            low = (right - left) * 85 * max(0, before - rate) // total // 100 - 4
            high = (right - left) * 85 * after // total // 100 + 4
            self.assertTrue(0 < filled and low <= filled <= high, (low, filled, high))
            fills.append(filled)
        self.assertLess(fills[0], fills[1])

        # The user moves the window before closing it.
        first = self.play_and_close(run, expected_log(1003, 1, "updated", 1004, "Nordmark"),
                                    screenshot="first-start-main-window", drag=(60, 30))
        self.assertEqual(first, (True, *MAIN_RECT, "Varnholt 6173  \u00b7  [F11 Fullscreen]"))
        installed = rf.archive_files(self.v1004)
        self.assert_data(installed, committed=(1004, 1003, self.embedded_install))
        self.assertEqual((self.data / "dist" / "version.txt").read_bytes(), b"1004\n")
        self.assertEqual(json.loads((self.data / "dist" / "server.json").read_bytes())
                         ["win_patch_url"], patch_url())
        moved = WINDOW_INI % (0, 80, 70)
        self.assertEqual((self.data / "window.ini").read_bytes().decode(), moved)
        self.check_served(run, realm="Nordmark")
        lines = self.check_transcript(run)
        bounds = [l for l in lines if l.startswith("Controller.put_Bounds")]
        self.assertEqual(len(self.asked("/win/patches.txt")), 1)
        self.assertRegex(self.asked("/win/patches.txt")[0]["query"], r"^_t=\d+$")
        self.assertEqual(len(self.asked("/win/1004.zip")), 1)
        self.assertEqual(self.asked("/win/1004.zip.sig"), [])

        # The second start keeps the updated client, finds nothing newer and opens the window
        # where the first one was closed.
        run = self.launch(what="second")
        second = self.play_and_close(run, expected_log(1004, 0, "noop", 1004, "Nordmark"))
        self.assertEqual(second, (True, 80, 70, *first[3:]))
        self.assert_data(installed)
        self.assertEqual((self.data / "window.ini").read_bytes().decode(), moved)
        lines = self.check_transcript(run)
        self.assertEqual([l for l in lines if l.startswith("Controller.put_Bounds")], bounds)
        self.assertEqual(len(self.asked("/win/1004.zip")), 1)

    def test_installed_client_runs_when_no_update_comes(self):
        broken = self.v1006.read_bytes()
        broken = broken[:len(broken) // 2]
        cases = {
            "server down": None,
            "broken archive": ("1006.zip\n", {"/win/1006.zip": Route(body=broken)}, 1006),
            "nothing newer": ("1002.zip\n1004.zip\n", {}, None),
        }
        installed = rf.archive_files(self.v1004)
        for what, served in cases.items():
            with self.subTest(what):
                self.stop_server()
                if served:
                    self.serve(served[0], routes=served[1])
                shutil.rmtree(self.data, ignore_errors=True)
                self.install(self.v1004)
                run = self.launch(what=what.replace(" ", "-"))
                expected = expected_log(1004, 0, "noop", 1004, "Nordmark",
                                        offered=served and served[2])
                if what == "broken archive":
                    expected.insert(4, "patch_worker: extract failed name=1006.zip reason=damaged")
                self.play_and_close(run, expected)
                self.assert_data(installed)
                self.check_served(run, realm="Nordmark")
                self.check_transcript(run)
                if what == "broken archive":
                    self.assertEqual(len(self.asked("/win/1006.zip")), 1)

    def test_updates_that_must_not_install(self):
        """Two updates the launcher refuses with the embedded client running, whole, and one log
        line each: a client whose module and main script sit below folders (the next start's sync
        would judge it incomplete and put the embedded client back, at every start), and an
        archive too large for the file system that holds the data folder (a small tmpfs mounted
        there), refused between the answer's headers and its body, none of which is sent."""
        nested = self.base / "nested" / "1006.zip"
        nested.parent.mkdir(exist_ok=True)
        with zipfile.ZipFile(self.v1006) as source, zipfile.ZipFile(nested, "w") as target:
            for info in source.infolist():
                name = info.filename
                if name.endswith(".wasm"):
                    name = "pkg/" + name
                elif "/" not in name and name.endswith(".js") and name not in (
                        "shell.js", "gpu-diagnostics.js", "asset-metrics.js"):
                    name = "js/" + name
                target.writestr(zipfile.ZipInfo(name, info.date_time), source.read(info),
                                compress_type=zipfile.ZIP_DEFLATED)
        self.serve("1006.zip\n", routes={"/win/1006.zip": Route(body=nested.read_bytes())})
        run = self.launch(what="incomplete")
        expected = expected_log(1003, 1, "noop", 1003, offered=1006)
        expected.insert(4, "patch_worker: staged client incomplete name=1006.zip")
        self.play_and_close(run, expected)
        self.assert_data(self.embedded_install)
        self.check_served(run)
        self.assertEqual(len(self.asked("/win/1006.zip")), 1)

        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        big = rf.pack_client(self.base / "nested" / "big-1006.zip", 1006, patch_url(),
                             "localhost:%d" % ARGS.port, "Westmark",
                             {"media/huge.bin": rf.incompressible(16 << 20, 1006)})
        installed = sum(len(v) for v in self.embedded_install.values())
        shutil.rmtree(self.data, ignore_errors=True)
        self.data.mkdir(parents=True)
        # Room for the embedded client (and its staging copy while it is installed), the web
        # view's folder and the log, and less than the archive with its client.
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % (2 * installed + (12 << 20)),
                        "tmpfs", str(self.data)], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", str(self.data)], check=False)
        body = big.read_bytes()
        self.serve("1006.zip\n", routes={"/win/1006.zip": Route(body=body, body_after=3.0)})
        run = self.launch(what="disk-full")
        line = run.wait_log("patch_worker: disk full ")
        need = len(body) + max(len(body), installed) + (8 << 20)
        self.assertRegex(line, r"^patch_worker: disk full name=1006\.zip need=%d free=\d+$" % need)
        self.assertLess(int(line.rsplit("=", 1)[1]), need)
        expected = expected_log(1003, 1, "noop", 1003, offered=1006)
        expected.insert(4, line)
        self.play_and_close(run, expected)
        self.assert_data(self.embedded_install)
        self.check_served(run)
        asked = self.asked("/win/1006.zip")
        self.assertEqual(len(asked), 1)
        self.assertEqual(self.server.sent("/win/1006.zip", timeout=10), 0)
        self.assertEqual(asked[0].get("sent"), 0)

    def kill_when(self, run, condition, what):
        try:
            wh.wait_for(lambda: (run.check_running(), condition())[1], 90, interval=0.005,
                        what=what)
        finally:
            run.kill()

    def test_recovery_after_a_kill(self):
        """The launcher killed in the middle of the download, the extraction and the swap; the
        next start brings the game view up on the complete new client."""
        data = self.data

        def staged_files():
            return sum(1 for p in (data / "dist_staging").rglob("*") if p.is_file()) \
                if (data / "dist_staging").exists() else 0

        def download_size():
            path = data / "patch_download.zip"
            return path.stat().st_size if path.exists() else 0

        cases = [
            # what, installed before, archive, killed when, left by the kill
            ("download", None, self.v1004, lambda: download_size() > self.v1004.stat().st_size // 5,
             ["dist", "patch_download.zip"]),
            # The archive is extracted from its file, kept until the extraction has ended; the
            # next start's download replaces it.
            ("extraction", None, self.v1005, lambda: staged_files() >= 100,
             ["dist", "dist_staging", "patch_download.zip"]),
            ("swap", self.v1005, self.v1006, lambda: (data / "dist_prev").exists(), None),
        ]
        for what, before_archive, archive, condition, left in cases:
            before = before_archive
            with self.subTest(what):
                shutil.rmtree(data, ignore_errors=True)
                if before:
                    self.install(before)
                version = int(archive.stem)
                self.serve("%s\n" % archive.name, [archive],
                           rate=400000 if what == "download" else None)
                run = self.launch(what="killed-during-" + what)
                self.kill_when(run, condition, "the " + what)
                if left:
                    self.assertEqual(rf.names(data), sorted(left + ["launcher.log"]))
                    self.assertEqual(rf.tree(data / "dist"), self.embedded_install)
                else:
                    # The old client has been moved aside; the new one may already be in.
                    self.assertIn("dist_prev", rf.names(data))
                print("\n%s: killed with %s" % (what, rf.names(data)), flush=True)
                # The next start finds the client the kill left in place, or else the one it had
                # moved aside, and updates it when it is older than the archive on offer.
                found = data / "dist" if (data / "dist").exists() else data / "dist_prev"
                synced = int((found / "version.txt").read_text())
                stamp = int((found / ".bundled_stamp").exists())
                # A kill after the update's trial record was written: this start is the trial's
                # second, the killed one counted as failed.
                record = data / "probation.txt"
                trial = record.read_bytes() if record.exists() else None
                previous = rf.tree(data / "dist_prev") if trial else None

                self.serve("%s\n" % archive.name, [archive])
                run = self.launch(what="after-" + what)
                realm = json.loads(rf.archive_files(archive)["server.json"])["realm"]
                result = "updated" if synced < version else "noop"
                expected = expected_log(synced, stamp, result, version, realm)
                before = int((data / "dist_prev" / "version.txt").read_text()) \
                    if trial else synced
                if trial:
                    self.assertTrue(trial.startswith(b"version=%d\nprevious=%d\nfailed_starts=0\n"
                                                     % (version, before)), trial)
                    # The killed start is counted, and said, by this one.
                    expected.insert(3, "patch_worker: trial start failed version=%d "
                                    "reason=killed" % version)
                    expected.insert(4, "patch_worker: probation version=%d previous=%d "
                                    "failed_starts=1" % (version, before))
                    expected.insert(expected.index("js: dom-state phase=login btnDisabled=false "
                                                   "canvas=none status=") + 1,
                                    "patch_worker: committed version=%d" % version)
                self.play_and_close(run, expected)
                if result == "updated" or trial:
                    self.assert_data(rf.archive_files(archive), committed=(
                        version, before, previous or (rf.archive_files(before_archive)
                                                      if before_archive else
                                                      self.embedded_install), 1 if trial else 0))
                else:
                    self.assert_data(rf.archive_files(archive))
                self.check_served(run, realm=realm)
                self.check_transcript(run)

    def test_splash_closed_during_the_download(self):
        self.serve("1004.zip\n", [self.v1004], rate=200000)
        total = self.v1004.stat().st_size
        download = self.data / "patch_download.zip"
        run = self.launch_downloading("closed")
        closed = time.monotonic()
        self.assertTrue(run.close(SPLASH_CLASS))
        self.assertEqual(run.wait(20), 0)
        took = time.monotonic() - closed
        print("\nexit %.2f s after the splash was closed" % took, flush=True)
        self.assertLess(took, 10)
        self.assertEqual(env_line_in_place(run.log()), expected_log(1003, 1, "noop", 1003,
                                                                         offered=1004)[:6])
        # The environment was had while the worker ran; no controller was asked for, and the
        # environment was let go on the way out.
        lines = run.transcript_lines()
        self.assertIsNotNone(in_order(lines, ["CreateCoreWebView2EnvironmentWithOptions ",
                                              "invoke EnvironmentCompleted#1 errorCode=0x00000000",
                                              "Environment destroyed"]), "\n".join(lines))
        self.assertFalse(any(l.startswith("Environment.CreateCoreWebView2Controller")
                             for l in lines))
        # The installed client is the embedded one, whole; what the stopped download wrote is a
        # part of the archive, and nothing was staged.
        self.assertEqual(rf.tree(self.data / "dist"), self.embedded_install)
        self.assertIn(rf.names(self.data), [["dist", "launcher.log"],
                                            ["dist", "launcher.log", "patch_download.zip"]])
        if download.exists():
            part = download.read_bytes()
            self.assertLess(len(part), total)
            self.assertEqual(part, self.v1004.read_bytes()[:len(part)])

    def test_shortcuts_while_the_splash_shows(self):
        """F11, Ctrl+M and Ctrl+Shift+R typed into the splash during a slow download show
        nothing early: the main window comes only after the splash, fullscreen (the F11 is
        remembered for the hand-over), while mute and reload were dropped (the whole log)."""
        self.serve("1003.zip\n1004.zip\n", [self.v1004], rate=300000)
        total = self.v1004.stat().st_size
        download = self.data / "patch_download.zip"
        run = self.launch_downloading("keys")
        splash = wh.find_windows("Varnholt 6173")
        self.assertEqual(len(splash), 1, "one X window of the launcher while it downloads")
        wh.focus_window(splash[0])
        for keys in ("F11", "ctrl+m", "ctrl+shift+r"):
            wh.xdotool("key", keys)
        time.sleep(0.5)
        self.assertLess(download.stat().st_size, total, "the download ended before the keys")
        self.assertEqual(run.window(SPLASH_CLASS), (True, *SPLASH_RECT, "Varnholt 6173"))
        self.assertIsNone(run.window(MAIN_CLASS))

        # Until the hand-over, the main window (once it exists) stays hidden behind the splash.
        # The main window is asked first: a splash seen after a shown main window outlived it.
        seen = []

        def shown():
            run.check_running()
            main_now = run.window(MAIN_CLASS)
            splash_now = run.window(SPLASH_CLASS)
            seen.append((splash_now is not None, bool(main_now and main_now[0])))
            return main_now if main_now and main_now[0] else None
        wh.wait_for(shown, 60, interval=0.05, what="the main window")
        self.assertNotIn((True, True), seen)
        self.assertIn((True, False), seen)

        title = "Varnholt 6173  \u00b7  [F11 Windowed]"
        settled = (True, 0, 0, 1280, 800, title)
        shown = self.play_and_close(run, expected_log(1003, 1, "updated", 1004, "Nordmark"),
                                    screenshot="keys-main-window", settled=settled)
        self.assertEqual(shown, settled)
        self.assert_data(rf.archive_files(self.v1004), committed=(1004, 1003, self.embedded_install))
        lines = self.check_transcript(run)
        self.assertNotIn("WebView.Reload", lines)
        self.assertEqual([l for l in lines if l.startswith("WebView.put_IsMuted")],
                         ["WebView.put_IsMuted 0"])
        bounds = [l for l in lines if l.startswith("Controller.put_Bounds")]
        self.assertEqual(bounds[-1], "Controller.put_Bounds left=0 top=0 right=1280 bottom=800")
        # Closed in fullscreen: the placement it was created with, before the hand-over.
        self.assertEqual((self.data / "window.ini").read_bytes().decode(),
                         WINDOW_INI % (1, 20, 40))

    def test_the_window_reopens_where_it_was_left_below_a_bar(self):
        """With a bar across the top of the screen (the work area starts at y 40), the window
        closed after a drag opens again exactly there, start after start, and after a close
        while maximized too."""
        self.serve("1004.zip\n")
        self.install(self.v1004)
        expected = expected_log(1004, 0, "noop", 1004, "Nordmark")
        rf.restart_prefix(ARGS.tools, (0, 40, 1280, 760))
        try:
            first = self.play_and_close(self.launch(what="first"), expected, drag=(40, 30))
            # Centred in the 1280 x 760 work area: 1240 x 720 at (20, 60).
            self.assertEqual(first[1:5], (20, 60, 1240, 720))
            self.assertEqual((self.data / "window.ini").read_bytes().decode(),
                             WINDOW_INI % (0, 60, 90))
            for start in ("second", "third"):
                with self.subTest(start):
                    shown = self.play_and_close(self.launch(what=start), expected)
                    self.assertEqual(shown[1:5], (60, 90, 1240, 720))
                    self.assertEqual((self.data / "window.ini").read_bytes().decode(),
                                     WINDOW_INI % (0, 60, 90))
            # Closed maximized: the restored rectangle is saved, from the space learned when the
            # window was created, and the next start opens restored at the same place.
            run = self.launch(what="maximized")
            run.wait_main_shown()
            self.assertTrue(run.tool("post", MAIN_CLASS, "0x0112", "0xF030").returncode == 0)
            wh.wait_for(lambda: run.window(MAIN_CLASS)[3] > 1240, 20, interval=0.1,
                        what="the window maximized")
            wh.wait_for(lambda: "scenario done" in run.transcript_lines(), 60,
                        what="the end of the scenario")
            self.assertTrue(run.close(MAIN_CLASS))
            self.assertEqual(run.wait(30), 0)
            self.assertEqual((self.data / "window.ini").read_bytes().decode(),
                             (WINDOW_INI % (0, 60, 90)).replace("Maximized=0", "Maximized=1"))
            shown = self.play_and_close(self.launch(what="after-maximized"), expected)
            self.assertEqual(shown[1:5], (60, 90, 1240, 720))
            self.assert_data(rf.archive_files(self.v1004))
        finally:
            rf.restart_prefix(ARGS.tools, None)

    def test_environment_after_the_worker(self):
        # The runtime takes longer to start than the keep path takes: the main window and the
        # controller wait for the environment.
        self.serve("1003.zip\n")
        run = self.launch(what="slow-runtime", env={"VARNHOLT_STANDIN_ENV_LATENCY_MS": "5000",
                                                    "VARNHOLT_STANDIN_CONTROLLER_LATENCY_MS": "300"})
        run.wait_log("patch_worker: auto_patch=noop ")
        self.assertFalse(any(l.startswith("invoke EnvironmentCompleted#1")
                             for l in run.transcript_lines()), "the runtime was meant to be slow")
        self.assertIsNone(run.window(MAIN_CLASS), "a main window before the environment")
        self.assertIsNotNone(run.window(SPLASH_CLASS))
        self.play_and_close(run, expected_log(1003, 1, "noop", 1003))
        self.assert_data(self.embedded_install)
        self.check_served(run)
        self.check_transcript(run)

    def test_browser_failure_waits_for_the_download(self):
        env_failed = "webview2: createWebView2Env failed hr="
        runtime_required = ("Microsoft Edge WebView2 Runtime is required (0x%s).\n\n"
                            "Open download page?")
        cases = [
            # fail point, environment latency, dialog text, log lines of the browser start
            ("env_now=0x80070002", "0", runtime_required % "80070002",
             [CREATE_ENV, env_failed + "-2147024894"]),
            ("env_handler=0x8007000E", "800", START_ERROR % "8007000E", [CREATE_ENV]),
        ]
        probe = ARGS.tools / "webview" / "dialog_probe.exe"
        for point, latency, text, browser_log in cases:
            with self.subTest(point):
                shutil.rmtree(self.data, ignore_errors=True)
                # About four seconds of download, while the browser start has failed long since.
                self.serve("1004.zip\n", [self.v1004], rate=400000)
                run = self.launch(what=point.split("=")[0],
                                  env={"VARNHOLT_STANDIN_FAIL": point,
                                       "VARNHOLT_STANDIN_ENV_LATENCY_MS": latency})
                answered = wh.run(probe, ["no", "60000"], timeout=90)
                log = run.log()
                dialog = dict(l.split("=", 1) for l in
                              answered.stdout.decode("utf-8", "replace").splitlines() if "=" in l)
                self.assertEqual(dialog.get("found"), "1", "no dialog")
                self.assertEqual(dialog["text"].replace("\\n", "\n"), text)
                self.assertEqual(dialog["owner_class"], SPLASH_CLASS)
                # The dialog came once the worker had ended: the update is in and logged, and the
                # trial's start was settled before the dialog showed.
                self.assertEqual([m for m in log if not m.startswith("webview2:")],
                                 expected_log(1003, 1, "updated", 1004, "Nordmark")[:6] +
                                 ["patch_worker: trial start not judged version=1004 "
                                  "reason=no-environment"])
                self.assertEqual([m for m in log if m.startswith("webview2:")], browser_log)
                self.assertEqual(run.wait(30), 1)
                self.assertEqual(run.log(), log)
                self.assertEqual(rf.tree(self.data / "dist"), rf.archive_files(self.v1004))
                # The new client is on trial, and a browser start that failed is not judged: the
                # start is closed without a failure, nothing is held.
                self.assertEqual(rf.names(self.data),
                                 ["dist", "dist_prev", "launcher.log", "probation.txt"])
                self.assertEqual((self.data / "probation.txt").read_bytes(),
                                 b"version=1004\nprevious=1003\nfailed_starts=0\nstart_open=0\n"
                                 b"committed=0\n")
                lines = run.transcript_lines()
                self.assertEqual(len([l for l in lines if l.startswith("fail ")]), 1)
                self.assertFalse(any(l.startswith("Environment.CreateCoreWebView2Controller")
                                     for l in lines))

    def test_no_handler_for_the_environment_waits_for_the_download(self):
        """The environment's completion handler cannot be made while 1004 downloads: the run
        goes on until the update is in and logged, then ends with 1, with no dialog and the new
        client whole."""
        self.serve("1004.zip\n", [self.v1004], rate=400000)
        total = self.v1004.stat().st_size
        download = self.data / "patch_download.zip"
        run = self.launch(what="no-handler", exe=ARGS.alloc_fault_exe)
        wh.wait_for(lambda: (run.check_running(), download.exists()
                             and download.stat().st_size > total // 10)[1], 60,
                    what="the download under way")
        self.assertEqual([m for m in run.log() if m.startswith("webview2:")], [CREATE_ENV],
                         "the browser start has failed by now")
        self.assertEqual(run.wait(60), 1)
        log = run.log()
        self.assertEqual([m for m in log if not m.startswith("webview2:")],
                         expected_log(1003, 1, "updated", 1004, "Nordmark")[:6] +
                         ["patch_worker: trial start not judged version=1004 "
                          "reason=no-environment"])
        self.assertEqual([m for m in log if m.startswith("webview2:")], [CREATE_ENV])
        self.assertEqual(rf.tree(self.data / "dist"), rf.archive_files(self.v1004))
        # The new client is on trial, and this start, whose browser start failed, is not judged.
        self.assertEqual(rf.names(self.data),
                         ["dist", "dist_prev", "launcher.log", "probation.txt"])
        self.assertEqual((self.data / "probation.txt").read_bytes(),
                         b"version=1004\nprevious=1003\nfailed_starts=0\nstart_open=0\n"
                         b"committed=0\n")
        self.assertFalse(any(l.startswith("CreateCoreWebView2EnvironmentWithOptions")
                             for l in run.transcript_lines()))

    def test_options_through_the_road(self):
        cases = [
            # arguments, settings file before, checks
            (["--low-spec"], None, {"low_spec": 1}),
            (["--high-spec"], "[Options]\r\nLowSpec=1\r\n", {}),
            (["--fullscreen"], None, {"fullscreen": 1}),
            (["--devtools"], None, {"devtools": 1}),
        ]
        self.serve("1004.zip\n")
        installed = rf.archive_files(self.v1004)
        for args, settings, flags in cases:
            with self.subTest(args[0]):
                shutil.rmtree(self.data, ignore_errors=True)
                self.install(self.v1004)
                if settings:
                    (self.data / "window.ini").write_text(settings)
                run = self.launch(args, what=args[0].strip("-"))
                fullscreen = flags.get("fullscreen", 0)
                title = "Varnholt 6173" + (" [Low-Spec]" if flags.get("low_spec") else "")
                title += "  \u00b7  [F11 %s]" % ("Windowed" if fullscreen else "Fullscreen")
                shown = self.play_and_close(run, expected_log(1004, 0, "noop", 1004, "Nordmark",
                                                              **flags),
                                            screenshot="main-window-" + args[0].strip("-"),
                                            settled=fullscreen and (True, 0, 0, 1280, 800, title))
                if fullscreen:
                    self.assertEqual(shown, (True, 0, 0, 1280, 800, title))
                else:
                    self.assertEqual(shown, (True, *MAIN_RECT, title))
                self.assert_data(installed)
                self.check_served(run, low_spec=bool(flags.get("low_spec")), realm="Nordmark")
                extra = ["WebView.OpenDevToolsWindow"] if flags.get("devtools") else []
                lines = self.check_transcript(run, extra)
                self.assertEqual(sum(l == "WebView.OpenDevToolsWindow" for l in lines),
                                 1 if flags.get("devtools") else 0)
                bounds = [l for l in lines if l.startswith("Controller.put_Bounds")]
                self.assertEqual(bounds[-1], "Controller.put_Bounds left=0 top=%s"
                                 % ("0 right=1280 bottom=800" if fullscreen else
                                    "32 right=1232 bottom=716"))
                self.assertEqual((self.data / "window.ini").read_bytes().decode(),
                                 (settings or "") + WINDOW_INI % (fullscreen, 20, 40))

    def test_signed_updates(self):
        """The launcher that requires signatures: an archive signed with the second of its two
        keys is installed; a missing signature, one made with a key it does not trust, the
        signature of the older 1004 served for 1006, the signed 1004 itself renamed to 1006, a
        signature file that is not base64 and one far too large each leave the embedded client
        installed, whole and served, with one log line."""
        work = self.base / "signing"
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir()
        untrusted = work / "untrusted.pem"
        sign(["keygen", untrusted])

        def signature(key, archive):
            out = work / ("%s-%s.sig" % (archive.stem, key.stem))
            sign(["sign", key, archive, "--out", out])
            return out.read_bytes()
        trusted = ARGS.signing / "key2.pem"
        newer, older = self.v1006, self.v1004
        renamed = work / "1006.zip"
        shutil.copyfile(older, renamed)
        # 1006 with a second version file that Windows writes over the first: 1006 read first.
        clashing = work / "clashing" / "1006.zip"
        clashing.parent.mkdir()
        shutil.copyfile(newer, clashing)
        with zipfile.ZipFile(clashing, "a") as z:
            z.writestr(zipfile.ZipInfo("VERSION.TXT", (1980, 1, 1, 0, 0, 0)), b"1004\n")
        cases = [
            # what, archive served as 1006.zip, its .sig (None: 404), refusal logged
            ("signed", newer, signature(trusted, newer), None),
            ("no-signature", newer, None, "signature missing name=1006.zip"),
            ("untrusted-key", newer, signature(untrusted, newer), "signature wrong name=1006.zip"),
            ("older-signature", newer, signature(trusted, older), "signature wrong name=1006.zip"),
            ("renamed-older-archive", renamed, signature(trusted, older),
             "version mismatch name=1006.zip archive_version=1004"),
            ("clashing-names", clashing, signature(trusted, clashing),
             "version mismatch name=1006.zip archive_version=-1"),
            ("not-base64", newer, b"-" + signature(trusted, newer)[1:],
             "signature malformed name=1006.zip"),
            # More than a signature's worth, without a length to announce it: the transfer stops.
            ("oversized", newer, Route(body=rf.incompressible(200000, 7), content_length=False),
             "signature malformed name=1006.zip"),
        ]
        for what, archive, sig, refusal in cases:
            with self.subTest(what):
                shutil.rmtree(self.data, ignore_errors=True)
                routes = {"/win/1006.zip": Route(body=archive.read_bytes())}
                if sig is not None:
                    routes["/win/1006.zip.sig"] = sig if isinstance(sig, Route) else Route(body=sig)
                self.serve("1004.zip\n1006.zip\n", routes=routes)
                run = self.launch(what=what, exe=ARGS.signed_exe)
                if refusal is None:
                    self.play_and_close(run, expected_log(1003, 1, "updated", 1006, "Westmark"))
                    self.assert_data(rf.archive_files(newer),
                                     committed=(1006, 1003, self.embedded_install))
                    self.assertEqual((self.data / "dist" / "version.txt").read_bytes(), b"1006\n")
                    self.check_served(run, realm="Westmark")
                else:
                    expected = expected_log(1003, 1, "noop", 1003, offered=1006)
                    expected.insert(4, "patch_worker: " + refusal)
                    self.play_and_close(run, expected)
                    self.assert_data(self.embedded_install)
                    self.check_served(run)
                self.check_transcript(run)
                self.assertEqual(len(self.asked("/win/1006.zip")), 1)
                self.assertEqual(len(self.asked("/win/1006.zip.sig")), 2 if sig is None else 1)


def sign(args):
    subprocess.run([sys.executable, str(rf.SOURCE / "tools" / "sign_patch.py"), *map(str, args)],
                   check=True, capture_output=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", type=Path, required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--standin", type=Path, required=True)
    parser.add_argument("--tools", type=Path, required=True)
    parser.add_argument("--embedded", type=Path, required=True)
    parser.add_argument("--signed-exe", type=Path, required=True)
    parser.add_argument("--signing", type=Path, required=True)
    parser.add_argument("--alloc-fault-exe", type=Path, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
