"""Shared pieces of the update and crash tests: client archives made with zipfile, installed
client folders, a patch server on the harness CA, and runs of update_tool.exe under Wine."""
import io
import json
import os
import random
import shutil
import sys
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "harness"))

import winharness  # noqa: E402
from https_server import HttpsServer, Route  # noqa: E402

EM_DASH = "\u2014"


def pki_dir():
    return winharness.harness_dir() / "pki"


def client_files(version, marker=None, server_json=None, extra_files=0, big_asset=0,
                 with_index=True, with_version=True):
    """name -> bytes of a small complete client."""
    if version is None:
        version, with_version = 0, False
    marker = marker or "v%d" % version
    files = {
        "varnholt-client-3f9a2c1b.js": ("main bundle " + marker).encode(),
        "shell.js": b"shell",
        "gpu-diagnostics.js": b"gpu",
        "asset-metrics.js": b"metrics",
        "varnholt_client_bg.wasm": b"\0asm\1\0\0\0",
    }
    if with_index:
        files["index.html"] = ("<html><head></head>" + marker + "</html>").encode()
    if server_json is not None:
        files["server.json"] = server_json.encode()
    if with_version:
        files["version.txt"] = ("%d\n" % version).encode()
    for i in range(extra_files):
        files["assets/file%02d.txt" % i] = (("file %d " % i) * (20 + i)).encode()
    if big_asset:
        files["assets/big.bin"] = random.Random(version).randbytes(big_asset)
    return files


def zip_bytes(files, prefix=""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name in sorted(files):
            method = zipfile.ZIP_STORED if name.endswith(".bin") else zipfile.ZIP_DEFLATED
            archive.writestr(zipfile.ZipInfo(prefix + name, (1980, 1, 1, 0, 0, 0)), files[name],
                             compress_type=method)
    return buffer.getvalue()


# Client folders as test data, written and read back with the harness's tree helpers.
install = winharness.write_tree
tree = winharness.read_tree
names = winharness.data_names


def manifest(patch_url, host="game.test", realm="North"):
    return json.dumps({"server_host": host, "realm": realm, "win_patch_url": patch_url},
                      indent=2) + "\n"


class ToolRun:
    def __init__(self, completed):
        self.returncode = completed.returncode
        self.records = []
        self.result = None
        self.config = None
        self.synced = None
        self.tail_ms = None
        self.peak_ws = None
        self.after_list_ms = None
        self.trial = None
        for line in completed.stdout.decode("utf-8", "replace").splitlines():
            if line.startswith("record\t"):
                _, title, status, detail, percent, indeterminate = line.split("\t")
                self.records.append((title, status, detail, int(percent), indeterminate == "1"))
            elif line.startswith("result "):
                self.result = line[len("result "):]
            elif line.startswith("config\t"):
                self.config = tuple(line.split("\t")[1:])
            elif line.startswith("synced "):
                self.synced = int(line[len("synced "):])
            elif line.startswith("tail_ms "):
                self.tail_ms = int(line[len("tail_ms "):])
            elif line.startswith("peak_ws "):
                self.peak_ws = int(line[len("peak_ws "):])
            elif line.startswith("after_list_ms "):
                self.after_list_ms = int(line[len("after_list_ms "):])
            elif line.startswith("trial "):
                self.trial = line[len("trial "):] == "1"


def run_tool(tool, data_root, embedded=None, cancel_at=0, kill_at=0, cancel_on=None,
             kill_when=None, verdict=None, timeout=60, log=None):
    """`log`: a path for the launcher log, or True for launcher.log in the data folder."""
    args = [winharness.windows_path(data_root)]
    if log:
        path = Path(data_root) / "launcher.log" if log is True else log
        args += ["--log", winharness.windows_path(path)]
    if embedded:
        args += ["--embedded", winharness.windows_path(embedded)]
    if cancel_at:
        args += ["--cancel-at", str(cancel_at)]
    if cancel_on:
        args += ["--cancel-on", cancel_on]
    if kill_at:
        args += ["--kill-at", str(kill_at)]
    if kill_when:
        args += ["--kill-when", kill_when]
    if verdict:
        args += ["--verdict", verdict]
    return ToolRun(winharness.run(tool, args, timeout=timeout))


class PatchServer(HttpsServer):
    """The harness HTTPS server with routes that may change once they have been asked for
    (`then`: path -> Route used from the second request on). Each request is stamped with its
    arrival time ("at", time.monotonic())."""

    def __init__(self, root, routes=None, then=None):
        super().__init__(pki=pki_dir(), root=root, routes=routes)
        self.then = dict(then or {})

    def _record(self, entry):
        entry["at"] = time.monotonic()
        super()._record(entry)
        with self._lock:
            asked = sum(1 for r in self.requests if r["path"] == entry["path"])
            if asked == 2 and entry["path"] in self.then:
                self.routes[entry["path"]] = self.then[entry["path"]]

    def asked(self, path):
        return [r for r in self.requests if r["path"] == path]


def check_download_records(test, records, version, file_name):
    """Every download record has the texts that its own byte counts give."""
    for title, status, detail, percent, indeterminate in records:
        test.assertEqual(title, "Updating Client %s Patch %d" % (EM_DASH, version))
        test.assertTrue(status.startswith("Downloading " + file_name + " ("), status)
        shown = int(status[status.rindex("(") + 1:-2])
        test.assertRegex(detail, r"^\d+\.\d\d MB / \d+\.\d\d MB$")
        received, total = [float(x.split()[0]) for x in detail.split(" / ")]
        test.assertLessEqual(percent, 85)
        test.assertLessEqual(shown, 100)
        test.assertAlmostEqual(percent, shown * 85 / 100, delta=1)
        if total >= 0.5:
            test.assertAlmostEqual(shown, received * 100 / total, delta=1.5)
        test.assertFalse(indeterminate)


# The data folder right after an update's swap: the new client on trial, the one it replaced kept.
ON_TRIAL = ["dist", "dist_prev", "probation.txt"]


def trial_record(version, previous, failed=0, start_open=1, committed=0):
    return ("version=%d\nprevious=%d\nfailed_starts=%d\nstart_open=%d\ncommitted=%d\n"
            % (version, previous, failed, start_open, committed)).encode()


def assert_on_trial(test, data, previous_files, version, previous, what=None, also=()):
    """The update's swap kept the client it replaced, whole, and put the new one on trial (this
    start being the trial's first); `also` names what else the update left in the data folder."""
    test.assertEqual(names(data), sorted(ON_TRIAL + list(also)), what)
    test.assertEqual(tree(Path(data) / "dist_prev"), previous_files, what)
    test.assertEqual((Path(data) / "probation.txt").read_bytes(), trial_record(version, previous),
                     what)


def fresh_root(name):
    root = winharness.artifacts_dir() / name
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    return root


def only(path_list):
    return [p for p in path_list if not p.startswith(".")]


os.environ.setdefault("PYTHONHASHSEED", "0")
