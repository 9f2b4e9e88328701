#!/usr/bin/env python3
"""The content server inside the real VarnholtDesktop.exe, under Wine and Xvfb, with the stand-in
WebView2 runtime beside a private copy of the executable: the runtime raises the page's requests
from a scenario and records every answer (status, reason, header block, body), and the launcher's
log shows the "res:" lines.

Two starts share one data folder. The first installs the demo client from the executable in
low-spec mode ("--low-spec") and asks for the start page in its three spellings; the low-spec
menu command then reloads the page without the low-spec script. Before the second start the test
adds a few files to the installed client and gives it a server.json whose realm holds a quotation
mark; that start plays every other request (ranges and HEAD requests among them), and the menu
command turns low-spec mode back on.

Usage: content_server_exe_test.py <VarnholtDesktop.exe> <post_message.exe> <stand-in folder>"""
import hashlib
import json
import re
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

EXE, POST, STANDIN = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
ORIGIN = "https://play.varnholt.example"
START_PAGE = ORIGIN + "/index.html"
WM_CLOSE, WM_COMMAND, CMD_LOW_SPEC = 0x0010, 0x0111, 40014

FILE_TAIL = (b"\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *\r\n"
             b"Accept-Ranges: bytes")
HTML = b"text/html; charset=utf-8"
CONFIG_HEADERS = (b"Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
                  b"Access-Control-Allow-Origin: *")
DESKTOP = b"<script>window.__TAVRINE_DESKTOP__=true;"
LOW_SPEC = (b"window.__TAVRINE_LOW_SPEC__=true;try{if((window.devicePixelRatio||1)>1.5){Object."
            b"defineProperty(window,'devicePixelRatio',{get:()=>1.5,configurable:true});}}catch{}")
REALM = 'Say "hi" \\ \t \u00e9'
# The realm as server.json writes it: the manifest reader undoes \" \\ and \t.
REALM_IN_MANIFEST = 'Say \\"hi\\" \\\\ \\t \u00e9'

# Files the second start finds in the installed client besides the demo client's own.
ADDED = {
    "favicon.ico": b"an icon the launcher never serves",
    "a%20b.png": b"the file with the literal name",
    "a b.png": b"the file with the decoded name",
    "with space.txt": b"a name with a space",
    "\u00fcmlaut.txt": "a name beyond ASCII: \u00fc".encode("utf-8"),
    "a/b.png": b"a file an escaped slash must not reach",
    "data/levels.xml": b'<?xml version="1.0"?><levels><level n="1"/></levels>',
    "img/anim.gif": b"GIF89a\x01\x00\x01\x00\x00\x00\x00;",
    "img/hero.webp": b"RIFF\x00\x00\x00\x00WEBP",
    "fonts/title.otf": b"OTTO",
    "audio/theme.mp3": b"ID3 not really music",
    "manifest.webmanifest": b'{"name":"Varnholt 6173"}',
    "models/ship.glb": b"glTF\x02\x00\x00\x00",
    "varnholt-client.js.map": b'{"version":3,"sources":[]}',
    "Assets/x.png": b"\x89PNG\r\n\x1a\n not the live asset",
    "register": b"a local file named like the registration endpoint",
    "big.wasm": bytes((i * 2654435761 >> 11) & 0xFF for i in range(2 * 1024 * 1024 + 7)),
}


def expected_start_page(page, low_spec):
    """The demo client's start page as the launcher serves it: the loading-overlay style and
    everything through the end of the APK flag's script are gone, and the desktop flag (with the
    low-spec script in low-spec mode) opens the head."""
    style = page.index(b"<style>.loading-overlay-dock{")
    flag = page.index(b"window.__TAVRINE_APK__=true;")
    assert style < flag
    end = page.index(b"</script>", flag) + len(b"</script>")
    page = page[:style] + page[end:]
    head = page.index(b"<head>") + len(b"<head>")
    return page[:head] + DESKTOP + (LOW_SPEC if low_spec else b"") + b"</script>" + page[head:]


def tree_digest(folder):
    return {str(p.relative_to(folder)): (hashlib.sha256(p.read_bytes()).hexdigest()
                                         if p.is_file() else "folder")
            for p in sorted(folder.rglob("*"))}


class LauncherRun:
    """One start of a private copy of the launcher with the stand-in runtime and a scenario."""

    def __init__(self, name, lines):
        """lines: the scenario's lines ("request <uri> [<headers>]" and the like)."""
        self.folder, self.exe = wh.private_launcher(name, EXE, STANDIN)
        self.transcript = self.folder / "transcript.txt"
        self.out = self.folder / "answers"
        scenario = self.folder / "scenario.txt"
        scenario.write_text("".join(line + "\n" for line in lines), "utf-8")
        self.env = {"VARNHOLT_STANDIN_TRANSCRIPT": wh.windows_path(self.transcript),
                    "VARNHOLT_STANDIN_SCENARIO": wh.windows_path(scenario),
                    "VARNHOLT_STANDIN_OUT": wh.windows_path(self.out)}
        self.proc = None

    def start(self, args=()):
        self.proc = wh.start(self.exe, args, extra_env=self.env, cwd=str(self.folder))

    def transcript_lines(self):
        return wh.text_lines(self.transcript)

    def wait_for_line(self, text, timeout=120):
        def seen():
            if self.proc.poll() is not None:
                raise AssertionError("the launcher ended early with %d; transcript:\n%s"
                                     % (self.proc.returncode, "\n".join(self.transcript_lines())))
            return any(text in line for line in self.transcript_lines())
        wh.wait_for(seen, timeout, interval=0.1, what=repr(text) + " in the transcript")

    def main_window(self):
        for line in self.transcript_lines():
            m = re.search(r"CreateCoreWebView2Controller parent=(0x[0-9A-Fa-f]+) "
                          r"class=\"VarnholtDesktopWindowClass\"", line)
            if m:
                return m.group(1)
        raise AssertionError("no controller was created for the main window")

    def post(self, message, wparam=0):
        done = wh.run(POST, [self.main_window(), str(message), str(wparam)])
        if done.returncode != 0:
            raise AssertionError("post_message failed with %d" % done.returncode)

    def answer_count(self):
        return len(list(self.out.glob("request-*.txt")))

    def low_spec_command(self):
        """The low-spec menu command; waits for the start page it reloads."""
        before = self.answer_count()
        self.post(WM_COMMAND, CMD_LOW_SPEC)
        wh.wait_for(lambda: self.answer_count() > before, 60, interval=0.1,
                    what="the start page reloaded by the low-spec command")

    def close(self):
        """Closes the main window as the taskbar does; the launcher must end with exit code 0."""
        try:
            self.post(WM_CLOSE)
            return self.proc.wait(60)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait(10)

    def answers(self):
        """Every request the runtime raised, in order: its uri, whether the launcher's filter
        took it, and the answer when there was one (headers and body as raw bytes)."""
        found = []
        for summary in sorted(self.out.glob("request-*.txt")):
            fields = dict(line.split("=", 1)
                          for line in summary.read_text("utf-8").splitlines() if "=" in line)
            answer = {"uri": fields["uri"], "filtered": fields["filtered"] == "1",
                      "answered": fields["answered"] == "1"}
            if answer["answered"]:
                answer["status"] = int(fields["status"])
                answer["reason"] = fields["reason"]
                answer["headers"] = summary.with_suffix(".headers").read_bytes()
                answer["body"] = summary.with_suffix(".body").read_bytes()
                if int(fields["body-bytes"]) != len(answer["body"]):
                    raise AssertionError("body-bytes disagrees with the body of " + summary.name)
            found.append(answer)
        return found


def res_lines(messages):
    return [m for m in messages if m.startswith("res: ")]


def settings_low_spec():
    text = (wh.data_root() / "window.ini").read_text("utf-8", "replace")
    m = re.search(r"\[Options\][^\[]*?LowSpec=(-?\d+)", text)
    return m.group(1) if m else None


FIRST_REQUESTS = [ORIGIN + "/", ORIGIN + "/?v=2", ORIGIN + "/index.html?x"]

# The second start's requests, each with what the runtime must have recorded: the kind of
# answer, then for files the installed file's relative path and content type.
SECOND_REQUESTS = [
    ("/?v=2", "page"),
    ("/client/config?x=1", "config"),
    ("/assets/ui/x.png", "network"),
    ("/register", "network"),
    ("/registerForm", "network"),
    ("/relay/ws", "network"),
    ("/relay", "404 relay"),
    ("/Assets/x.png", "file", "Assets/x.png", b"image/png"),
    ("/../x", "unsafe /../x"),
    ("/a/./b.js", "unsafe /a/./b.js"),
    ("/c:/x", "unsafe /c:/x"),
    ("/CON", "unsafe /CON"),
    ("/img/aux.png", "unsafe /img/aux.png"),
    ("/index.html.", "unsafe /index.html."),
    ("/favicon.ico", "icon"),
    ("/img/", "404 img/"),
    ("/nothing.js", "404 nothing.js"),
    ("/INDEX.HTML", "file", "index.html", HTML),
    ("/a%20b.png", "file", "a b.png", b"image/png"),
    ("/a%2520b.png", "file", "a%20b.png", b"image/png"),
    ("/with%20space.txt", "file", "with space.txt", b"text/plain; charset=utf-8"),
    ("/%C3%BCmlaut.txt", "file", "\u00fcmlaut.txt", b"text/plain; charset=utf-8"),
    ("/\u00fcmlaut.txt?v=1", "file", "\u00fcmlaut.txt", b"text/plain; charset=utf-8"),
    ("/a%2Fb.png", "unsafe /a%2Fb.png"),
    ("/a%5Cb.png", "unsafe /a%5Cb.png"),
    ("/a%zz.png", "unsafe /a%zz.png"),
    ("/%2e%2e/x", "unsafe /%2e%2e/x"),
    ("/%C3%BCmlaut.js", "404 \u00fcmlaut.js"),
    ("/data/levels.xml", "file", "data/levels.xml", b"application/xml"),
    ("/img/anim.gif", "file", "img/anim.gif", b"image/gif"),
    ("/img/hero.webp", "file", "img/hero.webp", b"image/webp"),
    ("/fonts/title.otf", "file", "fonts/title.otf", b"font/otf"),
    ("/audio/theme.mp3", "file", "audio/theme.mp3", b"audio/mpeg"),
    ("/manifest.webmanifest", "file", "manifest.webmanifest", b"application/manifest+json"),
    ("/models/ship.glb", "file", "models/ship.glb", b"model/gltf-binary"),
    ("/varnholt-client.js.map", "file", "varnholt-client.js.map",
     b"application/json; charset=utf-8"),
    ("/shell.js", "file", "shell.js", b"text/javascript; charset=utf-8"),
    ("/varnholt-client-3f9a2c1b.js?v=3", "file", "varnholt-client-3f9a2c1b.js",
     b"text/javascript; charset=utf-8"),
    ("/varnholt.css", "file", "varnholt.css", b"text/css; charset=utf-8"),
    ("/varnholt_client_bg.wasm", "file", "varnholt_client_bg.wasm", b"application/wasm"),
    ("/big.wasm", "file", "big.wasm", b"application/wasm"),
    ("/img/crest.png", "file", "img/crest.png", b"image/png"),
    ("/server.json", "file", "server.json", b"application/json; charset=utf-8"),
    ("/version.txt", "file", "version.txt", b"text/plain; charset=utf-8"),
    ("/register", "network"),
]
# Hosts: the game's own in other letter case reaches the launcher; the loopback names and any
# other host do not match the launcher's filter for the game's origin, so the runtime never
# raises the event for them and nothing is logged.
HOST_REQUESTS = [
    ("https://PLAY.Varnholt.Example/shell.js", "file", "shell.js",
     b"text/javascript; charset=utf-8"),
    ("http://127.0.0.1:8123/shell.js", "unfiltered"),
    ("https://localhost:1/shell.js", "unfiltered"),
    ("https://evil.example/shell.js", "unfiltered"),
    ("http://play.varnholt.example/shell.js", "unfiltered"),
]
# Requests with a Range header (the scenario's header block), each with its answer: a part
# (first and last byte), a range past the end (416), or the whole file (200).
BIG = len(ADDED["big.wasm"])
RANGE_REQUESTS = [
    ("/big.wasm", "Range: bytes=1048576-1048675", "part", "big.wasm", 1048576, 1048675),
    ("/big.wasm", "Range: bytes=2097150-", "part", "big.wasm", 2097150, BIG - 1),
    ("/big.wasm", "Range: bytes=-7", "part", "big.wasm", BIG - 7, BIG - 1),
    ("/big.wasm", "Range: bytes=0-", "part", "big.wasm", 0, BIG - 1),
    ("/shell.js", "range: BYTES=2-4", "part", "shell.js", 2, 4),
    ("/big.wasm", "Range: bytes=%d-" % BIG, "416", "big.wasm"),
    ("/big.wasm", "Range: bytes=0-9,20-29", "whole", "big.wasm"),
    ("/big.wasm", "Range: bytes=0-9\\r\\nIf-Range: \\x22v1\\x22", "whole", "big.wasm"),
    # An If-Range without a value is no If-Range.
    ("/big.wasm", "Range: bytes=0-9\\r\\nIf-Range:", "part", "big.wasm", 0, 9),
    ("/big.wasm", "Range:\\r\\nIf-Range:", "whole", "big.wasm"),
]
# HEAD requests (the scenario's header block after the path): the headers a GET gets, no body.
HEAD_REQUESTS = [
    ("/big.wasm", "", "whole", "big.wasm"),
    ("/with%20space.txt", "", "whole", "with space.txt"),
    ("/big.wasm", "Range: bytes=1048576-1048675", "part", "big.wasm", 1048576, 1048675),
    ("/big.wasm", "Range: bytes=%d-" % BIG, "416", "big.wasm"),
    ("/client/config", "", "config"),
    ("/nothing.js", "", "404 nothing.js"),
]


class ContentServerInTheLauncher(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(wh.data_root(), ignore_errors=True)
        cls.dist = wh.data_root() / "dist"

        # First start: install, low-spec mode from the command line, the start page three ways,
        # then the menu command.
        first = LauncherRun("content-first", ["request " + uri for uri in FIRST_REQUESTS])
        first.start(["--low-spec"])
        first.wait_for_line("scenario done")
        first.low_spec_command()
        cls.first_exit = first.close()
        cls.first_answers = first.answers()
        cls.first_log = wh.log_messages()
        cls.first_low_spec_setting = settings_low_spec()
        cls.page = (cls.dist / "index.html").read_bytes()

        # Second start over the installed client, with added files and a realm to escape.
        for relative, data in ADDED.items():
            target = cls.dist / relative
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data)
        manifest = ('{\n  "server_host": "play.varnholt.example",\n  "realm": "%s"\n}\n'
                    % REALM_IN_MANIFEST)
        (cls.dist / "server.json").write_bytes(manifest.encode("utf-8"))
        (wh.data_root() / "x").write_bytes(b"beside the client folder")
        cls.tree_before = tree_digest(wh.data_root() / "dist")
        cls.installed = {relative: (cls.dist / relative).read_bytes()
                         for relative in {r[2] for r in SECOND_REQUESTS + HOST_REQUESTS
                                          if r[1] == "file"} |
                         {r[3] for r in RANGE_REQUESTS + HEAD_REQUESTS if len(r) > 3}}
        lines = (["request " + ORIGIN + r[0] for r in SECOND_REQUESTS] +
                 ["request " + r[0] for r in HOST_REQUESTS] +
                 ["request %s%s %s" % (ORIGIN, r[0], r[1]) for r in RANGE_REQUESTS] +
                 ["request-as HEAD %s%s %s" % (ORIGIN, r[0], r[1]) for r in HEAD_REQUESTS])
        second = LauncherRun("content-second", lines)
        second.start()
        second.wait_for_line("scenario done")
        second.low_spec_command()
        cls.second_exit = second.close()
        cls.second_answers = second.answers()
        cls.second_log = wh.log_messages()
        cls.second_low_spec_setting = settings_low_spec()
        cls.tree_after = tree_digest(wh.data_root() / "dist")

    def assert_start_page(self, answer, low_spec):
        self.assertTrue(answer["filtered"] and answer["answered"], answer["uri"])
        self.assertEqual((answer["status"], answer["reason"]), (200, "OK"), answer["uri"])
        page = expected_start_page(self.page, low_spec)
        self.assertEqual(answer["headers"], b"Content-Type: " + HTML + FILE_TAIL +
                         b"\r\nContent-Length: %d" % len(page))
        self.assertEqual(answer["body"], page, answer["uri"])

    def check(self, answer, expectation):
        uri, kind = answer["uri"], expectation[1]
        if kind == "unfiltered":
            self.assertEqual((answer["filtered"], answer["answered"]), (False, False), uri)
            return
        self.assertTrue(answer["filtered"], uri)
        if kind == "network" or kind.startswith("unsafe "):
            self.assertFalse(answer["answered"], uri)
            return
        self.assertTrue(answer["answered"], uri)
        if kind == "page":
            self.assert_start_page(answer, low_spec=False)
        elif kind == "config":
            self.assertEqual((answer["status"], answer["reason"]), (200, "OK"))
            self.assertEqual(answer["headers"], CONFIG_HEADERS)
            body = answer["body"]
            self.assertEqual(json.loads(body.decode("utf-8")),
                             {"realm": REALM, "version": "desktop-1.0"})
            self.assertTrue(body.startswith(b'{"realm":"'), body)
            self.assertTrue(body.endswith(b'","version":"desktop-1.0"}'), body)
        elif kind == "icon":
            self.assertEqual((answer["status"], answer["reason"]), (200, "OK"))
            self.assertEqual(answer["headers"], b"Content-Type: image/x-icon")
            self.assertEqual(answer["body"], b"")
        elif kind.startswith("404 "):
            self.assertEqual((answer["status"], answer["reason"]), (404, "Not Found"), uri)
            self.assertEqual(answer["headers"], b"Content-Type: text/plain")
            self.assertEqual(answer["body"], b"")
        elif kind == "file":
            relative, content_type = expectation[2], expectation[3]
            body = self.installed[relative]
            self.assertEqual((answer["status"], answer["reason"]), (200, "OK"), uri)
            self.assertEqual(answer["headers"], b"Content-Type: " + content_type + FILE_TAIL +
                             b"\r\nContent-Length: %d" % len(body), uri)
            self.assertEqual(answer["body"], body, uri)
        else:
            self.fail("unknown expectation " + kind)

    def check_range(self, answer, expectation, head=False):
        """A ranged or HEAD request's answer; a HEAD's body is empty, its headers a GET's."""
        path, header, kind, relative = expectation[:4]
        whole = self.installed[relative]
        self.assertTrue(answer["filtered"] and answer["answered"], header)
        body = (lambda sent: b"") if head else (lambda sent: sent)
        content_type = b"Content-Type: " + {".wasm": b"application/wasm",
                                            ".txt": b"text/plain; charset=utf-8"}.get(
            Path(relative).suffix, b"text/javascript; charset=utf-8")
        if kind == "part":
            first, last = expectation[4:]
            self.assertEqual((answer["status"], answer["reason"]), (206, "Partial Content"),
                             header)
            self.assertEqual(answer["headers"], content_type + FILE_TAIL + (
                "\r\nContent-Range: bytes %d-%d/%d\r\nContent-Length: %d"
                % (first, last, len(whole), last - first + 1)).encode(), header)
            self.assertEqual(answer["body"], body(whole[first:last + 1]), header)
        elif kind == "416":
            self.assertEqual((answer["status"], answer["reason"]), (416, "Range Not Satisfiable"))
            self.assertEqual(answer["headers"], content_type + FILE_TAIL +
                             b"\r\nContent-Range: bytes */%d\r\nContent-Length: 0" % len(whole))
            self.assertEqual(answer["body"], b"")
        else:
            self.assertEqual((answer["status"], answer["reason"]), (200, "OK"), header)
            self.assertEqual(answer["headers"], content_type + FILE_TAIL +
                             b"\r\nContent-Length: %d" % len(whole), header)
            self.assertEqual(answer["body"], body(whole), header)

    def check_head(self, answer, expectation):
        kind = expectation[2]
        if kind == "config":
            self.assertEqual((answer["status"], answer["headers"], answer["body"]),
                             (200, CONFIG_HEADERS, b""))
        elif kind.startswith("404 "):
            self.assertEqual((answer["status"], answer["headers"], answer["body"]),
                             (404, b"Content-Type: text/plain", b""))
        else:
            self.check_range(answer, expectation, head=True)

    def test_both_starts_end_with_exit_code_0(self):
        self.assertEqual(self.first_exit, 0)
        self.assertEqual(self.second_exit, 0)
        self.assertIn("lowSpec=1", self.first_log[0])
        self.assertIn("lowSpec=0", self.second_log[0])

    def test_start_page_in_low_spec_mode_and_after_the_menu_command(self):
        answers = self.first_answers
        self.assertEqual([a["uri"] for a in answers],
                         [START_PAGE] + FIRST_REQUESTS + [START_PAGE])
        for answer in answers[:-1]:
            self.assert_start_page(answer, low_spec=True)
        # The command turned low-spec mode off: the reloaded page has no low-spec script.
        self.assert_start_page(answers[-1], low_spec=False)
        self.assertEqual(res_lines(self.first_log), ["res: 200 index.html"] * 5)
        self.assertIn("browser: low_spec=0", self.first_log)
        self.assertEqual(self.first_low_spec_setting, "0")

    def test_every_request_of_the_second_start(self):
        answers = self.second_answers
        expectations = ([(START_PAGE, "page")] + [(ORIGIN + r[0],) + r[1:] for r in SECOND_REQUESTS]
                        + HOST_REQUESTS)
        plain, ranged, heads = len(expectations), len(RANGE_REQUESTS), len(HEAD_REQUESTS)
        self.assertEqual([a["uri"] for a in answers],
                         [e[0] for e in expectations] +
                         [ORIGIN + r[0] for r in RANGE_REQUESTS + HEAD_REQUESTS] + [START_PAGE])
        for answer, expectation in zip(answers[:plain], expectations):
            self.check(answer, expectation)
        for answer, expectation in zip(answers[plain:plain + ranged], RANGE_REQUESTS):
            self.check_range(answer, expectation)
        for answer, expectation in zip(answers[plain + ranged:-1], HEAD_REQUESTS):
            self.assertTrue(answer["filtered"] and answer["answered"], expectation)
            self.check_head(answer, expectation)
        self.assertEqual(len(answers), plain + ranged + heads + 1)
        # The menu command turned low-spec mode on, and the page it reloaded carries the script.
        self.assert_start_page(answers[-1], low_spec=True)
        self.assertIn("browser: low_spec=1", self.second_log)
        self.assertEqual(self.second_low_spec_setting, "1")

    def test_log_lines_of_the_second_start(self):
        expected = ["res: 200 index.html"]  # the navigation itself
        for request in SECOND_REQUESTS:
            kind = request[1]
            if kind == "page":
                expected.append("res: 200 index.html")
            elif kind == "config":
                expected.append("res: 200 /client/config (synthetic)")
            elif kind.startswith("unsafe "):
                expected.append("res: unsafe path=" + kind[len("unsafe "):])
            elif kind.startswith("404 "):
                expected.append("res: 404 " + kind[len("404 "):])
        for request in HEAD_REQUESTS:  # the ranged GETs log nothing
            if request[2] == "config":
                expected.append("res: 200 /client/config (synthetic)")
            elif request[2].startswith("404 "):
                expected.append("res: 404 " + request[2][len("404 "):])
        expected.append("res: 200 index.html")  # the reload after the menu command
        self.assertEqual(res_lines(self.second_log), expected)

    def test_requests_leave_the_data_folder_as_it_was(self):
        self.assertEqual(self.tree_after, self.tree_before)
        self.assertEqual((wh.data_root() / "x").read_bytes(), b"beside the client folder")
        self.assertFalse((wh.data_root() / "dist" / "CON").exists())
        self.assertEqual((self.dist / "a" / "b.png").read_bytes(), ADDED["a/b.png"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
