#!/usr/bin/env python3
"""Crash reports of the real VarnholtDesktop.exe under Wine: the stand-in runtime faults on
request (on a thread of its own, and on the launcher's thread inside the launcher's
WebMessageReceived handler); the dump in the data folder (header, exception stream with code and
thread, thread and module lists), the log line, the whole exit code, and that the three newest
dumps are kept.

Usage: crash_report_test.py <VarnholtDesktop.exe> <exit_code.exe> <stand-in folder>"""
import re
import shutil
import struct
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

EXE, EXIT_CODE, STANDIN = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
ACCESS_VIOLATION = 0xC0000005
FAULT_ADDRESS = 0x10
CRASH_LINE = re.compile(r"^crash: code=0x([0-9A-F]{8}) address=0x([0-9A-F]{16}) "
                        r"module=(\S+) dump=(crash-\d{8}-\d{6}(?:-\d+)?\.dmp)$")
EXCEPTION_STREAM, THREAD_LIST_STREAM, MODULE_LIST_STREAM = 6, 3, 4


class Dump:
    """The parts of a minidump file that the test looks at."""

    def __init__(self, raw):
        self.signature, version, count, directory = struct.unpack_from("<4sIII", raw, 0)
        self.version = version & 0xFFFF
        self.streams = {}
        for i in range(count):
            kind, size, rva = struct.unpack_from("<III", raw, directory + 12 * i)
            self.streams[kind] = raw[rva:rva + size]
        self.raw = raw

    def exception(self):
        stream = self.streams[EXCEPTION_STREAM]
        thread, _, code, _, _, address, parameters = struct.unpack_from("<IIIIQQI", stream, 0)
        info = struct.unpack_from("<%dQ" % parameters, stream, 40)
        return thread, code, address, info

    def thread_ids(self):
        stream = self.streams[THREAD_LIST_STREAM]
        count = struct.unpack_from("<I", stream, 0)[0]
        return [struct.unpack_from("<I", stream, 4 + 48 * i)[0] for i in range(count)]

    def module_names(self):
        stream = self.streams[MODULE_LIST_STREAM]
        count = struct.unpack_from("<I", stream, 0)[0]
        names = []
        for i in range(count):
            name_rva = struct.unpack_from("<I", stream, 4 + 108 * i + 20)[0]
            length = struct.unpack_from("<I", self.raw, name_rva)[0]
            name = self.raw[name_rva + 4:name_rva + 4 + length].decode("utf-16-le")
            names.append(name.replace("/", "\\").rsplit("\\", 1)[-1].lower())
        return names


class CrashReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder, cls.exe = wh.private_launcher("crash_launcher", EXE, STANDIN)

    def setUp(self):
        shutil.rmtree(wh.data_root(), ignore_errors=True)
        self.addCleanup(shutil.rmtree, wh.data_root(), True)

    def dumps(self):
        return sorted(p.name for p in wh.data_root().glob("crash-*.dmp"))

    def crash(self, where):
        transcript = self.folder / "transcript.txt"
        transcript.unlink(missing_ok=True)
        scenario = self.folder / "scenario.txt"
        scenario.write_text("fault %s\n" % where)
        env = {"VARNHOLT_STANDIN_TRANSCRIPT": wh.windows_path(transcript),
               "VARNHOLT_STANDIN_SCENARIO": wh.windows_path(scenario)}
        done = wh.run(EXIT_CODE, [wh.windows_path(self.exe)], extra_env=env, timeout=240)
        output = done.stdout.decode("utf-8", "replace").strip()
        self.assertEqual(done.returncode, 0, output)
        faults = [line for line in wh.text_lines(transcript)
                  if line.startswith("fault %s tid=" % where)]
        self.assertEqual(len(faults), 1, wh.text_lines(transcript)[-10:])
        tid = int(faults[0].rsplit("=", 1)[1])
        messages = wh.log_messages()
        match = CRASH_LINE.match(messages[-1])
        self.assertIsNotNone(match, messages[-3:])
        self.assertEqual([m for m in messages if m.startswith("crash:")], [messages[-1]])
        return output, tid, match, messages

    def check_dump(self, match, tid):
        dump = Dump((wh.data_root() / match.group(4)).read_bytes())
        self.assertEqual((dump.signature, dump.version), (b"MDMP", 0xA793))
        thread, code, address, info = dump.exception()
        self.assertEqual((thread, code), (tid, ACCESS_VIOLATION))
        self.assertEqual(address, int(match.group(2), 16))
        # An access violation's parameters: 1 for a write, then the address written.
        self.assertEqual(info[:2], (1, FAULT_ADDRESS))
        self.assertIn(tid, dump.thread_ids())
        self.assertGreater(len(dump.thread_ids()), 1)
        modules = dump.module_names()
        self.assertIn("varnholtdesktop.exe", modules)
        self.assertIn("webview2loader.dll", modules)
        self.assertIn("ntdll.dll", modules)

    def test_crashes_on_both_threads_and_the_three_newest_dumps_are_kept(self):
        # Wine's dbghelp takes many seconds per dump, so one series of four crashes shows it all:
        # a fault on the runtime's own thread, one on the UI thread inside the launcher's
        # handler, and that the fourth leaves the three newest. Several crashes may fall within
        # one second: each still gets a dump of its own.
        names = []
        for number, where in enumerate(("thread", "callback", "thread", "callback"), 1):
            with self.subTest(crash=number, where=where):
                if number == 4:
                    # Files that are not dumps are never touched.
                    (wh.data_root() / "crash-notes.txt").write_text("mine")
                output, tid, match, messages = self.crash(where)
                self.assertEqual(output, "exit=0x%08X" % ACCESS_VIOLATION)
                self.assertEqual(match.group(1), "%08X" % ACCESS_VIOLATION)
                self.assertEqual(match.group(3), "WebView2Loader.dll")
                self.assertTrue(messages[0].startswith("startup: "))
                self.check_dump(match, tid)
                names.append(match.group(4))
                self.assertEqual(len(set(names)), len(names), names)
                self.assertEqual(self.dumps(), sorted(names[-3:]))
        self.assertTrue((wh.data_root() / "crash-notes.txt").exists())

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
