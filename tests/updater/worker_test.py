"""The patch worker in worker_tool.exe under Wine: its log lines in order, the hand-over of the
server host and realm, and the done message, for an up-to-date install with an unreachable patch
server, after an update, without the embedded archive, and after a shutdown request.

Usage: worker_test.py <worker_tool.exe> <launcher exe whose client names an unreachable server>"""
import shutil
import sys
import unittest
from pathlib import Path

from update_fixture import (PatchServer, Route, client_files, fresh_root, manifest, tree,
                            winharness, zip_bytes)

TOOL = None
LAUNCHER = None


def run_worker(root, module, shutdown_on=None):
    args = [winharness.windows_path(root), winharness.windows_path(module) if module else "-"]
    if shutdown_on:
        args += ["--shutdown-on", shutdown_on]
    result = winharness.run(TOOL, args, timeout=60)
    out = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        key, _, value = line.partition(" ")
        out[key] = value
    return out, winharness.log_messages(root)


class Worker(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = fresh_root("worker")
        cls.root = cls.base / "data"
        served = cls.base / "served"
        (served / "win").mkdir(parents=True)
        cls.served = served
        cls.server = PatchServer(served).start()
        cls.url = cls.server.url("/win/patches.txt")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def point_at_server(self):
        (self.root / "dist" / "server.json").write_text(manifest(self.url, realm="North"))

    def test_sequence(self):
        # First start installs; the second finds the install up to date and the server away.
        shutil.rmtree(self.root, ignore_errors=True)
        out, log = run_worker(self.root, LAUNCHER)
        self.assertEqual(log[1:], [
            "patch_worker: after sync version=1003 index=1 stamp=1",
            "patch_worker: auto_patch=noop version=1003 host=worker.varnholt.test realm=Varnholt"])
        self.assertEqual(out["done"], "1")
        self.assertEqual(sorted(p.name for p in self.root.iterdir()), ["dist", "launcher.log"])
        out, log = run_worker(self.root, LAUNCHER)
        self.assertEqual(len(log), 3, log)
        self.assertRegex(log[0], r"^patch_worker: embedded zip bytes=[1-9]\d*$")
        self.assertEqual(log[1], "patch_worker: after sync version=1003 index=1 stamp=1")
        self.assertEqual(log[2], "patch_worker: auto_patch=noop version=1003 "
                                 "host=worker.varnholt.test realm=Varnholt")
        self.assertEqual(out["done"], "1")
        self.assertEqual(out["host"], "worker.varnholt.test")
        self.assertEqual(out["realm"], "Varnholt")
        self.assertEqual(out["status"], "Checking for updates...")

        # A newer client on the server is applied.
        self.point_at_server()
        (self.served / "win" / "patches.txt").write_text("1005.zip\n")
        new_files = client_files(1005, server_json=manifest(self.url, host="new.test",
                                                            realm="South"))
        (self.served / "win" / "1005.zip").write_bytes(zip_bytes(new_files))
        out, log = run_worker(self.root, LAUNCHER)
        self.assertEqual(log[1:], [
            "patch_worker: after sync version=1003 index=1 stamp=1",
            "patch_worker: full name=1005.zip reason=no-list",
            "patch_worker: probation version=1005 previous=1003 failed_starts=0",
            "patch_worker: auto_patch=updated version=1005 host=new.test realm=South",
            # The tool's start ends as one the player closed: not judged.
            "patch_worker: trial start not judged version=1005 reason=closed"])
        self.assertEqual((out["done"], out["host"], out["realm"]), ("1", "new.test", "South"))
        self.assertEqual(out["status"], "Applying update...")
        self.assertEqual(tree(self.root / "dist"), new_files)

        # The update left no stamp; nothing newer is offered now.
        out, log = run_worker(self.root, LAUNCHER)
        self.assertEqual(log[1:], [
            "patch_worker: after sync version=1005 index=1 stamp=0",
            "patch_worker: probation version=1005 previous=1003 failed_starts=0",
            "patch_worker: auto_patch=noop version=1005 host=new.test realm=South",
            "patch_worker: trial start not judged version=1005 reason=closed"])
        self.assertEqual(out["done"], "1")

        # Without the embedded archive: no sync and no after-sync line, the update step still runs.
        out, log = run_worker(self.root, None)
        self.assertEqual(log, [
            "patch_worker: IDR_DIST_ZIP missing!",
            "patch_worker: probation version=1005 previous=1003 failed_starts=0",
            "patch_worker: auto_patch=noop version=1005 host=new.test realm=South",
            "patch_worker: trial start not judged version=1005 reason=closed"])
        self.assertEqual((out["done"], out["host"]), ("1", "new.test"))
        self.assertEqual(out["status"], "Checking for updates...")

        # Splash closed while the patch list is on its way: nothing more is posted or published.
        (self.served / "win" / "patches.txt").write_text("1006.zip\n")
        (self.served / "win" / "1006.zip").write_bytes(zip_bytes(client_files(1006)))
        self.server.routes["/win/patches.txt"] = Route(body=b"1006.zip\n", delay=1.5)
        out, log = run_worker(self.root, LAUNCHER, shutdown_on="Checking for updates...")
        self.assertEqual(log[1:], [
            "patch_worker: after sync version=1005 index=1 stamp=0",
            "patch_worker: probation version=1005 previous=1003 failed_starts=0",
            "patch_worker: auto_patch=noop version=1005 host=new.test realm=South",
            "patch_worker: trial start not judged version=1005 reason=closed"])
        self.assertEqual(out["done"], "0")
        self.assertEqual(out["status"], "Checking for updates...")
        self.assertEqual((out["host"], out["realm"]), ("play.varnholt.example", "Varnholt"))
        self.assertEqual(self.server.asked("/win/1006.zip"), [])
        # The update's client is on trial (the tool's starts end as if the player closed them).
        self.assertEqual(winharness.data_names(self.root),
                         ["dist", "dist_prev", "launcher.log", "probation.txt"])
        self.assertEqual((self.root / "probation.txt").read_text(),
                         "version=1005\nprevious=1003\nfailed_starts=0\nstart_open=0\ncommitted=0\n")


if __name__ == "__main__":
    TOOL = Path(sys.argv.pop(1))
    LAUNCHER = Path(sys.argv.pop(1))
    unittest.main(verbosity=2)
