#!/usr/bin/env python3
"""VarnholtDesktop.exe under Wine and Xvfb with the stand-in runtime in its browser-backed mode: a
real page (headless Chromium behind the sidecar) runs the diagnostic script, the rewritten start
page and the demo client, served by the launcher's content server, and shows in the launcher's
window; keys and clicks typed into that window reach the launcher and the page.

Exits with 77 (reported as skipped) only when Chromium is not installed."""
import hashlib
import math
import os
import re
import struct
import wave
import shutil
import socket
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402
from sidecar_process import Sidecar  # noqa: E402

EXE, STANDIN, WINDOW_TOOL, PROBE, SIDECAR = (Path(a) for a in sys.argv[1:6])
CHROMIUM = os.environ.get("CHROMIUM_PATH", "/usr/bin/chromium")
SOURCE = Path(__file__).resolve().parents[2]
MAIN_CLASS = "VarnholtDesktopWindowClass"
DEMO_BACKGROUND = (14, 17, 26)
DEMO_GOLD = (212, 166, 64)
WM_COMMAND, CMD_LOW_SPEC = 0x0111, 40014


class BrowserRun:
    """One start of the launcher from a private folder with the stand-in beside it."""

    def __init__(self, name, port):
        self.folder, self.exe = wh.private_launcher(name, EXE, STANDIN)
        self.transcript = self.folder / "transcript.txt"
        self.out = self.folder / "answers"
        self.env = {"VARNHOLT_STANDIN_TRANSCRIPT": wh.windows_path(self.transcript),
                    "VARNHOLT_STANDIN_OUT": wh.windows_path(self.out),
                    "VARNHOLT_STANDIN_BROWSER": "127.0.0.1:%d" % port}
        self.proc = None

    def start(self, args=()):
        self.proc = wh.start(self.exe, args, extra_env=self.env, cwd=str(self.folder))

    def wait(self, timeout=60):
        return wh.wait_or_kill(self.proc, timeout)

    def answers(self):
        """The recorded requests by URI: (fields of request-N.txt, body bytes)."""
        found = {}
        for summary in sorted(self.out.glob("request-*.txt")):
            fields = dict(l.split("=", 1) for l in summary.read_text("utf-8").splitlines())
            body = summary.with_suffix(".body")
            found[fields["uri"]] = (fields, body.read_bytes() if body.exists() else None)
        return found

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def transcript_lines(self):
        return wh.text_lines(self.transcript)


def log_with(prefix):
    return [m for m in wh.log_messages() if m.startswith(prefix)]


def window_rect():
    out = wh.run(WINDOW_TOOL, ["info", MAIN_CLASS]).stdout.decode("utf-8", "replace").split()
    if len(out) < 5 or out[0] != "1":
        return None
    return tuple(int(v) for v in out[1:5])  # left, top, width, height


class BrowserMode(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(wh.data_root(), ignore_errors=True)

    def start_at_login(self, name):
        """A sidecar and a launcher with the high-spec view on it, once the demo client shows its
        login screen; both end with the test."""
        sidecar = Sidecar(name, SIDECAR)
        self.addCleanup(sidecar.stop)
        run = BrowserRun(name, sidecar.port)
        run.start(["--high-spec"])
        self.addCleanup(run.stop)
        wh.wait_for(lambda: log_with("js: dom-state phase=login btnDisabled=false"), 120,
                    what="the login screen in the log")
        return sidecar, run

    def test_demo_client_live_in_the_launcher(self):
        sidecar, run = self.start_at_login("live")

        # The real page's own reports, through the diagnostic script and the message handler.
        for prefix in ("js: doc-start href=http://localhost:", "js: DOMContentLoaded scripts=",
                       "js: event TrunkApplicationStarted wasmBindings=true"):
            self.assertEqual(len(log_with(prefix)), 1, prefix)
        missing = wh.wait_for(lambda: log_with("js: resource-error tag=IMG url="), 30,
                              what="the missing image")
        self.assertTrue(missing[0].endswith("/img/missing-banner.png"), missing)
        messages = wh.log_messages()
        self.assertIn("res: 200 index.html", messages)
        self.assertIn("res: 200 /client/config (synthetic)", messages)
        self.assertIn("res: 404 img/missing-banner.png", messages)
        # What the launcher answered is what the page got: the rewritten start page, the 404.
        answers = run.answers()
        origin = "http://localhost:" + missing[0].split("localhost:", 1)[1].split("/", 1)[0]
        page, body = answers[origin + "/index.html"]
        self.assertEqual((page["filtered"], page["answered"], page["status"]), ("1", "1", "200"))
        self.assertTrue(body.startswith(b"<!DOCTYPE html>"), body[:40])
        self.assertIn(b"<head><script>window.__TAVRINE_DESKTOP__=true;</script>", body)
        self.assertEqual(int(page["body-bytes"]), len(body))
        image, body = answers[origin + "/img/missing-banner.png"]
        self.assertEqual((image["status"], image["reason"], body), ("404", "Not Found", b""))
        wasm, body = answers[origin + "/varnholt_client_bg.wasm"]  # a file stream
        self.assertEqual(body, (SOURCE / "democlient" / "varnholt_client_bg.wasm").read_bytes())

        # The page runs under the game's origin with the launcher's flags and configuration.
        wh.wait_for(lambda: sidecar.value("document.getElementById('fact-realm').textContent")
                    == "Varnholt (desktop-1.0)", 30, what="the realm from /client/config")
        self.assertEqual(sidecar.value("[window.__TAVRINE_DESKTOP__, window.__TAVRINE_APK__ === true,"
                                       " !!window.__TAVRINE_LOW_SPEC__]"), [True, False, False])

        # The page's picture in the launcher's window, below the dark title strip.
        rect = wh.wait_for(window_rect, 30, what="the main window shown")
        left, top, width, height = rect
        body = (left + 12, top + 60, left + width - 12, top + height - 12)

        def demo_colours():
            shot = wh.screenshot("live-window")
            area = (body[2] - body[0]) * (body[3] - body[1])
            dark = shot.count(body, DEMO_BACKGROUND, tolerance=2)
            gold = shot.count(body, DEMO_GOLD, tolerance=6)
            return (dark > area // 5 and gold > 50) and (dark, gold)
        wh.wait_for(demo_colours, 60, interval=1, what="the demo client's colours in the window")
        self.assertTrue(any(l.startswith("browser first picture ") for l in run.transcript_lines()))

        # A click inside the window reaches the page: the mouse position gives the page's origin
        # on the screen, then Enter is clicked where the page has its button. The page is laid
        # out at the screen's scale, as in the real web view.
        sidecar.value("window.__pointer = null; addEventListener('mousemove',"
                      " (e) => { window.__pointer = [e.clientX, e.clientY]; }); true")
        probe = (left + width // 3, top + height // 3)
        wh.xdotool("mousemove", str(probe[0] + 5), str(probe[1] + 5))
        wh.xdotool("mousemove", str(probe[0]), str(probe[1]))
        pointer = wh.wait_for(lambda: sidecar.value("window.__pointer"), 20,
                              what="the mouse move in the page")
        scale = sidecar.value("window.devicePixelRatio")  # screen pixels per page pixel
        self.assertEqual(scale, wh.environment().get("VARNHOLT_PREFIX") == "dpi144" and 1.5 or 1)
        origin = (probe[0] - pointer[0] * scale, probe[1] - pointer[1] * scale)
        button = sidecar.value("(() => { const b = document.getElementById('enter-button');"
                               " b.scrollIntoView({block: 'center', behavior: 'instant'}); const r = b.getBoundingClientRect();"
                               " return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; })()")
        self.assertTrue(0 < origin[1] + button[1] * scale < 800, "the button is off the screen")
        wh.xdotool("mousemove", str(round(origin[0] + button[0] * scale)),
                   str(round(origin[1] + button[1] * scale)))
        wh.xdotool("click", "1")
        wh.wait_for(lambda: sidecar.value("document.getElementById('tavrine-shell').dataset.phase")
                    == "world", 20, what="the Enter button clicked")

        wh.screenshot("live-world")  # for a look: the page after the click

        # Keys typed into the window that are no shortcut of the launcher's reach the page.
        windows = wh.find_windows("Varnholt 6173", pid=run.proc.pid)
        self.assertTrue(windows, "no X window for the launcher")
        wh.focus_window(windows[0])
        sidecar.value("window.__keys = []; addEventListener('keydown',"
                      " (e) => window.__keys.push(e.key)); true")
        wh.xdotool("key", "x", "shift+q", "Return")
        wh.wait_for(lambda: sidecar.value("window.__keys") == ["x", "Shift", "Q", "Enter"], 20,
                    what="the keys in the page")

        # Ctrl+Shift+R typed into the window: the launcher reloads and a new document starts.
        wh.xdotool("key", "ctrl+shift+r")
        wh.wait_for(lambda: "browser: reload" in wh.log_messages(), 20, what="the reload")
        wh.wait_for(lambda: len(log_with("js: doc-start href=")) == 2, 60,
                    what="a second doc-start")
        wh.wait_for(lambda: len(log_with("js: dom-state phase=login btnDisabled=false")) == 2, 60,
                    what="the login screen again")

        # Low-spec mode from the menu command: the start page is served again with the flag.
        self.assertFalse(sidecar.value("!!window.__TAVRINE_LOW_SPEC__"))
        wh.run(WINDOW_TOOL, ["post", MAIN_CLASS, str(WM_COMMAND), str(CMD_LOW_SPEC)])
        wh.wait_for(lambda: "browser: low_spec=1" in wh.log_messages(), 20, what="low-spec on")
        wh.wait_for(lambda: len(log_with("js: doc-start href=")) == 3, 60,
                    what="the reload for low-spec")
        wh.wait_for(lambda: sidecar.value("window.__TAVRINE_LOW_SPEC__") is True, 30,
                    what="the low-spec flag in the page")
        wh.wait_for(lambda: sidecar.value("document.getElementById('fact-lowspec').textContent")
                    == "on", 30, what="the page showing low-spec")

        # Closing the window closes the page too.
        wh.run(WINDOW_TOOL, ["close", MAIN_CLASS])
        self.assertEqual(run.wait(), 0)
        lines = run.transcript_lines()
        self.assertIn("Controller.Close", lines)
        self.assertIn("browser disconnected", lines)
        self.assertFalse([l for l in lines if l.startswith("browser error")], lines)
        wh.wait_for(lambda: "session 1 closed" in sidecar.log_text(), 20, what="the page closed")
        settings = (wh.data_root() / "window.ini").read_bytes()
        self.assertTrue(b"LowSpec=1" in settings or "LowSpec=1".encode("utf-16-le") in settings)

    def test_audio_seeks_to_its_middle(self):
        """An audio file of the installed client, played by a real audio element from the middle
        it seeks to: the element reads it through ranges, which the launcher answers from the
        file."""
        sidecar, run = self.start_at_login("audio")
        # 40 s of a 440 Hz tone, 16-bit mono at 8 kHz (640 kB), made now in the installed client.
        rate, seconds = 8000, 40
        audio = wh.data_root() / "dist" / "audio" / "seek-test.wav"
        audio.parent.mkdir(parents=True, exist_ok=True)
        with wave.open(str(audio), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                                   for i in range(rate * seconds)))
        data = audio.read_bytes()

        sidecar.value("(() => { const a = new Audio(); a.preload = 'metadata'; window.__audio = a;"
                      " window.__events = []; for (const e of ['loadedmetadata', 'seeked',"
                      " 'playing', 'error']) a.addEventListener(e, () => window.__events.push(e));"
                      " a.src = '/audio/seek-test.wav'; document.body.appendChild(a); return true;"
                      " })()")
        wh.wait_for(lambda: "loadedmetadata" in (sidecar.value("window.__events") or []), 60,
                    what="the audio's metadata")
        duration = sidecar.value("window.__audio.duration")
        self.assertAlmostEqual(duration, seconds, delta=0.5)
        # Seekable from start to end: the element knows it can ask for any part.
        seekable = sidecar.value("(() => { const s = window.__audio.seekable; return [s.length,"
                                 " s.length ? s.start(0) : -1, s.length ? s.end(s.length - 1) : -1];"
                                 " })()")
        self.assertEqual(seekable[0], 1, seekable)
        self.assertEqual(seekable[1], 0, seekable)
        self.assertAlmostEqual(seekable[2], duration, delta=0.5)
        middle = duration / 2
        played = sidecar.value("window.__audio.currentTime = %r; window.__audio.play()"
                               ".then(() => true, (e) => String(e))" % middle)
        self.assertIs(played, True, played)
        wh.wait_for(lambda: {"seeked", "playing"} <= set(sidecar.value("window.__events") or []),
                    30, what="the seek and the playing")
        # It plays on from the middle, neither from the start nor stuck.
        wh.wait_for(lambda: (sidecar.value("window.__audio.currentTime") or 0) > middle + 0.5, 30,
                    what="the audio playing past its middle")
        now = sidecar.value("[window.__audio.currentTime, window.__audio.paused,"
                            " window.__audio.error === null, window.__events]")
        self.assertGreater(now[0], middle + 0.5, now)
        self.assertLess(now[0], middle + 15, now)
        self.assertEqual(now[1:3], [False, True], now)
        self.assertNotIn("error", now[3])
        sidecar.value("window.__audio.pause(); true")

        # The launcher answered the element's ranges with the file's parts.
        parts = []
        for summary in sorted(run.out.glob("request-*.txt")):
            fields = dict(l.split("=", 1) for l in summary.read_text("utf-8").splitlines())
            if not fields["uri"].endswith("/audio/seek-test.wav"):
                continue
            self.assertEqual(fields["answered"], "1", summary.name)
            headers = summary.with_suffix(".headers").read_bytes()
            body = summary.with_suffix(".body").read_bytes()
            self.assertIn(b"\r\nAccept-Ranges: bytes", headers)
            if fields["status"] == "200":
                self.assertEqual(body, data)
                continue
            self.assertEqual((fields["status"], fields["reason"]), ("206", "Partial Content"))
            m = re.search(rb"\r\nContent-Range: bytes (\d+)-(\d+)/(\d+)", headers)
            self.assertTrue(m, headers)
            first, last, size = (int(v) for v in m.groups())
            self.assertEqual(size, len(data))
            self.assertEqual(body, data[first:last + 1], summary.name)
            parts.append(first)
        self.assertTrue(parts, "no range was asked for")
        asked = [l for l in run.transcript_lines() if '.GetHeader name="Range" value=' in l]
        self.assertTrue(asked, "the page's Range header never reached the launcher")

        wh.run(WINDOW_TOOL, ["close", MAIN_CLASS])
        self.assertEqual(run.wait(), 0)

    def test_clearing_site_data(self):
        sidecar, run = self.start_at_login("clear")
        stored = ("[localStorage.getItem('login'), document.cookie.includes('seen=1'),"
                  " window.__cleared === undefined]")
        self.assertEqual(sidecar.value("localStorage.setItem('login', 'anna');"
                                       " document.cookie = 'seen=1; max-age=3600'; " + stored),
                         ["anna", True, True])

        def clear(command, reset_all, kinds, documents):
            sidecar.value("window.__cleared = false; true")  # gone once the page has reloaded
            wh.run(WINDOW_TOOL, ["post", MAIN_CLASS, str(WM_COMMAND), str(command)])
            result = wh.run(PROBE, ["yes", "60000"], timeout=90).stdout.decode("utf-8", "replace")
            self.assertIn("found=1", result)
            done = "browser: ClearBrowsingData done reset_all=%d hr=0" % reset_all
            wh.wait_for(lambda: done in wh.log_messages(), 60, what=done)
            wh.wait_for(lambda: len(log_with("js: doc-start href=")) == documents, 60,
                        what="the reload after clearing")
            wh.wait_for(lambda: sidecar.value("window.__cleared === undefined") is True, 30,
                        what="the new document")
            self.assertIn("cleared kinds=0x%x hr=0" % kinds, sidecar.log_text())

        # Clearing the cache keeps the login and the cookies; resetting everything takes both.
        clear(40011, 0, 0x110, 2)
        self.assertEqual(sidecar.value(stored), ["anna", True, True])
        clear(40012, 1, 0x1F0, 3)
        self.assertEqual(sidecar.value(stored), [None, False, True])
        lines = run.transcript_lines()
        self.assertEqual(len([l for l in lines if l.startswith("invoke ClearBrowsingDataCompleted#")]), 2)
        wh.run(WINDOW_TOOL, ["close", MAIN_CLASS])
        self.assertEqual(run.wait(), 0)
        self.assertEqual(len([l for l in run.transcript_lines()
                              if l.startswith("freed ClearBrowsingDataCompleted#")]), 2)

    def test_a_module_of_a_full_size_client_reaches_the_page_whole(self):
        """A 96 MiB file of the installed client, asked for by the page, is answered by the
        launcher's content server through the stand-in and arrives whole (its hash in the page)."""
        sidecar, run = self.start_at_login("large")
        size = 96 << 20
        body = os.urandom(size)
        (wh.data_root() / "dist" / "large.wasm").write_bytes(body)
        seen = sidecar.value("""(async () => {
            const r = await fetch('/large.wasm');
            const bytes = await r.arrayBuffer();
            const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
            return [r.status, r.headers.get('content-type'), bytes.byteLength,
                    Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('')];
        })()""")
        self.assertEqual(seen, [200, "application/wasm", size, hashlib.sha256(body).hexdigest()])
        answered = [l for l in run.transcript_lines() if l.startswith("browser answer ")
                    and l.endswith(" body-bytes=%d" % size)]
        self.assertEqual(len(answered), 1, "\n".join(run.transcript_lines()[-20:]))
        self.assertNotIn("chromium has gone", sidecar.log_text())
        wh.run(WINDOW_TOOL, ["close", MAIN_CLASS])
        self.assertEqual(run.wait(), 0)

    def test_files_answer_as_from_a_web_server(self):
        """What a page sees of the installed client's files: names with spaces and letters beyond
        ASCII as the browser escapes them, the length of every download (so its progress can be
        shown), HEAD without a body, and the XML content type (so the document parses)."""
        sidecar, run = self.start_at_login("web-server")
        dist = wh.data_root() / "dist"
        small, large = os.urandom(300 * 1024), os.urandom(3 << 20)  # a large one leaves the DevTools message
        files = {"with space.txt": b"a name with a space", "\u00fcmlaut.txt": "\u00fc".encode(),
                 "data/levels.xml": b'<?xml version="1.0"?><levels><level n="1"/></levels>',
                 "small.bin": small, "large.bin": large}
        for relative, data in files.items():
            (dist / relative).parent.mkdir(parents=True, exist_ok=True)
            (dist / relative).write_bytes(data)
        seen = sidecar.value("""(async () => {
            const text = async (url) => { const r = await fetch(url);
                return [r.status, r.headers.get('content-type'), r.headers.get('content-length'),
                        await r.text()]; };
            const progress = (url) => new Promise((done) => {
                const q = new XMLHttpRequest(); let last = null;
                q.open('GET', url); q.responseType = 'arraybuffer';
                q.onprogress = (e) => { last = [e.lengthComputable, e.total]; };
                q.onload = () => done([q.status, q.response.byteLength, last]);
                q.send(); });
            const head = async (url) => { const r = await fetch(url, {method: 'HEAD'});
                return [r.status, r.headers.get('content-length'), (await r.arrayBuffer()).byteLength]; };
            const xml = await new Promise((done) => {
                const q = new XMLHttpRequest(); q.open('GET', '/data/levels.xml');
                q.onload = () => done([q.getResponseHeader('content-type'),
                    q.responseXML && q.responseXML.documentElement.firstChild.getAttribute('n')]);
                q.send(); });
            return {space: await text('/with space.txt'), umlaut: await text('/\u00fcmlaut.txt'),
                    slash: await fetch('/data%2Flevels.xml').then((r) => r.status, () => 'failed'),
                    small: await progress('/small.bin'), large: await progress('/large.bin'),
                    headSmall: await head('/small.bin'), headLarge: await head('/large.bin'),
                    headSpace: await head('/with%20space.txt'), xml};
        })()""")
        text = "text/plain; charset=utf-8"
        self.assertEqual(seen["space"], [200, text, "19", "a name with a space"])
        self.assertEqual(seen["umlaut"], [200, text, "2", "\u00fc"])
        self.assertEqual(seen["small"], [200, len(small), [True, len(small)]])
        self.assertEqual(seen["large"], [200, len(large), [True, len(large)]])
        self.assertEqual(seen["headSmall"], [200, str(len(small)), 0])
        self.assertEqual(seen["headLarge"], [200, str(len(large)), 0])
        self.assertEqual(seen["headSpace"], [200, "19", 0])
        self.assertEqual(seen["xml"], ["application/xml", "1"])
        # An escaped slash is no path into a folder: the launcher leaves it to the network, where
        # nothing answers for the game's origin here.
        self.assertNotEqual(seen["slash"], 200)

        messages = wh.log_messages()
        self.assertIn("res: unsafe path=/data%2Flevels.xml", messages)
        self.assertFalse([m for m in messages if m.startswith("res: 404 ")
                          and ("space" in m or "mlaut" in m)], messages)
        # The page's HEAD requests reached the launcher as HEAD and were answered without a body.
        lines = run.transcript_lines()
        heads = [l for l in lines if l.startswith("browser request ") and " method=HEAD " in l]
        self.assertEqual(len(heads), 3, heads)
        answers = run.answers()
        origin = "http://localhost:" + heads[0].split("localhost:", 1)[1].split("/", 1)[0]
        fields, body = answers[origin + "/with%20space.txt"]
        self.assertEqual((fields["status"], body), ("200", b""))  # the HEAD came last
        self.assertTrue(fields["headers"].endswith('\\r\\nContent-Length: 19"'), fields["headers"])
        # Nothing of the client folder changed.
        for relative, data in files.items():
            self.assertEqual((dist / relative).read_bytes(), data, relative)
        wh.run(WINDOW_TOOL, ["close", MAIN_CLASS])
        self.assertEqual(run.wait(), 0)

    def test_sidecar_gone_under_a_running_launcher(self):
        sidecar, run = self.start_at_login("gone")
        sidecar.stop()
        self.assertEqual(sidecar.proc.returncode, 0, "the sidecar did not end on SIGTERM")
        wh.wait_for(lambda: "browser connection lost: closed by the sidecar" in run.transcript_lines(),
                    30, what="the lost connection in the transcript")
        # A clear asked for now completes with the failure; the launcher goes on and reloads.
        wh.run(WINDOW_TOOL, ["post", MAIN_CLASS, str(WM_COMMAND), "40011"])
        result = wh.run(PROBE, ["yes", "60000"], timeout=90).stdout.decode("utf-8", "replace")
        self.assertIn("found=1", result)
        aborted = 0x800704D4 - (1 << 32)  # HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED)
        done = "browser: ClearBrowsingData done reset_all=0 hr=%d" % aborted
        wh.wait_for(lambda: done in wh.log_messages(), 30, what=done)
        wh.wait_for(lambda: wh.log_messages()[-1] == "browser: reload", 30, what="the reload")
        wh.run(WINDOW_TOOL, ["close", MAIN_CLASS])
        self.assertEqual(run.wait(), 0)
        lines = run.transcript_lines()
        self.assertIn("browser disconnected", lines)
        self.assertEqual(len([l for l in lines if l.startswith("freed ClearBrowsingDataCompleted#")]), 1)
        # The page's requests were answered until the end; the settings were saved as usual.
        self.assertTrue((run.out / "request-001.txt").exists())
        self.assertTrue((wh.data_root() / "window.ini").exists())

    def test_sidecar_not_running(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]  # closed again: nothing listens there
        run = BrowserRun("no-sidecar", port)
        run.start()
        result = wh.run(PROBE, ["ok", "60000"], timeout=90)
        seen = dict(l.split("=", 1) for l in result.stdout.decode("utf-8", "replace").splitlines()
                    if "=" in l)
        self.assertEqual(seen.get("found"), "1", "no dialog")
        self.assertTrue(seen.get("text", "").startswith(
            "Failed to initialize Microsoft Edge WebView2 Controller."), seen)
        self.assertEqual(run.wait(), 1)
        refused = "0x8007274D"  # WSAECONNREFUSED
        self.assertIn("browser connect 127.0.0.1:%d failed hr=%s" % (port, refused),
                      run.transcript_lines())
        self.assertIn("webview2: ControllerCompletedHandler failed hr=%d" % (0x8007274D - (1 << 32)),
                      wh.log_messages())
        # The client was installed before the browser was asked for; nothing else was started.
        self.assertTrue((wh.data_root() / "dist" / "index.html").exists())
        self.assertFalse([l for l in run.transcript_lines() if l.startswith("browser connected")])


if __name__ == "__main__":
    if not os.access(CHROMIUM, os.X_OK):
        print("skipped: no Chromium at " + CHROMIUM)
        sys.exit(77)
    # Names after the five paths pick the tests to run (all by default).
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[6:]])
