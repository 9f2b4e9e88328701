"""Crash consistency of the embedded client sync and the update: update_tool.exe is killed at
every progress record of a full first start (update check, each download record, each
extraction record, the announcement of the swap), and at file-system events inside the sync's
install and the update (a work folder or file appearing or vanishing: mid-extraction, between
and after the moves of a swap, while the old client is deleted); and the disk states a kill
leaves between the steps of a swap or an install are laid out as those steps leave them. After
each, a fresh run of the sync and the update must end with the new client complete and nothing
else in the data folder.

Usage: crash_test.py <update_tool.exe>"""
import shutil
import sys
import unittest
import zlib
from pathlib import Path

from update_fixture import (ON_TRIAL, PatchServer, Route, client_files, fresh_root, manifest,
                            names, run_tool, trial_record, tree, zip_bytes)
from winharness import write_tree

TOOL = None


def half_delete(folder):
    """What a delete_tree stopped half-way leaves: every other file gone."""
    for i, path in enumerate(sorted(p for p in Path(folder).rglob("*") if p.is_file())):
        if i % 2 == 0:
            path.unlink()


class Crash(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = fresh_root("crash")
        served = cls.base / "served"
        (served / "win").mkdir(parents=True)
        cls.server = PatchServer(served).start()
        url = cls.server.url("/win/patches.txt")
        (served / "win" / "patches.txt").write_text("1004.zip\n1005.zip\n")
        cls.new_files = client_files(1005, server_json=manifest(url, realm="South"),
                                     big_asset=600000, extra_files=14)
        cls.server.routes["/win/1005.zip"] = Route(body=zip_bytes(cls.new_files), rate=1500000)
        old_files = client_files(1003, server_json=manifest(url))
        cls.embedded = cls.base / "embedded.zip"
        embedded = zip_bytes(old_files)
        cls.embedded.write_bytes(embedded)
        cls.installed = dict(old_files)
        cls.installed[".bundled_stamp"] = b"%d:%08x" % (len(embedded), zlib.crc32(embedded))
        cls.runs = 0

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def root(self, name):
        root = self.base / name
        shutil.rmtree(root, ignore_errors=True)
        root.mkdir()
        return root

    def run_tool(self, root, **kwargs):
        type(self).runs += 1
        # A start that is not killed ends as one the player closed: no verdict on a trial.
        kwargs.setdefault("verdict", "closed")
        return run_tool(TOOL, root, embedded=self.embedded, **kwargs)

    def assert_settled(self, root, what):
        """Nothing but the client is left, or the client on trial beside the whole one it
        replaced (a kill after the swap but before the trial's record leaves no trial)."""
        if names(root) == ON_TRIAL:
            self.assertEqual(tree(root / "dist_prev"), self.installed, what)
            self.assertEqual((root / "probation.txt").read_bytes()[:23],
                             b"version=1005\nprevious=1003"[:23], what)
        else:
            self.assertEqual(names(root), ["dist"], what)

    def assert_recovers(self, root, what):
        run = self.run_tool(root)
        self.assertEqual(run.returncode, 0, what)
        # "noop" when the new client was already in place.
        self.assertIn(run.result, ("updated", "noop"), what)
        self.assertEqual(tree(root / "dist"), self.new_files, what)
        if run.result == "updated":
            self.assertEqual(names(root), ON_TRIAL, what)
            self.assertEqual(tree(root / "dist_prev"), self.installed, what)
            self.assertEqual((root / "probation.txt").read_bytes(),
                             trial_record(1005, 1003, start_open=0), what)
        else:
            self.assert_settled(root, what)

    def test_killed_at_every_record(self):
        dry = self.run_tool(self.root("dry"))
        self.assertEqual(dry.result, "updated")
        statuses = [r[1] for r in dry.records]
        self.assertGreaterEqual(sum(s.startswith("Downloading 1005.zip (") for s in statuses), 3)
        self.assertGreaterEqual(statuses.count("Installing update..."), 4)
        self.assertEqual(statuses[-1], "Applying update...")
        killed = 0
        for k in range(1, len(dry.records) + 1):
            root = self.root("kill-%02d" % k)
            run = self.run_tool(root, kill_at=k)
            if run.returncode != 99:
                # This run sent fewer download records than the dry run did.
                self.assertEqual(run.result, "updated")
                continue
            killed += 1
            # Every record comes before the swap: the installed client is whole.
            self.assertEqual(tree(root / "dist"), self.installed, "killed at %d" % k)
            self.assert_recovers(root, "killed at record %d (%s)" % (k, statuses[k - 1]))
        self.assertGreaterEqual(killed, len(dry.records) - 2)
        print("\nkill points by record: %d of %d records" % (killed, len(dry.records)))

    def test_killed_at_file_system_events(self):
        stale = dict(self.installed)
        stale[".bundled_stamp"] = b"1:00000000"
        # (when the watcher kills, the client folder before the run: None for a first start)
        points = [
            ("appears:dist_init", None),                      # the sync's extraction starts
            ("appears:dist_init\\shell.js", None),            # ... and is half-way
            ("gone:dist_init", None),                         # the install moved in
            ("appears:dist_old", stale),                      # a reinstall moved the client aside
            ("gone:dist_old", stale),                         # ... and deleted it
            ("appears:patch_download.zip", None),             # the download starts
            ("gone:patch_download.zip", None),                # the download was read and deleted
            ("appears:dist_staging", None),                   # the update's extraction starts
            ("appears:dist_staging\\assets\\file07.txt", None), # ... and is half-way
            ("appears:dist_old", None),                       # the swap moved the client aside
            ("gone:dist_staging", None),                      # the update moved in
            ("gone:dist_old", None),                          # the old client deleted
            ("appears:dist_prev", None),                      # the update kept the client aside
            ("appears:probation.txt.tmp", None),              # the trial's record is written
            ("appears:probation.txt", None),                  # ... and in place
        ]
        killed = 0
        for when, before in points:
            what = "killed when %s%s" % (when, " (reinstall)" if before else "")
            with self.subTest(what):
                root = self.root("fs-%02d" % points.index((when, before)))
                if before:
                    write_tree(root / "dist", before)
                run = self.run_tool(root, kill_when=when)
                if run.returncode != 99:
                    # The watcher missed a short-lived state; the run went through.
                    self.assertEqual((run.returncode, run.result), (0, "updated"), what)
                    continue
                killed += 1
                # Without the patch server the next start runs the old client or the new one,
                # whole, and leaves nothing else behind.
                self.server.routes["/win/patches.txt"] = Route(status=404)
                try:
                    offline = self.run_tool(root)
                finally:
                    del self.server.routes["/win/patches.txt"]
                self.assertEqual(offline.result, "noop", what)
                self.assertIn(tree(root / "dist"), (self.installed, self.new_files), what)
                if tree(root / "dist") == self.installed:
                    self.assertEqual(names(root), ["dist"], what)
                else:
                    self.assert_settled(root, what)
                self.assert_recovers(root, what)
        # Most states last long enough to be seen; a run that sees none has lost its watcher.
        self.assertGreaterEqual(killed, len(points) // 2)
        print("\nkill points at file-system events: %d of %d hit" % (killed, len(points)))

    def test_killed_between_the_steps_of_a_swap(self):
        # The staged client as the update completes it (it carries its own version and URL).
        staged = dict(self.new_files)
        steps = {
            "staged, not moved": lambda r: (write_tree(r / "dist", self.installed),
                                            write_tree(r / "dist_staging", staged)),
            "client moved aside": lambda r: (write_tree(r / "dist_old", self.installed),
                                             write_tree(r / "dist_staging", staged)),
            "new client in, old one kept": lambda r: (write_tree(r / "dist_old", self.installed),
                                                      write_tree(r / "dist", staged)),
            "old one half deleted": lambda r: (write_tree(r / "dist_old", self.installed),
                                               half_delete(r / "dist_old"),
                                               write_tree(r / "dist", staged)),
            "download half written": lambda r: (write_tree(r / "dist", self.installed),
                                                (r / "patch_download.zip").write_bytes(b"PK\3\4")),
        }
        stale = dict(self.installed)
        stale[".bundled_stamp"] = b"1:00000000"
        steps.update({
            "first install half extracted": lambda r: (write_tree(r / "dist_init", self.installed),
                                                       half_delete(r / "dist_init")),
            "reinstall half extracted": lambda r: (write_tree(r / "dist", stale),
                                                   write_tree(r / "dist_init", self.installed),
                                                   half_delete(r / "dist_init")),
            "reinstall, client moved aside": lambda r: (write_tree(r / "dist_old", stale),
                                                        write_tree(r / "dist_init", self.installed)),
            "reinstall, old one half deleted": lambda r: (write_tree(r / "dist_old", stale),
                                                          half_delete(r / "dist_old"),
                                                          write_tree(r / "dist", self.installed)),
        })
        for what, lay_out in steps.items():
            with self.subTest(what):
                root = self.root("step-" + what.replace(" ", "-").replace(",", ""))
                lay_out(root)
                self.assert_recovers(root, what)
        print("\nkill points between steps: %d" % len(steps))


    # The trial's ends. A rollback is due (two failed starts) or a commit was recorded; each
    # layout is what a kill between two steps leaves. The next start must finish the step: the
    # previous client alone and the failed version held, or the new client alone.
    def rollback_layouts(self):
        due = trial_record(1005, 1003, failed=2, start_open=0)
        return {
            "rollback due": lambda r: (write_tree(r / "dist", self.new_files),
                                       write_tree(r / "dist_prev", self.installed),
                                       (r / "probation.txt").write_bytes(due)),
            "rollback due after a crash": lambda r: (
                write_tree(r / "dist", self.new_files), write_tree(r / "dist_prev", self.installed),
                (r / "probation.txt").write_bytes(trial_record(1005, 1003, failed=1))),
            "failed client moved aside": lambda r: (write_tree(r / "dist_old", self.new_files),
                                                    write_tree(r / "dist_prev", self.installed),
                                                    (r / "probation.txt").write_bytes(due)),
            "previous client in, failed one kept": lambda r: (
                write_tree(r / "dist", self.installed), write_tree(r / "dist_old", self.new_files),
                (r / "probation.txt").write_bytes(due)),
            "held, record left": lambda r: (write_tree(r / "dist", self.installed),
                                            write_tree(r / "dist_old", self.new_files),
                                            (r / "held_versions.txt").write_bytes(b"1005\n"),
                                            (r / "probation.txt").write_bytes(due)),
            "failed one half deleted": lambda r: (write_tree(r / "dist", self.installed),
                                                  write_tree(r / "dist_old", self.new_files),
                                                  half_delete(r / "dist_old"),
                                                  (r / "held_versions.txt").write_bytes(b"1005\n")),
        }

    def assert_rolled_back(self, root, what):
        run = self.run_tool(root)
        self.assertEqual((run.returncode, run.result), (0, "noop"), what)
        self.assertEqual(tree(root / "dist"), self.installed, what)
        self.assertEqual(names(root), ["dist", "held_versions.txt"], what)
        self.assertEqual((root / "held_versions.txt").read_bytes(), b"1005\n", what)
        return run

    def test_killed_between_the_steps_of_a_rollback(self):
        for what, lay_out in self.rollback_layouts().items():
            with self.subTest(what):
                root = self.root("rollback-" + what.replace(" ", "-").replace(",", ""))
                lay_out(root)
                before = len(self.server.asked("/win/1005.zip"))
                run = self.assert_rolled_back(root, what)
                # The held version is not fetched again.
                self.assertEqual(len(self.server.asked("/win/1005.zip")), before, what)
                if what.startswith("rollback due"):
                    self.assertEqual(run.records[0][1:3], ("Restored the previous client",
                                                           "Patch 1005 did not start"), what)

    def test_killed_during_a_rollback(self):
        points = ["appears:dist_old", "gone:dist_prev", "appears:held_versions.txt",
                  "gone:probation.txt", "gone:dist_old\\index.html"]
        killed = 0
        for when in points:
            with self.subTest(when):
                root = self.root("rollback-kill-" + str(points.index(when)))
                self.rollback_layouts()["rollback due"](root)
                run = self.run_tool(root, kill_when=when)
                if run.returncode != 99:
                    self.assertEqual((run.returncode, run.result), (0, "noop"), when)
                else:
                    killed += 1
                    # A whole client either way.
                    self.assertIn(tree(root / "dist") if (root / "dist").is_dir() else
                                  tree(root / "dist_old"), (self.installed, self.new_files), when)
                self.assert_rolled_back(root, when)
        self.assertGreaterEqual(killed, 3)
        print("\nkill points in a rollback: %d of %d hit" % (killed, len(points)))

    def commit_layouts(self):
        committed = trial_record(1005, 1003, start_open=0, committed=1)
        return {
            "committed": lambda r: (write_tree(r / "dist", self.new_files),
                                    write_tree(r / "dist_prev", self.installed),
                                    (r / "probation.txt").write_bytes(committed)),
            "committed, dist_prev half deleted": lambda r: (
                write_tree(r / "dist", self.new_files), write_tree(r / "dist_prev", self.installed),
                half_delete(r / "dist_prev"), (r / "probation.txt").write_bytes(committed)),
            "committed, record left": lambda r: (write_tree(r / "dist", self.new_files),
                                                 (r / "probation.txt").write_bytes(committed)),
            "dist_prev half deleted, record gone": lambda r: (
                write_tree(r / "dist", self.new_files), write_tree(r / "dist_prev", self.installed),
                half_delete(r / "dist_prev")),
            "record torn": lambda r: (write_tree(r / "dist", self.new_files),
                                      write_tree(r / "dist_prev", self.installed),
                                      (r / "probation.txt").write_bytes(committed[:30])),
        }

    def test_killed_between_the_renames_of_an_update_that_keeps_the_client(self):
        # The installed client (one an earlier update left, so no embedded copy of it exists) was
        # renamed to dist_prev, the new one not yet in: the next start puts it back.
        earlier = dict(self.installed, **{"only-here.txt": b"an earlier update's file"})
        del earlier[".bundled_stamp"]
        earlier["version.txt"] = b"1004\n"
        root = self.root("update-kept-aside")
        write_tree(root / "dist_prev", earlier)
        write_tree(root / "dist_staging", self.new_files)
        self.server.routes["/win/patches.txt"] = Route(status=404)
        try:
            offline = self.run_tool(root)
        finally:
            del self.server.routes["/win/patches.txt"]
        self.assertEqual((offline.result, offline.synced), ("noop", 1004))
        self.assertEqual(tree(root / "dist"), earlier)
        self.assertEqual(names(root), ["dist"])

    def test_killed_between_the_steps_of_a_commit(self):
        for what, lay_out in self.commit_layouts().items():
            with self.subTest(what):
                root = self.root("commit-" + what.replace(" ", "-").replace(",", ""))
                lay_out(root)
                self.assert_recovers(root, what)
                self.assertEqual(names(root), ["dist"], what)

    def test_trial_through_the_tool(self):
        """An update, its trial's commit at the first healthy start; then an update whose two
        starts fail, and the third that goes back."""
        root = self.root("trial")
        run = self.run_tool(root, verdict="healthy")
        self.assertEqual((run.result, run.trial), ("updated", True))
        self.assertEqual((root / "probation.txt").read_bytes(),
                         trial_record(1005, 1003, start_open=0, committed=1))
        self.assert_recovers(root, "the start after the commit")
        self.assertEqual(names(root), ["dist"])

        root = self.root("trial-failing")
        for start, failed in ((1, 1), (2, 2)):
            run = self.run_tool(root, verdict="failed")
            self.assertEqual(run.trial, True, start)
            self.assertEqual((root / "probation.txt").read_bytes(),
                             trial_record(1005, 1003, failed=failed, start_open=0), start)
            self.assertEqual(tree(root / "dist"), self.new_files)
        run = self.assert_rolled_back(root, "third start")
        self.assertEqual(run.trial, False)


if __name__ == "__main__":
    TOOL = Path(sys.argv.pop(1))
    unittest.main(verbosity=2)
