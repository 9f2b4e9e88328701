#!/usr/bin/env python3
"""The clients that tools/publish_patch.py refuses (the table of tests/updater/refused_clients.py),
published anyway with the publisher's own archive and file list writers but without its check,
and offered to the real launcher under Wine and Xvfb by Debian's nginx: for each the launcher
refuses the client, or installs it otherwise than the folder holds it, as the publisher's line
says. So the publisher's verdicts and the launcher's are one rule.

Each start begins from a fresh data folder (the embedded client 1003 is installed first), is
offered 1006, and is closed once the game window shows; the test then checks the update's log
lines and the client folder.

Usage: refused_client_test.py --exe EXE --port N --standin DIR --tools DIR"""
import argparse
import shutil
import sys
import unittest
from pathlib import Path

import road_fixture as rf
from road_fixture import MAIN_CLASS, Launch, wh

sys.path.insert(0, str(rf.SOURCE / "tests" / "updater"))
sys.path.insert(0, str(rf.SOURCE / "tools"))
import publish_patch  # noqa: E402
import refused_clients  # noqa: E402
from nginx_server import NginxServer  # noqa: E402

ARGS = None
VERSION = 1006


def published_anyway(folder, out):
    """The archive and file list the publisher writes for the folder, without its check."""
    files, refusals = publish_patch.client_files(folder, False)
    assert not refusals, refusals
    entries = {name: path.read_bytes() for name, path in files}
    entries.setdefault("version.txt", b"%d\n" % VERSION)
    data = publish_patch.archive_bytes(entries)
    (out / ("%d.zip" % VERSION)).write_bytes(data)
    (out / ("%d.zip.files" % VERSION)).write_bytes(
        publish_patch.file_list(data, VERSION, entries))
    (out / "patches.txt").write_text("%d.zip\n" % VERSION)
    return entries


class RefusedClients(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = wh.artifacts_dir() / "work"
        shutil.rmtree(cls.base, ignore_errors=True)
        cls.base.mkdir(parents=True)
        rf.make_prefix(ARGS.tools)

    @classmethod
    def tearDownClass(cls):
        rf.stop_prefix()

    def offer(self, index, case):
        """Publishes the case's client as 1006 behind nginx; its entries (name -> bytes)."""
        folder = self.base / ("client%02d" % index)
        refused_clients.lay_out(folder, refused_clients.base_client(VERSION))
        case["make"](folder, VERSION)
        served = self.base / ("served%02d" % index)
        (served / "win").mkdir(parents=True)
        entries = published_anyway(folder, served / "win")
        host = NginxServer(wh.harness_dir() / "pki", served, work=self.base / ("nginx%02d" % index),
                           port=ARGS.port)
        return entries, host

    def start(self, index, case):
        """One start offered the case's client: (entries, log, installed files, nginx's
        requests). Each case has a host of its own on the launcher's port, stopped at its end."""
        shutil.rmtree(wh.data_root(), ignore_errors=True)
        entries, host = self.offer(index, case)
        with host:
            run = Launch(ARGS.exe, ARGS.standin, ARGS.tools, "case%02d" % index)
            try:
                run.start()
                run.wait_log("patch_worker: auto_patch=", 300)
                run.wait_main_shown(120)
                self.assertTrue(run.close(MAIN_CLASS))
                self.assertEqual(run.wait(60), 0)
            finally:
                run.kill()
            asked = host.requests()
        return entries, run.log(), wh.read_tree(wh.data_root() / "dist"), asked

    def test_the_launcher_refuses_what_the_publisher_refuses(self):
        embedded = None
        for index, case in enumerate(refused_clients.CASES):
            with self.subTest(case["kind"]):
                entries, log, installed, asked = self.start(index, case)
                outcome, detail = case["launcher"]
                done = next(m for m in log if m.startswith("patch_worker: auto_patch="))
                said = detail if outcome == "version" else VERSION
                updated = done.startswith("patch_worker: auto_patch=updated version=%d " % said)
                fetched = {200, 206} & {r["status"] for r in asked
                                        if r["path"] == "/win/%d.zip" % VERSION}
                # A file list that names what no Windows file can hold, or names that clash,
                # refuses the update before any of the archive is asked for.
                by_list = outcome == "refused" and any(
                    m.startswith("patch_worker: refused name=%d.zip reason=" % VERSION)
                    for m in log) and not fetched
                self.assertTrue(fetched or by_list,
                                "offered and fetched, whole or in ranges: %r" % asked)
                if outcome in ("refused", "incomplete"):
                    self.assertTrue(done.startswith("patch_worker: auto_patch=noop version=1003 "),
                                    done)
                    self.assertEqual(installed["version.txt"], b"1003\n")
                    self.assertNotIn(b"client %d" % VERSION, installed["index.html"])
                    embedded = embedded or installed
                    self.assertEqual(installed, embedded, "the embedded client, whole")
                    incomplete = "patch_worker: staged client incomplete name=%d.zip" % VERSION
                    self.assertEqual(incomplete in log, outcome == "incomplete", log)
                    continue
                self.assertTrue(updated, done)
                if outcome == "left-out":
                    self.assertIn(detail, entries)
                    kept = {n: d for n, d in entries.items() if n != detail}
                    self.assertEqual({n: installed.get(n) for n in kept}, kept)
                    self.assertFalse(any(n.rstrip(". ") == detail.rstrip(". ") or
                                         n.replace(" /", "/") == detail.replace(" /", "/")
                                         for n in installed), sorted(installed))
                elif outcome == "installed-as":
                    self.assertNotIn(detail, entries)
                    self.assertIn(detail, installed)
                elif outcome == "lifted":
                    self.assertNotIn(detail, entries)
                    self.assertEqual(installed[detail], entries["dist/" + detail])
                    self.assertFalse(any(n.startswith("dist/") for n in installed))
                elif outcome == "whole-archive":
                    # A list beyond the format's limits is refused: the whole archive instead.
                    self.assertIn("patch_worker: full name=%d.zip reason=list-bad" % VERSION, log)
                    self.assertEqual([r["status"] for r in asked
                                      if r["path"] == "/win/%d.zip" % VERSION], [200])
                elif outcome == "version":
                    self.assertEqual(installed["version.txt"], b"%d\n" % detail)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--exe", "--standin", "--tools"):
        parser.add_argument(option, type=Path, required=True)
    parser.add_argument("--port", type=int, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
