#!/usr/bin/env python3
"""VarnholtDesktop.exe under Wine and Xvfb with the stand-in WebView2 runtime: where the loader is
looked for, the browser arguments and folder, every creation failure with its log line, dialog and
exit code, the controller set-up and the hand-over from the splash, and the keys, web messages and
clearing raised through the stand-in's scenario.

Each run uses its own copy of the executable in a folder of its own, so that what lies beside
it (WebView2Loader.dll, WebView2Runtime) is exactly what the case puts there. The shell's "open"
of the download page ends in Wine's winebrowser, which runs xdg-open from the Unix PATH: every
run puts a recorder of that name first on its PATH, so no real browser is ever started.

Usage: host_exe_test.py <VarnholtDesktop.exe> <dialog_probe.exe> <stand-in folder>
                        <window_tool.exe>"""
import os
import shutil
import struct
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

EXE, PROBE, STANDIN, WINDOW_TOOL = (Path(a) for a in sys.argv[1:5])
SOURCE = Path(__file__).resolve().parents[2]
LOADER = STANDIN / "WebView2Loader.dll"
NO_EXPORT = STANDIN / "WebView2Loader_noexport.dll"
MAIN_CLASS = "VarnholtDesktopWindowClass"
SPLASH_CLASS = "VarnholtSplashWindowClass"
CAPTION = "Varnholt 6173"
SWITCHES = "--disable-background-timer-throttling --disable-renderer-backgrounding"
DOWNLOAD_PAGE = "https://developer.microsoft.com/microsoft-edge/webview2/"
ORIGIN = "https://play.varnholt.example"
SCREEN = (1280, 800)
PAGE_FILL = (32, 160, 96)    # the stand-in's view after its first navigation
DARK_FILL = (11, 16, 24)     # the launcher's background colour, before any page
CMD_CLEAR_CACHE, CMD_RESET_SITE_DATA = 40011, 40012
KINDS = {"down": 0, "up": 1, "sysdown": 2, "sysup": 3}
VIRTUAL_KEYS = {"F11": 122, "RETURN": 13, "M": 77, "R": 82}

RUNTIME_REQUIRED = "Microsoft Edge WebView2 Runtime is required (0x%s).\n\nOpen download page?"
START_ERROR = ("Could not start Microsoft Edge WebView2 Runtime (0x%s).\n\n"
               "Open the official WebView2 download page?\n"
               "(Windows 10/11: Evergreen Installer \u00b7 Windows 7/8.1: WebView2 v109)")
CONTROLLER_ERROR = ("Failed to initialize Microsoft Edge WebView2 Controller.\n"
                    "Please update WebView2 Runtime and try again.")
CLEAR_CACHE_TEXT = ("Clear downloaded game assets and browser cache, then reload?\n\n"
                    "(Your saved login info and game options will be kept.)")
RESET_ALL_TEXT = ("Reset ALL browser site data (cached assets, saved login, options, and hotbars) "
                  "and reload?")


def pe32_dll():
    """The smallest well-formed 32-bit x86 DLL: what a 32-bit WebView2Loader.dll copied beside the
    64-bit launcher looks like to the loader."""
    dos = bytearray(0x40)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x40)
    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 224, 0x2102)
    optional = bytearray(224)
    struct.pack_into("<HBBIIIIIII", optional, 0, 0x10B, 14, 0, 0x200, 0, 0, 0x1000, 0x1000, 0x1000,
                     0x10000000)
    struct.pack_into("<IIHHHHHHIIIIHHIIIIII", optional, 32, 0x1000, 0x200, 6, 0, 0, 0, 6, 0, 0,
                     0x2000, 0x200, 0, 2, 0x0140, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    section = struct.pack("<8sIIIIIIHHI", b".text", 0x1000, 0x1000, 0x200, 0x200, 0, 0, 0, 0,
                          0x60000020)
    headers = bytes(dos) + b"PE\0\0" + coff + bytes(optional) + section
    code = b"\xB8\x01\x00\x00\x00\xC2\x0C\x00"  # DllMain: mov eax, 1; ret 12
    return headers.ljust(0x200, b"\0") + code.ljust(0x200, b"\0")


def page_script(name):
    return (SOURCE / "webview" / name).read_text("utf-8")


def parse_probe(output):
    seen = {}
    for line in output.decode("utf-8", "replace").splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            seen[key] = value.replace("\\n", "\n").replace("\\r", "\r").replace("\\\\", "\\")
    seen["found"] = seen.get("found") == "1"
    seen["buttons"] = [b.replace("&", "") for b in seen.get("buttons", "").split("|") if b]
    return seen


def window_info(window_class):
    """(visible, x, y, width, height, title) of the first top-level window of the class, or None."""
    done = wh.run(WINDOW_TOOL, ["info", window_class])
    if done.returncode != 0:
        return None
    fields = done.stdout.decode("utf-8", "replace").rstrip("\r\n").split(" ", 5)
    return (fields[0] == "1", *(int(f) for f in fields[1:5]), fields[5] if len(fields) > 5 else "")


def window_exists(window_class):
    return wh.run(WINDOW_TOOL, ["find", window_class]).returncode == 0


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class HostRun:
    """One start of the launcher from a private folder."""

    def __init__(self, name, exe_folder=""):
        # put() places files relative to the executable's folder.
        self.folder, self.exe = wh.private_launcher(name, EXE, home=exe_folder)
        self.home = self.exe.parent
        self.transcript = self.folder / "transcript.txt"
        self.out = self.folder / "out"
        self.opened = self.folder / "opened.txt"
        recorder = self.folder / "bin" / "xdg-open"
        recorder.parent.mkdir()
        recorder.write_text('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % self.opened)
        recorder.chmod(0o755)
        self.env = {
            "VARNHOLT_STANDIN_TRANSCRIPT": wh.windows_path(self.transcript),
            "VARNHOLT_STANDIN_OUT": wh.windows_path(self.out),
            "PATH": str(recorder.parent) + os.pathsep + os.environ.get("PATH", ""),
            "BROWSER": str(recorder),
            # The user's own value, which the launcher replaces.
            "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--inherited-switch --lang=de",
        }
        self.proc = None

    def put(self, source, relative):
        target = self.home / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        if source is None:
            target.mkdir()
        elif isinstance(source, bytes):
            target.write_bytes(source)
        else:
            shutil.copy2(source, target)
        return target

    def on_search_path(self, loader):
        """Puts a loader in a folder of the Windows PATH (not beside the executable)."""
        self.put(loader, "search/WebView2Loader.dll")
        self.env["WINEPATH"] = wh.windows_path(self.home / "search")

    def fail(self, points):
        self.env["VARNHOLT_STANDIN_FAIL"] = points

    def scenario(self, text):
        path = self.folder / "scenario.txt"
        path.write_text(text, "utf-8")
        self.env["VARNHOLT_STANDIN_SCENARIO"] = wh.windows_path(path)

    def start(self, args=()):
        self.proc = wh.start(self.exe, args, extra_env=self.env, cwd=str(self.folder))

    def answer(self, answer, timeout_ms=30000):
        result = wh.run(PROBE, [answer, str(timeout_ms)], timeout=timeout_ms / 1000 + 30)
        return parse_probe(result.stdout)

    def command(self, identifier):
        if wh.run(PROBE, ["command", str(identifier)]).returncode != 0:
            raise AssertionError("no main window for command %d" % identifier)

    def wait(self, timeout=30):
        return wh.wait_or_kill(self.proc, timeout)

    def close(self):
        """Closes the main window as the user does; returns the exit code."""
        wh.run(WINDOW_TOOL, ["close", MAIN_CLASS])
        return self.wait()

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            wh.run(WINDOW_TOOL, ["close", MAIN_CLASS])
            self.wait(15)

    def lines(self):
        return wh.text_lines(self.transcript)

    def running(self, what):
        """For wait_for: fails at once when the launcher has ended while a test waits for it."""
        code = self.proc.poll()
        if code is not None:
            raise AssertionError("the launcher ended with %d while waiting for %s" % (code, what))
        return True

    def wait_line(self, predicate, what, timeout=40):
        """Waits until a transcript line satisfies the predicate (or equals it, for a string)."""
        match = predicate if callable(predicate) else (lambda line: line == predicate)
        seen = lambda: any(match(line) for line in self.lines())  # noqa: E731
        return wh.wait_for(lambda: seen() or (self.running(what) and seen()), timeout,
                           interval=0.1, what=what)

    def export_call(self):
        export = "CreateCoreWebView2EnvironmentWithOptions "
        calls = [l for l in self.lines() if l.startswith(export)]
        return calls[0] if len(calls) == 1 else None

    def opened_pages(self):
        try:
            return self.opened.read_text().splitlines()
        except FileNotFoundError:
            return []


def index_of(lines, predicate, start=0):
    match = predicate if callable(predicate) else (lambda line: line == predicate)
    for i in range(start, len(lines)):
        if match(lines[i]):
            return i
    raise AssertionError("no line %r after line %d in:\n%s" % (predicate, start, "\n".join(lines)))


def in_order(lines, expected):
    """Indices of the expected lines (exact, or predicates), each found after the previous one."""
    found, at = [], 0
    for want in expected:
        at = index_of(lines, want, at)
        found.append(at)
        at += 1
    return found


class HostStart(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(wh.data_root(), ignore_errors=True)
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            run.stop()

    def new_run(self, name, exe_folder=""):
        run = HostRun(name, exe_folder)
        self.runs.append(run)
        return run

    def webview_lines(self):
        return [m for m in wh.log_messages() if m.startswith("webview2:")]

    def log_lines(self, *tags):
        return [m for m in wh.log_messages() if m.startswith(tags)]

    def assert_data_root(self, names):
        self.assertEqual(sorted(p.name for p in wh.data_root().iterdir()), names)
        self.assertTrue((wh.data_root() / "dist" / "index.html").is_file())

    def assert_failure_left_only_the_client(self):
        # A failed start leaves the installed client and the log; no settings, no profile.
        self.assert_data_root(["dist", "launcher.log"])

    def assert_environment_asked(self, run, browser_folder="null"):
        call = run.export_call()
        self.assertIsNotNone(call, "one CreateCoreWebView2EnvironmentWithOptions call")
        self.assertIn(" browserExecutableFolder=%s " % browser_folder, call)
        self.assertIn(" environmentOptions=null ", call)
        self.assertIn(' userDataFolder="' + wh.windows_local_appdata().replace("\\", "\\\\") +
                      '\\\\VarnholtDesktop\\\\webview2" ', call)
        # The inherited value is replaced, not extended.
        self.assertTrue(call.endswith(" additionalBrowserArguments=" + quoted(SWITCHES)), call)

    def wait_shown(self, run):
        """Waits for the hand-over: the main window visible and the splash gone."""
        what = "the main window to replace the splash"
        wh.wait_for(lambda: run.running(what) and (window_info(MAIN_CLASS) or (False,))[0] and
                    not window_exists(SPLASH_CLASS), 40, interval=0.2, what=what)
        return window_info(MAIN_CLASS)

    def view_pixels(self, name, colour):
        """Pixels of the colour inside the main window's web view area, and that area's size."""
        _, x, y, width, height, _ = window_info(MAIN_CLASS)
        bounds = [l for l in self.runs[-1].lines() if l.startswith("Controller.put_Bounds ")][-1]
        values = dict(part.split("=") for part in bounds.split()[1:])
        left, top, right, bottom = (int(values[k]) for k in ("left", "top", "right", "bottom"))
        shot = wh.screenshot(name)
        area = (right - left) * (bottom - top)
        return shot.count((x + left, y + top, x + right, y + bottom), colour, tolerance=2), area

    # ---- where the loader is looked for ---------------------------------------------------------

    def assert_loader_failure(self, run):
        dialog = run.answer("ok")
        self.assertTrue(dialog["found"], "no dialog")
        self.assertEqual(dialog["text"], "Could not load WebView2Loader.dll.")
        self.assertEqual(dialog["buttons"], ["OK"])
        self.assertEqual(dialog["owner_class"], SPLASH_CLASS)
        self.assertEqual(run.wait(), 1)
        self.assertEqual(self.webview_lines(), [])
        self.assertEqual(run.lines(), [], "the runtime was never asked")
        self.assert_failure_left_only_the_client()

    def test_no_loader_anywhere(self):
        run = self.new_run("no-loader")
        run.start()
        self.assert_loader_failure(run)

    def test_loader_without_the_export(self):
        run = self.new_run("no-export")
        run.put(NO_EXPORT, "WebView2Loader.dll")
        run.start()
        self.assert_loader_failure(run)

    def test_loader_beside_the_executable_comes_before_the_search_path(self):
        cases = [
            # name, beside the executable, on the search path, environment asked
            ("beside-wins", LOADER, NO_EXPORT, True),
            ("beside-without-export-wins", NO_EXPORT, LOADER, False),
            # A 32-bit loader beside the 64-bit launcher does not load: the search finds the other.
            ("beside-32-bit-falls-back", pe32_dll(), LOADER, True),
        ]
        for name, beside, searched, asked in cases:
            with self.subTest(name):
                shutil.rmtree(wh.data_root(), ignore_errors=True)
                run = self.new_run(name)
                run.put(beside, "WebView2Loader.dll")
                run.on_search_path(searched)
                run.scenario("quit 0\n")
                run.start()
                if not asked:
                    self.assert_loader_failure(run)
                    continue
                self.assertEqual(run.wait(40), 0)
                self.assert_environment_asked(run)
                self.assertIn("scenario done", run.lines())

    # ---- the browser folder ---------------------------------------------------------------------

    def test_browser_folder_beside_the_executable(self):
        browser = {"msedgewebview2.exe": b"MZ", "msedge.dll": b"MZ"}
        # Two folder levels that make the executable's path longer than MAX_PATH allows.
        too_long = "/".join(["p" * 130] * 2)
        cases = [
            # name, the executable's folder, what the WebView2Runtime folder holds, whether the
            # fixed-version runtime is used
            ("runtime-with-browser", "", browser, True),
            ("runtime-without-browser", "", {"msedge.dll": b"MZ"}, False),
            ("runtime-browser-is-a-folder", "", {"msedgewebview2.exe": None}, False),
            # No executable folder at all: the runtime beside it is not seen.
            ("runtime-beside-a-too-long-path", too_long, browser, False),
        ]
        for name, exe_folder, files, fixed in cases:
            with self.subTest(name):
                shutil.rmtree(wh.data_root(), ignore_errors=True)
                run = self.new_run(name, exe_folder)
                self.assertEqual(len(wh.windows_path(run.exe)) >= 260, bool(exe_folder))
                run.put(LOADER, "WebView2Loader.dll")
                for relative, content in files.items():
                    run.put(content, "WebView2Runtime/" + relative)
                run.scenario("quit 0\n")
                run.start()
                self.assertEqual(run.wait(40), 0)
                folder = wh.windows_path(run.home / "WebView2Runtime")
                self.assert_environment_asked(run, quoted(folder) if fixed else "null")
                self.assertEqual(self.webview_lines()[0], "webview2: CreateEnv browserFolder=" +
                                 (folder if fixed else "<system>"))

    # ---- creation failures ----------------------------------------------------------------------

    def test_each_creation_failure_ends_the_run_with_one(self):
        env_failed = "webview2: createWebView2Env failed hr="
        controller_failed = "webview2: ControllerCompletedHandler failed hr="
        cases = [
            # fail point, answer, dialog text (None: no dialog), owner, log lines after CreateEnv,
            # handler the launcher alone frees
            ("env_now=0x8007139F", "yes", RUNTIME_REQUIRED % "8007139F", SPLASH_CLASS,
             [env_failed + "-2147019873"], "EnvironmentCompleted#1"),
            ("env_now=0x80070002", "no", RUNTIME_REQUIRED % "80070002", SPLASH_CLASS,
             [env_failed + "-2147024894"], "EnvironmentCompleted#1"),
            ("env_handler=0x8007000E", "no", START_ERROR % "8007000E", SPLASH_CLASS, [], None),
            ("env_null", "yes", START_ERROR % "00000000", SPLASH_CLASS, [], None),
            ("controller_now=0x80004004", None, None, None, [], "ControllerCompleted#1"),
            ("controller_handler=0x8007139F", "ok", CONTROLLER_ERROR, MAIN_CLASS,
             [controller_failed + "-2147019873"], None),
            ("controller_null", "ok", CONTROLLER_ERROR, MAIN_CLASS, [controller_failed + "0"],
             None),
        ]
        for point, answer, text, owner, log, freed_at_once in cases:
            with self.subTest(point):
                shutil.rmtree(wh.data_root(), ignore_errors=True)
                run = self.new_run(point.split("=")[0] + "-" + (answer or "none"))
                run.put(LOADER, "WebView2Loader.dll")
                run.fail(point)
                run.start()
                if owner == MAIN_CLASS:
                    # The controller failed: the splash is still up and the main window hidden.
                    run.wait_line(lambda l: l.startswith("returned ControllerCompleted#1")
                                  or l.startswith("invoke ControllerCompleted#1"), "the controller")
                    self.assertTrue(window_exists(SPLASH_CLASS))
                    self.assertFalse(window_info(MAIN_CLASS)[0])
                if text is not None:
                    dialog = run.answer(answer)
                    self.assertTrue(dialog["found"], "no dialog")
                    self.assertEqual(dialog["text"], text)
                    self.assertEqual(dialog["owner_class"], owner)
                    self.assertEqual(dialog["buttons"], ["OK"] if answer == "ok" else ["Yes", "No"])
                else:
                    self.assertFalse(run.answer("ok", 3000)["found"], "no dialog on this path")
                self.assertEqual(run.wait(), 1)
                self.assertEqual(self.webview_lines(),
                                 ["webview2: CreateEnv browserFolder=<system>"] + log)
                if answer == "yes":
                    # The shell opens the page in a process of its own, which may end after ours.
                    wh.wait_for(run.opened_pages, 20, interval=0.1, what="the download page")
                self.assertEqual(run.opened_pages(), [DOWNLOAD_PAGE] if answer == "yes" else [])
                lines = run.lines()
                name = point.split("=")[0]
                self.assertEqual(len([l for l in lines if l.startswith("fail %s hr=" % name)]), 1)
                if freed_at_once:
                    self.assertEqual([l for l in lines if l.startswith("freed " + freed_at_once)],
                                     ["freed %s by=launcher" % freed_at_once])
                self.assertFalse(any(l.startswith("WebView.") for l in lines))
                self.assert_failure_left_only_the_client()

    def test_web_view_missing_still_hands_over_to_a_blank_window(self):
        background = "Controller.put_DefaultBackgroundColor A=255 R=11 G=16 B=24"
        cases = [
            # fail points, fill of the blank view
            ("get_webview=0x80004002", DARK_FILL),
            ("webview_null", DARK_FILL),
            # Without ICoreWebView2Controller2 the runtime's own default (white) stays.
            ("get_webview,no_controller2", (255, 255, 255)),
        ]
        for points, fill in cases:
            with self.subTest(points):
                shutil.rmtree(wh.data_root(), ignore_errors=True)
                run = self.new_run(points.replace("=", "-").replace(",", "-"))
                run.put(LOADER, "WebView2Loader.dll")
                run.fail(points)
                run.start()
                self.wait_shown(run)
                run.wait_line("returned ControllerCompleted#1 hr=0x00000000",
                              "the controller set-up")
                lines = run.lines()
                no_controller2 = ("Controller.QueryInterface iid=ICoreWebView2Controller2"
                                  " -> E_NOINTERFACE")
                in_order(lines, [background if fill == DARK_FILL else no_controller2,
                                 "Controller.get_CoreWebView2",
                                 lambda l: l.startswith("Controller.put_IsVisible 1")])
                self.assertEqual(lines.count(background), 1 if fill == DARK_FILL else 0)
                for absent in ("WebView.", "Settings.", "Controller.add_"):
                    self.assertFalse(any(l.startswith(absent) for l in lines), absent)
                self.assertEqual(self.webview_lines(),
                                 ["webview2: CreateEnv browserFolder=<system>"])
                self.assertFalse(window_exists(SPLASH_CLASS))
                shown, area = self.view_pixels("blank-" + run.folder.name, fill)
                self.assertGreater(shown, area * 0.9, "the blank view shows its fill")
                self.assertEqual(run.close(), 0)
                # A blank view is no failure of the run: the placement is saved as usual.
                self.assert_data_root(["dist", "launcher.log", "window.ini"])

    def test_runtime_without_the_optional_interfaces(self):
        cases = [
            # fail points, settings calls, muted in the web view
            ("no_controller2,no_settings3,no_webview8", [
                "Settings.put_IsScriptEnabled 1",
                "Settings.put_IsWebMessageEnabled 1",
                "Settings.put_AreDefaultContextMenusEnabled 0",
                "Settings.put_IsStatusBarEnabled 0",
                "Settings.put_IsZoomControlEnabled 0",
                "Settings.QueryInterface iid=ICoreWebView2Settings3 -> E_NOINTERFACE",
            ], False),
            # A failing get_Settings skips only the settings.
            ("get_settings=0x80004001", [], True),
        ]
        for points, settings, muted_in_view in cases:
            with self.subTest(points):
                shutil.rmtree(wh.data_root(), ignore_errors=True)
                run = self.new_run(points.replace("=", "-").replace(",", "-"))
                run.put(LOADER, "WebView2Loader.dll")
                run.fail(points)
                run.start()
                self.wait_shown(run)
                run.wait_line("scenario done", "the start page to be requested")
                lines = run.lines()
                self.assertEqual([l for l in lines if l.startswith("Settings.")], settings)
                in_order(lines, [
                    "WebView.get_Settings",
                    'WebView.AddWebResourceRequestedFilter uri="%s/*" context=0' % ORIGIN,
                    "WebView.add_WebResourceRequested handler=WebResourceRequested#1",
                    "WebView.add_WebMessageReceived handler=WebMessageReceived#1",
                    lambda l: l.startswith("WebView.AddScriptToExecuteOnDocumentCreated "),
                    "Controller.add_AcceleratorKeyPressed handler=AcceleratorKeyPressed#1",
                    "Controller.put_IsVisible 1",
                    'WebView.Navigate uri="%s/index.html"' % ORIGIN,
                ])
                self.assertEqual("WebView.put_IsMuted 0" in lines, muted_in_view)
                background = "Controller.put_DefaultBackgroundColor A=255 R=11 G=16 B=24"
                self.assertEqual(background in lines, "no_controller2" not in points)
                # Mute is still applied to the launcher's own state and logged.
                self.assertEqual(self.log_lines("webview2:", "browser:"), [
                    "webview2: CreateEnv browserFolder=<system>",
                    "webview2: AddScript hr=0",
                    "browser: muted=0",
                    "webview2: Navigate %s/index.html" % ORIGIN,
                ])
                self.assertEqual(run.close(), 0)

    # ---- the success path -----------------------------------------------------------------------

    def test_controller_setup_and_hand_over(self):
        run = self.new_run("success")
        run.put(LOADER, "WebView2Loader.dll")
        wh.data_root().mkdir(parents=True)
        (wh.data_root() / "window.ini").write_text("[Browser]\r\nMuted=1\r\n")
        run.start()
        info = self.wait_shown(run)
        run.wait_line("scenario done", "the start page to be requested")
        lines = run.lines()
        settings = [
            "Settings.put_IsScriptEnabled 1",
            "Settings.put_IsWebMessageEnabled 1",
            "Settings.put_AreDefaultContextMenusEnabled 0",
            "Settings.put_IsStatusBarEnabled 0",
            "Settings.put_IsZoomControlEnabled 0",
            "Settings.QueryInterface iid=ICoreWebView2Settings3 -> S_OK",
            "Settings.put_AreBrowserAcceleratorKeysEnabled 0",
        ]
        at = in_order(lines, [
            "Controller.QueryInterface iid=ICoreWebView2Controller2 -> S_OK",
            "Controller.put_DefaultBackgroundColor A=255 R=11 G=16 B=24",
            "Controller.get_CoreWebView2",
            "WebView.get_Settings",
            *settings,
            'WebView.AddWebResourceRequestedFilter uri="%s/*" context=0' % ORIGIN,
            "WebView.add_WebResourceRequested handler=WebResourceRequested#1",
            "WebView.add_WebMessageReceived handler=WebMessageReceived#1",
            lambda l: l.startswith("WebView.AddScriptToExecuteOnDocumentCreated ") and
            l.endswith(" handler=null file=script-001.js"),
            "Controller.add_AcceleratorKeyPressed handler=AcceleratorKeyPressed#1",
            lambda l: l.startswith("Controller.put_Bounds left=0 top=32 "),
            "WebView.put_IsMuted 1",
            "Controller.put_IsVisible 1",
            'WebView.Navigate uri="%s/index.html"' % ORIGIN,
        ])
        # The settings are exactly these, in this order; devtools and script dialogs are left alone.
        self.assertEqual([l for l in lines if l.startswith("Settings.")], settings)
        self.assertNotIn("WebView.OpenDevToolsWindow", lines)
        # Each handler was handed over once and the launcher's reference dropped right after.
        for handler in ("WebResourceRequested#1", "WebMessageReceived#1",
                        "AcceleratorKeyPressed#1"):
            self.assertFalse(any(l.startswith("freed " + handler) for l in lines), handler)
        self.assertIn('raise WebResourceRequested n=1 uri="%s/index.html" filtered=1 handlers=1'
                      % ORIGIN, lines[at[-1]:])
        # The script the runtime got is the diagnostic script, byte for byte.
        self.assertEqual((run.out / "script-001.js").read_text("utf-8"),
                         page_script("diagnostic_script.js"))
        self.assertEqual(self.log_lines("webview2:", "browser:"), [
            "webview2: CreateEnv browserFolder=<system>",
            "webview2: AddScript hr=0",
            "browser: muted=1",
            "webview2: Navigate %s/index.html" % ORIGIN,
        ])
        self.assertTrue(info[0])
        self.assertFalse(window_exists(SPLASH_CLASS), "the splash is destroyed")
        green, area = self.view_pixels("success", PAGE_FILL)
        self.assertGreater(green, area * 0.8, "the page fills the view below the title strip")
        self.assertEqual(run.close(), 0)
        self.assertIn("Controller.Close", run.lines())

    def test_devtools_open_once_after_the_view_is_visible(self):
        run = self.new_run("devtools")
        run.put(LOADER, "WebView2Loader.dll")
        # A failing script registration shows only in its log line.
        run.fail("add_script=0x80070057")
        run.start(["--DevTools"])
        self.wait_shown(run)
        run.wait_line("scenario done", "the start page to be requested")
        lines = run.lines()
        self.assertEqual(lines.count("WebView.OpenDevToolsWindow"), 1)
        at = in_order(lines, ["WebView.put_IsMuted 0", "Controller.put_IsVisible 1",
                              "WebView.OpenDevToolsWindow",
                              'WebView.Navigate uri="%s/index.html"' % ORIGIN])
        self.assertEqual(at[2], at[1] + 1, "right after the view is made visible")
        self.assertEqual(self.log_lines("webview2:"), [
            "webview2: CreateEnv browserFolder=<system>",
            "webview2: AddScript hr=-2147024809",
            "webview2: Navigate %s/index.html" % ORIGIN,
        ])
        self.assertEqual(run.close(), 0)

    def test_fullscreen_option_shows_the_window_first(self):
        run = self.new_run("fullscreen")
        run.put(LOADER, "WebView2Loader.dll")
        run.start(["--fullscreen"])
        full = "Controller.put_Bounds left=0 top=0 right=%d bottom=%d" % SCREEN
        run.wait_line(full, "the fullscreen bounds")
        info = self.wait_shown(run)
        self.assertEqual(info[:5], (True, 0, 0) + SCREEN)
        lines = run.lines()
        navigate = index_of(lines, 'WebView.Navigate uri="%s/index.html"' % ORIGIN)
        # Shown windowed (its bounds below the title strip) after the navigation, then fullscreen.
        windowed = index_of(lines, lambda l: l.startswith("Controller.put_Bounds left=0 top=32 "),
                            navigate)
        self.assertLess(windowed, index_of(lines, full))
        self.assertEqual(run.close(), 0)
        ini = (wh.data_root() / "window.ini").read_text("utf-8", "replace")
        values = dict(l.split("=", 1) for l in ini.splitlines() if "=" in l)
        self.assertEqual(values["Fullscreen"], "1")
        # The windowed placement it was created with is what is kept for the next start.
        self.assertLess(int(values["Width"]), SCREEN[0])
        self.assertLess(int(values["Height"]), SCREEN[1])

    # ---- keys and web messages through the runtime's events -------------------------------------

    def test_accelerator_keys(self):
        full = "Controller.put_Bounds left=0 top=0 right=%d bottom=%d" % SCREEN
        windowed = lambda l: l.startswith("Controller.put_Bounds left=0 top=32 ")  # noqa: E731
        cases = [
            # modifiers, kind, key, action seen in the transcript (None: reaches the page)
            ("ctrl shift alt", "down", "F11", full),
            ("none", "down", "F11", windowed),  # an auto-repeat acts again
            ("none", "up", "F11", None),
            ("alt", "sysdown", "RETURN", full),
            ("alt", "sysup", "RETURN", None),
            ("none", "down", "RETURN", None),
            ("ctrl", "down", "M", "WebView.put_IsMuted 1"),
            ("ctrl shift", "down", "M", "WebView.put_IsMuted 0"),
            ("ctrl alt", "sysdown", "M", None),
            ("ctrl", "down", "R", None),
            ("ctrl shift", "down", "R", "WebView.Reload"),
            ("ctrl shift", "up", "R", None),
            ("none", "down", "M", None),
        ]
        run = self.new_run("keys")
        run.put(LOADER, "WebView2Loader.dll")
        run.scenario("".join("keys %s\nkey %s %s\n" % c[:3] for c in cases) + "keys none\n")
        run.start()
        self.wait_shown(run)
        run.wait_line("scenario done", "the keys")
        lines = run.lines()
        starts = [index_of(lines, "raise AcceleratorKeyPressed n=%d kind=%d vk=%d"
                           % (n, KINDS[c[1]], VIRTUAL_KEYS[c[2]]))
                  for n, c in enumerate(cases, 1)]
        for n, (mods, kind, key, action) in enumerate(cases, 1):
            with self.subTest(n=n, keys=mods, kind=kind, key=key):
                end = index_of(lines, lambda l: l.startswith("key n=%d " % n), starts[n - 1])
                segment = lines[starts[n - 1]:end + 1]
                handled = "KeyArgs#%d.put_Handled 1" % n
                if action is None:
                    self.assertEqual(segment[-1], "key n=%d reached the page" % n)
                    self.assertNotIn(handled, segment)
                    actions = ("Controller.put_Bounds", "WebView.put_IsMuted", "WebView.Reload")
                    self.assertFalse(any(l.startswith(actions) for l in segment), segment)
                else:
                    self.assertEqual(segment[-1], "key n=%d handled" % n)
                    self.assertLess(segment.index(handled), index_of(segment, action),
                                    "marked handled before the action")
        self.assertEqual(self.log_lines("browser:"),
                         ["browser: muted=0", "browser: muted=1", "browser: muted=0",
                          "browser: reload"])
        self.assertEqual(run.close(), 0)
        ini = (wh.data_root() / "window.ini").read_text("utf-8", "replace")
        self.assertIn("Muted=0", ini)
        self.assertIn("Fullscreen=1", ini, "Alt+Enter left the window fullscreen")

    def test_web_messages(self):
        run = self.new_run("messages")
        run.put(LOADER, "WebView2Loader.dll")
        run.scenario("message-string window-error msg=boom src=x.js:1:2"
                     "\\n    at f (x.js:1:2)\\n  \\xc3\\xa9\n"
                     "message-json {\"kind\":\"object\",\"text\":\"not logged\"}\n"
                     "message-string doc-start href=https://play.varnholt.example/index.html\n"
                     "quit 0\n")
        run.start()
        self.assertEqual(run.wait(40), 0)
        lines = run.lines()
        self.assertIn("MessageArgs#2.TryGetWebMessageAsString", lines)
        self.assertEqual(self.log_lines("js:"), [
            "js: window-error msg=boom src=x.js:1:2\n    at f (x.js:1:2)\n  \u00e9",
            "js: doc-start href=https://play.varnholt.example/index.html",
        ])
        self.assertNotIn("not logged", wh.read_log())

    # ---- clearing browsing data -----------------------------------------------------------------

    def start_for_clearing(self, name, fail=None, clear_results=""):
        run = self.new_run(name)
        run.put(LOADER, "WebView2Loader.dll")
        if fail:
            run.fail(fail)
        run.scenario(clear_results)
        run.start()
        self.wait_shown(run)
        run.wait_line("scenario done", "the start page")
        return run

    def ask(self, run, identifier, answer, text):
        run.command(identifier)
        dialog = run.answer(answer)
        self.assertTrue(dialog["found"], "no confirmation")
        self.assertEqual(dialog["text"], text)
        self.assertEqual(dialog["owner_class"], MAIN_CLASS)
        self.assertEqual(dialog["buttons"], ["Yes", "No"])

    def assert_client_untouched(self, ini_before):
        self.assertTrue((wh.data_root() / "dist" / "index.html").is_file())
        self.assertEqual((wh.data_root() / "window.ini").read_bytes(), ini_before)

    def test_clearing_through_the_profile(self):
        # The first clear completes after a while with E_ABORT, the second at once with S_OK.
        run = self.start_for_clearing(
            "clear", clear_results="clear-result 0x80004004 4000\nclear-result 0\n")
        ini = (wh.data_root() / "window.ini").read_bytes()
        self.ask(run, CMD_CLEAR_CACHE, "yes", CLEAR_CACHE_TEXT)
        run.wait_line(lambda l: l.startswith("Profile.ClearBrowsingData "), "the first clear")
        # While it is outstanding, neither command asks or does anything.
        run.command(CMD_CLEAR_CACHE)
        run.command(CMD_RESET_SITE_DATA)
        self.assertFalse(run.answer("no", 1500)["found"], "a second request shows nothing")
        wh.wait_for(lambda: "browser: reload" in wh.log_messages(), 30,
                    what="the reload after the clear")
        # The reloaded start page is the second request; its answer ends the reload's traffic.
        run.wait_line("Response#2 destroyed", "the reloaded start page")
        # Declined: the focus goes back to the view, nothing else happens.
        before = len(run.lines())
        self.ask(run, CMD_RESET_SITE_DATA, "no", RESET_ALL_TEXT)
        wh.wait_for(lambda: run.lines()[before:], 20, interval=0.1,
                    what="the focus after declining")
        self.assertEqual(run.lines()[before:], ["Controller.MoveFocus reason=0"])
        self.ask(run, CMD_RESET_SITE_DATA, "yes", RESET_ALL_TEXT)
        wh.wait_for(lambda: wh.log_messages().count("browser: reload") == 2, 30,
                    what="the reload after the reset")
        self.assertEqual(self.log_lines("browser: c", "browser: C", "browser: r"), [
            "browser: clear_cache reset_all=0",
            "browser: ClearBrowsingData done reset_all=0 hr=-2147467260",
            "browser: reload",
            "browser: clear_cache reset_all=1",
            "browser: ClearBrowsingData done reset_all=1 hr=0",
            "browser: reload",
        ])
        lines = run.lines()
        clears = [l for l in lines if l.startswith("Profile.ClearBrowsingData ")]
        self.assertEqual(clears, [
            "Profile.ClearBrowsingData kinds=0x110 handler=ClearBrowsingDataCompleted#1",
            "Profile.ClearBrowsingData kinds=0x1F0 handler=ClearBrowsingDataCompleted#2",
        ])
        first = index_of(lines, lambda l: l.startswith("WebView.ExecuteScript "))
        in_order(lines, [lines[first], "WebView.QueryInterface iid=ICoreWebView2_13 -> S_OK",
                         "WebView.get_Profile",
                         "Profile.QueryInterface iid=ICoreWebView2Profile2 -> S_OK",
                         clears[0], "invoke ClearBrowsingDataCompleted#1 errorCode=0x80004004",
                         "WebView.Reload", "Controller.MoveFocus reason=0"])
        # One page script per confirmed request, each the mode's own.
        self.assertEqual([p.read_text("utf-8") for p in sorted(run.out.glob("execute-*.js"))],
                         [page_script("clear_cache.js"), page_script("reset_site_data.js")])
        self.assert_client_untouched(ini)
        self.assertEqual(run.close(), 0)

    def test_clearing_without_the_profile_interfaces(self):
        cases = [
            # fail point, command, confirmation, reset_all
            ("no_profile2", CMD_CLEAR_CACHE, CLEAR_CACHE_TEXT, "0"),
            ("no_webview13", CMD_RESET_SITE_DATA, RESET_ALL_TEXT, "1"),
            ("get_profile", CMD_CLEAR_CACHE, CLEAR_CACHE_TEXT, "0"),
        ]
        for point, identifier, text, flag in cases:
            with self.subTest(point):
                shutil.rmtree(wh.data_root(), ignore_errors=True)
                run = self.start_for_clearing(point, fail=point)
                ini = (wh.data_root() / "window.ini").read_bytes()
                self.ask(run, identifier, "yes", text)
                wh.wait_for(lambda: "browser: reload" in wh.log_messages(), 30, what="the reload")
                self.assertEqual(self.log_lines("browser: c", "browser: C", "browser: r"),
                                 ["browser: clear_cache reset_all=" + flag, "browser: reload"])
                lines = run.lines()
                self.assertEqual([p.read_text("utf-8") for p in run.out.glob("execute-*.js")],
                                 [page_script("reset_site_data.js" if flag == "1"
                                              else "clear_cache.js")],
                                 "the page script still ran")
                self.assertFalse(any(l.startswith("Profile.ClearBrowsingData") for l in lines))
                self.assert_client_untouched(ini)
                self.assertEqual(run.close(), 0)

    def test_clear_browsing_data_failing_at_once(self):
        run = self.start_for_clearing("clear-now", fail="clear_now=0x8007000E")
        ini = (wh.data_root() / "window.ini").read_bytes()
        self.ask(run, CMD_CLEAR_CACHE, "yes", CLEAR_CACHE_TEXT)
        wh.wait_for(lambda: "browser: reload" in wh.log_messages(), 30, what="the reload")
        lines = run.lines()
        self.assertEqual([l for l in lines if l.startswith("freed ClearBrowsingDataCompleted#1")],
                         ["freed ClearBrowsingDataCompleted#1 by=launcher"])
        # The flag is down again: the next request asks.
        self.ask(run, CMD_CLEAR_CACHE, "no", CLEAR_CACHE_TEXT)
        self.assertEqual(self.log_lines("browser: c", "browser: C", "browser: r"),
                         ["browser: clear_cache reset_all=0", "browser: reload"])
        self.assert_client_untouched(ini)
        self.assertEqual(run.close(), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
