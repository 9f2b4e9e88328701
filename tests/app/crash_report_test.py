#!/usr/bin/env python3
"""Crash reports of the real VarnholtDesktop.exe under Wine: the stand-in runtime faults on
request (on a thread of its own, and on the launcher's thread inside the launcher's
WebMessageReceived handler); the dump in the data folder (header, exception stream with code and
thread, thread and module lists), the log line, the whole exit code, and that the three newest
dumps are kept. Each kind of fault (an illegal instruction, an integer division by zero, a raised
code of the runtime's own, a stack overflow), two threads faulting together, and a process ended
while its dump is written.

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
ILLEGAL_INSTRUCTION, INT_DIVIDE_BY_ZERO, STACK_OVERFLOW = 0xC000001D, 0xC0000094, 0xC00000FD
RAISED = 0xE0006173  # the stand-in's own code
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

    def scenario_env(self, step):
        """The stand-in's transcript emptied and its scenario the one fault step."""
        transcript = self.folder / "transcript.txt"
        transcript.unlink(missing_ok=True)
        scenario = self.folder / "scenario.txt"
        scenario.write_text("fault %s\n" % step)
        return transcript, {"VARNHOLT_STANDIN_TRANSCRIPT": wh.windows_path(transcript),
                            "VARNHOLT_STANDIN_SCENARIO": wh.windows_path(scenario)}

    def fault_tids(self, transcript, where):
        """Thread ids of the transcript's "fault <where> tid=N" lines."""
        return [int(line.rsplit("=", 1)[1]) for line in wh.text_lines(transcript)
                if line.startswith("fault %s tid=" % where)]

    def crash(self, where, step=None):
        transcript, env = self.scenario_env(step or where)
        done = wh.run(EXIT_CODE, [wh.windows_path(self.exe)], extra_env=env, timeout=240)
        output = done.stdout.decode("utf-8", "replace").strip()
        self.assertEqual(done.returncode, 0, output)
        faults = self.fault_tids(transcript, where)
        self.assertEqual(len(faults), 1, wh.text_lines(transcript)[-10:])
        tid = faults[0]
        messages = wh.log_messages()
        match = CRASH_LINE.match(messages[-1])
        self.assertIsNotNone(match, messages[-3:])
        self.assertEqual([m for m in messages if m.startswith("crash:")], [messages[-1]])
        return output, tid, match, messages

    def check_dump(self, match, tid, expected_code=ACCESS_VIOLATION):
        dump = Dump((wh.data_root() / match.group(4)).read_bytes())
        self.assertEqual((dump.signature, dump.version), (b"MDMP", 0xA793))
        thread, code, address, info = dump.exception()
        self.assertEqual((thread, code), (tid, expected_code))
        self.assertEqual(address, int(match.group(2), 16))
        if expected_code == ACCESS_VIOLATION:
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

    def test_each_kind_of_fault_ends_with_its_report(self):
        # A stack overflow on the launcher's thread is the case the unhandled-exception filter
        # never sees under Wine: without the vectored handler the process would never end.
        cases = [
            # step, code, module of the faulting address
            ("thread illegal", ILLEGAL_INSTRUCTION, "webview2loader.dll"),
            ("callback divide", INT_DIVIDE_BY_ZERO, "webview2loader.dll"),
            # RaiseException raises from inside the system's kernelbase.dll.
            ("thread raise", RAISED, "kernelbase.dll"),
            ("callback overflow", STACK_OVERFLOW, "webview2loader.dll"),
        ]
        for step, code, module in cases:
            with self.subTest(step):
                shutil.rmtree(wh.data_root(), ignore_errors=True)
                output, tid, match, messages = self.crash(step.split()[0], step)
                self.assertEqual(output, "exit=0x%08X" % code)
                self.assertEqual(match.group(1), "%08X" % code)
                self.assertEqual(match.group(3).lower(), module)
                self.assertTrue(messages[0].startswith("startup: "))
                self.check_dump(match, tid, code)
                self.assertEqual(self.dumps(), [match.group(4)])

    def test_two_threads_faulting_together_give_one_report(self):
        """The second fault comes while the first one's dump is written (seconds under Wine):
        it waits for that report, so the run ends with the first fault's code, one log line and
        one whole dump."""
        transcript, env = self.scenario_env("pair")
        done = wh.run(EXIT_CODE, [wh.windows_path(self.exe)], extra_env=env, timeout=240)
        output = done.stdout.decode("utf-8", "replace").strip()
        tids = {where: self.fault_tids(transcript, "pair-" + where) for where in ("access", "divide")}
        self.assertEqual([len(t) for t in tids.values()], [1, 1], wh.text_lines(transcript)[-10:])
        messages = wh.log_messages()
        crashes = [m for m in messages if m.startswith("crash:")]
        self.assertEqual(crashes, [messages[-1]])
        match = CRASH_LINE.match(crashes[0])
        self.assertIsNotNone(match, crashes)
        code = int(match.group(1), 16)
        self.assertIn(code, (ACCESS_VIOLATION, INT_DIVIDE_BY_ZERO))
        self.assertEqual(output, "exit=0x%08X" % code)
        reported = tids["access" if code == ACCESS_VIOLATION else "divide"][0]
        self.check_dump(match, reported, code)
        # The other thread is in the dump too, waiting for the report.
        other = tids["divide" if code == ACCESS_VIOLATION else "access"][0]
        self.assertIn(other, Dump((wh.data_root() / match.group(4)).read_bytes()).thread_ids())
        self.assertEqual(self.dumps(), [match.group(4)])

    def test_a_dump_cut_short_is_deleted(self):
        """The process ends while dbghelp writes the dump (as it does when the wait for the dump
        runs out, or a second fault ends it): nothing of that dump is left, so it is never one of
        the three kept, and the dumps already there stay as they were."""
        old = ["crash-20250101-000000.dmp", "crash-20250102-000000.dmp",
               "crash-20250103-000000.dmp"]
        wh.data_root().mkdir(parents=True, exist_ok=True)
        for name in old:
            (wh.data_root() / name).write_bytes(b"MDMP old")
        # An empty dump, newer than the others, as a run that the system ended while it wrote
        # one leaves: removed at start-up, and not one of the three kept.
        empty = "crash-20250104-000000.dmp"
        (wh.data_root() / empty).write_bytes(b"")
        _, env = self.scenario_env("callback")
        proc = wh.start(self.exe, extra_env=env)
        try:
            wh.wait_for(lambda: set(self.dumps()) - set(old + [empty]), 120, interval=0.01,
                        what="the dump to be started")
        finally:
            proc.kill()
            proc.wait(30)
        wh.wait_for(lambda: self.dumps() == old, 20, interval=0.1, what="the cut dump deleted")
        self.assertFalse(any(m.startswith("crash:") for m in wh.log_messages()))
        for name in old:
            self.assertEqual((wh.data_root() / name).read_bytes(), b"MDMP old")

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
