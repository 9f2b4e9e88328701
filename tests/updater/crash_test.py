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

from update_fixture import (PatchServer, Route, client_files, fresh_root, manifest, names,
                            run_tool, tree, zip_bytes)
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
        return run_tool(TOOL, root, embedded=self.embedded, **kwargs)

    def assert_recovers(self, root, what):
        run = self.run_tool(root)
        self.assertEqual(run.returncode, 0, what)
        # "noop" when the new client was already in place.
        self.assertIn(run.result, ("updated", "noop"), what)
        self.assertEqual(tree(root / "dist"), self.new_files, what)
        self.assertEqual(names(root), ["dist"], what)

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
                self.assertEqual(names(root), ["dist"], what)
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


if __name__ == "__main__":
    TOOL = Path(sys.argv.pop(1))
    unittest.main(verbosity=2)
