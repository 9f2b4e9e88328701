#!/usr/bin/env python3
"""VarnholtDesktop.exe under Wine and Xvfb with the stand-in WebView2 runtime: where the loader is
looked for, the browser folder, every creation failure with its log line, dialog and exit code.

Each run uses its own copy of the executable in a folder of its own, so that what lies beside
it (WebView2Loader.dll, WebView2Runtime) is exactly what the case puts there."""
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

EXE, PROBE, STANDIN = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
LOADER = STANDIN / "WebView2Loader.dll"
NO_EXPORT = STANDIN / "WebView2Loader_noexport.dll"
MAIN_CLASS = "VarnholtDesktopWindowClass"
CAPTION = "Varnholt 6173"


def parse_probe(output):
    seen = {}
    for line in output.decode("utf-8", "replace").splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            seen[key] = value.replace("\\n", "\n").replace("\\r", "\r").replace("\\\\", "\\")
    seen["found"] = seen.get("found") == "1"
    seen["buttons"] = [b.replace("&", "") for b in seen.get("buttons", "").split("|") if b]
    return seen


class HostRun:
    """One start of the launcher from a private folder."""

    def __init__(self, name):
        self.folder = wh.artifacts_dir() / name
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)
        self.exe = self.folder / "VarnholtDesktop.exe"
        shutil.copy2(EXE, self.exe)
        self.transcript = self.folder / "transcript.txt"
        self.env = {"VARNHOLT_STANDIN_TRANSCRIPT": wh.windows_path(self.transcript)}
        self.cwd = self.folder
        self.proc = None

    def put(self, source, relative):
        target = self.folder / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(source, bytes):
            target.write_bytes(source)
        else:
            shutil.copy2(source, target)
        return target

    def start(self, args=()):
        self.proc = wh.start(self.exe, args, extra_env=self.env, cwd=str(self.cwd))

    def answer(self, answer, timeout_ms=30000):
        result = wh.run(PROBE, [answer, str(timeout_ms)], timeout=timeout_ms / 1000 + 30)
        return parse_probe(result.stdout)

    def wait(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()

    def transcript_lines(self):
        try:
            return self.transcript.read_text("utf-8", "replace").splitlines()
        except FileNotFoundError:
            return []


class HostStart(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(wh.data_root(), ignore_errors=True)

    def webview_lines(self):
        return [m for m in wh.log_messages() if m.startswith("webview2:")]

    def assert_loader_failure(self, run):
        dialog = run.answer("ok")
        self.assertTrue(dialog["found"], "no dialog")
        self.assertEqual(dialog["text"], "Could not load WebView2Loader.dll.")
        self.assertEqual(dialog["buttons"], ["OK"])
        self.assertNotEqual(dialog["owner_class"], MAIN_CLASS, "owned by the splash window")
        self.assertNotEqual(dialog["owner_class"], "")
        self.assertEqual(run.wait(), 1)
        self.assertEqual(self.webview_lines(), [])
        # The runtime was never asked, so it made no profile folder.
        self.assertFalse((wh.data_root() / "webview2").exists())

    def test_no_loader_anywhere(self):
        run = HostRun("no-loader")
        run.start()
        self.assert_loader_failure(run)

    def test_loader_without_the_export(self):
        run = HostRun("no-export")
        run.put(NO_EXPORT, "WebView2Loader.dll")
        run.start()
        self.assert_loader_failure(run)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
