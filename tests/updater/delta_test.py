"""Differential updates: run_auto_patch in update_tool.exe under Wine, against Debian's nginx as a
real static host (the harness's certificate) and, where a fault must be injected, the harness's
own HTTPS server. Patches are made with tools/publish_patch.py. Each case checks the launcher's
log line, the requests the host saw (nginx's access log: what was asked for and the body bytes
it sent) and what is left on disk.

Usage: delta_test.py <update_tool.exe> <update_tool_signed.exe> <key.pem> <hold_file.exe>
[unittest arguments]"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "harness"))

import winharness as wh  # noqa: E402
from nginx_server import NginxServer  # noqa: E402
from update_fixture import (EM_DASH, PatchServer, Route, assert_on_trial, fresh_root,  # noqa: E402
                            install, manifest, names, pki_dir, run_tool, tree)

TOOL = None
SIGNED_TOOL = None
KEY = None
HOLD = None
SIGN = HERE.parents[1] / "tools" / "sign_patch.py"
PUBLISH = HERE.parents[1] / "tools" / "publish_patch.py"
KIB = 1024
MIB = 1024 * 1024
MARGIN = 8 * MIB
FAILED = ("Updating Client %s Patch 1006" % EM_DASH, "Update failed %s starting v1005" % EM_DASH,
          "Could not download update. Launching existing version.", 0, True)


def noise(seed, size):
    return random.Random(seed).randbytes(size)


def client(server_json, version, changes=None):
    """name -> bytes of a multi-megabyte client: random assets that deflate cannot shrink, so
    that every span is about as large as its file."""
    files = {
        "index.html": b"<html><head></head>client</html>",
        "varnholt-client-3f9a2c1b.js": b"main bundle",
        "shell.js": b"shell",
        "varnholt_client_bg.wasm": b"\0asm\1\0\0\0" + noise(1, 600 * KIB),
        "server.json": server_json.encode(),
        "version.txt": b"%d\n" % version,
    }
    for i in range(6):
        files["assets/pack%d.bin" % i] = noise(10 + i, 700 * KIB)
    for name, data in (changes or {}).items():
        if data is None:
            files.pop(name, None)
        else:
            files[name] = data
    return files


def fetch_ranges(listing, fetched):
    """(first, last) of each request the launcher makes for the entries `fetched`: spans at most
    16 KiB apart share one."""
    at = spans(listing)
    ranges = []
    for name in sorted(fetched, key=lambda n: at[n][0]):
        offset, length = at[name]
        if ranges and offset - ranges[-1][1] - 1 <= 16 * KIB:
            ranges[-1][1] = offset + length - 1
        else:
            ranges.append([offset, offset + length - 1])
    return [tuple(r) for r in ranges]


def record_names(data):
    """The entries the differential update's record names as done."""
    lines = (data / "dist_delta" / "delta.record").read_text().split("\n")
    return {line[len("done "):] for line in lines if line.startswith("done ")}


def installed_record(dist, version, listed):
    """The record an update that installed `dist` from the list of `listed` (name -> bytes)
    leaves: every file but the server.json it may rewrite, with the list's digest, at its size and
    last-write time (a Windows FILETIME)."""
    lines = ["varnholt-installed 1", "version %d" % version]
    files = sorted((p.relative_to(dist).as_posix().encode(), p) for p in dist.rglob("*")
                   if p.is_file())
    for encoded, path in files:
        name = encoded.decode()
        if name == "server.json" or name.endswith("/server.json"):
            continue
        st = path.stat()
        lines.append("file %s %d %d %s" % (hashlib.sha256(listed[name]).hexdigest(),
                                          st.st_size, st.st_mtime_ns // 100 + 116444736000000000,
                                          name))
    return ("\n".join(lines) + "\n").encode()


def spans(listing):
    """name -> (offset, length) of a published file list."""
    out = {}
    for line in listing.decode().splitlines()[3:]:
        _, _, _, offset, length, name = line.split(" ", 5)
        out[name] = (int(offset), int(length))
    return out


class Published(unittest.TestCase):
    """An installed 1005 and the versions published beside it; holds no tests of its own."""

    def setUp(self):
        self.root = fresh_root(self.id().split(".")[-1])
        self.data = self.root / "data"
        self.dist = self.data / "dist"
        self.served = self.root / "served"
        (self.served / "win").mkdir(parents=True)

    def publish(self, files, version, key=None):
        folder = self.root / ("client%d" % version)
        wh.write_tree(folder, files)
        # The cases of a table publish their own 1006 over the one before (no cache in between).
        subprocess.run([sys.executable, str(PUBLISH), str(folder), "--version", str(version),
                        "--out", str(self.served / "win"), "--replace"] +
                       (["--key", str(key)] if key else []), check=True, stdout=subprocess.DEVNULL)
        return (self.served / "win" / ("%d.zip.files" % version)).read_bytes()

    def nginx(self, rate=None):
        host = NginxServer(pki_dir(), self.served, work=self.root / "nginx", rate=rate).start()
        self.addCleanup(host.stop)
        return host

    def prepare(self, patch_url, changes, key=None):
        """Installs 1005 from its own published archive's files and publishes 1006 with the
        changes; returns (old files, new files, 1006's list)."""
        config = manifest(patch_url)
        old = client(config, 1005)
        self.publish(old, 1005, key)
        install(self.dist, old)
        # A record left by an earlier case's update describes files no longer installed.
        (self.data / "installed.record").unlink(missing_ok=True)
        self.old = old
        new = client(config, 1006, changes)
        return old, new, self.publish(new, 1006, key)

    def run_update(self, tool=None, **kwargs):
        run = run_tool(tool or TOOL, self.data, log=True, timeout=120, **kwargs)
        log = wh.log_messages(self.data)
        (self.data / "launcher.log").unlink(missing_ok=True)
        if run.result == "updated":
            # Every update puts its client on trial, which the swap logs last.
            self.assertRegex(log[-1] if log else "",
                             r"^patch_worker: probation version=\d+ previous=1005 failed_starts=0$")
            log = log[:-1]
        return run, log

    def assert_installed(self, files, listed=None):
        """`files` in place: the client installed before, alone, or a new one on trial beside
        it; a differential update that installed it also left the record of its files (those of
        `listed`, when not all are in place as listed)."""
        self.assertEqual(tree(self.dist), files)
        record = self.data / "installed.record"
        if files == self.old:
            self.assertEqual(names(self.data), ["dist"])
        else:
            version = int(files["version.txt"])
            assert_on_trial(self, self.data, self.old, version, 1005,
                            also=["installed.record"] if record.exists() else [])
            if record.exists():
                self.assertEqual(record.read_bytes(),
                                 installed_record(self.dist, version, listed or files))

    def assert_differential(self, files, listed=None):
        """As assert_installed, and the record of the installed files is there."""
        self.assertTrue((self.data / "installed.record").exists())
        self.assert_installed(files, listed)

    def archive_requests(self, host, name="/win/1006.zip"):
        return [r for r in host.requests() if r["path"] == name]


class Delta(Published):
    def test_one_changed_file(self):
        host = self.nginx()
        changed = noise(99, 700 * KIB)
        old, new, listing = self.prepare(host.url("/win/patches.txt"),
                                         {"assets/pack3.bin": changed})
        host.clear_log()
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assert_differential(new)
        size = (self.served / "win" / "1006.zip").stat().st_size
        at = spans(listing)
        fetched = at["assets/pack3.bin"][1] + at["version.txt"][1]
        self.assertEqual(log, ["patch_worker: delta name=1006.zip fetched=2/%d bytes=%d of %d"
                               % (len(new), fetched, size)])
        asked = self.archive_requests(host)
        # One request per span (the two lie far apart), each a single range, answered 206.
        self.assertEqual(sorted(r["range"] for r in asked), sorted(
            "bytes=%d-%d" % (at[n][0], at[n][0] + at[n][1] - 1)
            for n in ("assets/pack3.bin", "version.txt")))
        self.assertEqual({r["status"] for r in asked}, {206})
        wire = sum(r["sent"] for r in host.requests())
        goal = 1.05 * (fetched + len(listing)) + 2 * KIB * len(host.requests())
        self.assertLessEqual(wire, goal)
        self.assertLess(wire, size / 4)

    def test_renamed_added_and_removed_files(self):
        host = self.nginx()
        cases = [
            # name, changes, entries fetched (version.txt always among them), fetched names
            ("renamed", {"assets/pack2.bin": None, "assets/moved/pack2-renamed.bin":
                         noise(12, 700 * KIB)}, ["version.txt"]),
            ("added-and-removed", {"assets/pack4.bin": None, "assets/new.bin": noise(77, 300 * KIB)},
             ["assets/new.bin", "version.txt"]),
        ]
        for name, changes, fetched_names in cases:
            with self.subTest(name):
                old, new, listing = self.prepare(host.url("/win/patches.txt"), changes)
                host.clear_log()
                run, log = self.run_update()
                self.assertEqual(run.result, "updated")
                self.assert_differential(new)
                at = spans(listing)
                self.assertEqual(log, ["patch_worker: delta name=1006.zip fetched=%d/%d bytes=%d "
                                       "of %d" % (len(fetched_names), len(new),
                                                  sum(at[n][1] for n in fetched_names),
                                                  (self.served / "win" / "1006.zip").stat().st_size)])
                asked = sorted(r["range"] for r in self.archive_requests(host))
                self.assertEqual(asked, sorted("bytes=%d-%d" % (at[n][0], at[n][0] + at[n][1] - 1)
                                               for n in fetched_names))

    def test_killed_during_the_fetch_then_only_the_rest(self):
        # 50 KB/s: the second span takes seconds, so the kill lands inside its transfer.
        host = self.nginx(rate=50 * KIB)
        changes = {"assets/pack0.bin": noise(50, 60 * KIB), "assets/pack5.bin": noise(55, 200 * KIB)}
        old, new, listing = self.prepare(host.url("/win/patches.txt"), changes)
        host.clear_log()
        run, _ = self.run_update(kill_when="holds:dist_delta\\delta.record|done assets/pack0.bin")
        self.assertEqual(run.returncode, 99)
        self.assertEqual(tree(self.dist), old, "the installed client is untouched")
        self.assertIn("dist_delta", names(self.data))
        first = [r["range"] for r in self.archive_requests(host)]
        at = spans(listing)
        span = at["assets/pack0.bin"]
        self.assertIn("bytes=%d-%d" % (span[0], span[0] + span[1] - 1), first)
        host.clear_log()
        run, log = self.run_update(embedded=None)
        self.assertEqual(run.result, "updated")
        self.assert_differential(new)
        rest = [n for n in ("assets/pack5.bin", "version.txt")]
        self.assertEqual(sorted(r["range"] for r in self.archive_requests(host)),
                         sorted("bytes=%d-%d" % (at[n][0], at[n][0] + at[n][1] - 1) for n in rest))
        self.assertEqual(log, ["patch_worker: delta name=1006.zip fetched=2/%d bytes=%d of %d"
                               % (len(new), sum(at[n][1] for n in rest),
                                  (self.served / "win" / "1006.zip").stat().st_size)])

    def test_a_damaged_staged_entry_is_fetched_again(self):
        host = self.nginx(rate=50 * KIB)
        changes = {"assets/pack0.bin": noise(50, 60 * KIB), "assets/pack5.bin": noise(55, 200 * KIB)}
        old, new, listing = self.prepare(host.url("/win/patches.txt"), changes)
        run, _ = self.run_update(kill_when="holds:dist_delta\\delta.record|done assets/pack0.bin")
        self.assertEqual(run.returncode, 99)
        staged = self.data / "dist_delta" / "client" / "assets" / "pack0.bin"
        damaged = bytearray(staged.read_bytes())
        damaged[1000] ^= 1
        staged.write_bytes(bytes(damaged))
        host.clear_log()
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assert_differential(new)
        at = spans(listing)
        self.assertIn("bytes=%d-%d" % (at["assets/pack0.bin"][0], sum(at["assets/pack0.bin"]) - 1),
                      [r["range"] for r in self.archive_requests(host)])
        self.assertTrue(log[0].startswith("patch_worker: delta name=1006.zip fetched=3/"), log)

    def test_work_of_a_version_no_longer_offered_is_cleared(self):
        host = self.nginx(rate=50 * KIB)
        changes = {"assets/pack0.bin": noise(50, 60 * KIB), "assets/pack5.bin": noise(55, 200 * KIB)}
        old, _, _ = self.prepare(host.url("/win/patches.txt"), changes)
        run, _ = self.run_update(kill_when="holds:dist_delta\\delta.record|done assets/pack0.bin")
        self.assertEqual(run.returncode, 99)
        self.assertIn("dist_delta", names(self.data))
        (self.served / "win" / "patches.txt").write_text("1005.zip\n")
        run, log = self.run_update()
        self.assertEqual((run.result, log), ("noop", []))
        self.assert_installed(old)

    def test_the_record_of_installed_files_spares_reading_them(self):
        # 1006 comes differentially, which records its files; then two of them change behind
        # the launcher's back with their sizes kept: one the ordinary way (a new last-write
        # time), the other with its time set back. 1007 changes only version.txt.
        host = self.nginx()
        old, new, _ = self.prepare(host.url("/win/patches.txt"), {"assets/pack3.bin": noise(9, 700 * KIB)})
        run, _ = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assert_differential(new)
        newer = dict(new, **{"version.txt": b"1007\n"})
        listing = self.publish(newer, 1007)
        (self.served / "win" / "patches.txt").write_text("1007.zip\n")
        # Each written as a new file renamed over the old one: the kept files of 1006 are links
        # to the files of the 1005 kept beside it.
        def replace(path, data):
            path.with_suffix(".tmp").write_bytes(data)
            os.replace(path.with_suffix(".tmp"), path)
        replace(self.dist / "assets" / "pack2.bin", noise(1234, len(new["assets/pack2.bin"])))
        hidden = self.dist / "assets" / "pack1.bin"
        stamp = hidden.stat()
        replace(hidden, noise(4321, len(new["assets/pack1.bin"])))
        os.utime(hidden, ns=(stamp.st_atime_ns, stamp.st_mtime_ns))
        kept_unread = hidden.read_bytes()
        host.clear_log()
        # 1006 is still on trial: the client kept for going back stays 1005.
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        at = spans(listing)
        fetched = ["assets/pack2.bin", "version.txt"]
        # The tool's start of 1006 ended without a verdict: counted as killed.
        self.assertEqual(log, ["patch_worker: trial start failed version=1006 reason=killed",
                               "patch_worker: probation version=1006 previous=1005 failed_starts=1",
                               "patch_worker: delta name=1007.zip fetched=2/%d bytes=%d of %d"
                               % (len(newer), sum(at[n][1] for n in fetched),
                                  (self.served / "win" / "1007.zip").stat().st_size)])
        self.assertEqual(sorted(r["range"] for r in self.archive_requests(host, "/win/1007.zip")),
                         sorted("bytes=%d-%d" % (at[n][0], at[n][0] + at[n][1] - 1)
                                for n in fetched))
        # The file with the new time was read, found changed and fetched; the one whose size
        # and time are as recorded was kept unread, as it stands.
        self.assert_differential(dict(newer, **{"assets/pack1.bin": kept_unread}), newer)

    def test_a_client_of_fifty_thousand_files(self):
        # A web client's shape: tens of thousands of small chunks, whose list (megabytes) is
        # larger than any other body the launcher keeps in memory.
        host = self.nginx()
        rng = random.Random(50000)
        chunks = {"chunks/%03d/part-%05d.js" % (i % 500, i): rng.randbytes(rng.randrange(64, 600))
                  for i in range(50000)}
        changed = b"changed chunk"
        old, new, listing = self.prepare(host.url("/win/patches.txt"),
                                         dict(chunks, **{"chunks/123/part-10123.js": changed}))
        self.assertGreater(len(listing), 4 * MIB)
        # The old client has the same chunks but one.
        install(self.dist, dict(old, **chunks))
        self.old = tree(self.dist)
        host.clear_log()
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assert_differential(new)
        at = spans(listing)
        fetched = ["chunks/123/part-10123.js", "version.txt"]
        self.assertEqual(log, ["patch_worker: delta name=1006.zip fetched=2/%d bytes=%d of %d"
                               % (len(new), sum(at[n][1] for n in fetched),
                                  (self.served / "win" / "1006.zip").stat().st_size)])
        self.assertEqual(sorted(r["range"] for r in self.archive_requests(host)),
                         sorted("bytes=%d-%d" % (at[n][0], at[n][0] + at[n][1] - 1)
                                for n in fetched))

    def test_no_list_is_the_full_archive(self):
        host = self.nginx()
        old, new, _ = self.prepare(host.url("/win/patches.txt"), {"assets/pack1.bin": b"x"})
        (self.served / "win" / "1006.zip.files").unlink()
        host.clear_log()
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assert_installed(new)
        self.assertEqual(log, ["patch_worker: full name=1006.zip reason=no-list"])
        self.assertEqual([(r["range"], r["status"]) for r in self.archive_requests(host)],
                         [("", 200)])


class Signed(Published):
    """A build with signing keys: the list counts only when its own signature verifies."""

    def test_table(self):
        other_key = self.root / "other.pem"
        subprocess.run([sys.executable, str(SIGN), "keygen", str(other_key)], check=True,
                       capture_output=True)
        win = self.served / "win"

        def sign(key, name, out):
            subprocess.run([sys.executable, str(SIGN), "sign", str(key), str(win / name), "--out",
                            str(win / out)], check=True)

        def old_list_as_new():
            (win / "1006.zip.files").write_bytes((win / "1005.zip.files").read_bytes())
            (win / "1006.zip.files.sig").write_bytes((win / "1005.zip.files.sig").read_bytes())

        cases = [
            # name, change to the published files, result, log after the first line
            ("list-verifies", lambda: None, "updated", None),
            ("list-signed-by-another-key", lambda: sign(other_key, "1006.zip.files",
                                                        "1006.zip.files.sig"),
             "updated", "patch_worker: full name=1006.zip reason=list-unsigned"),
            ("list-unsigned-and-archive-signature-wrong",
             lambda: ((win / "1006.zip.files.sig").unlink(), sign(other_key, "1006.zip",
                                                                  "1006.zip.sig")),
             "noop", "patch_worker: full name=1006.zip reason=list-unsigned"),
            ("signed-old-list-under-the-new-name", old_list_as_new, "updated",
             "patch_worker: full name=1006.zip reason=list-bad"),
        ]
        host = self.nginx()
        for name, change, result, first_line in cases:
            with self.subTest(name):
                old, new, listing = self.prepare(host.url("/win/patches.txt"),
                                                 {"assets/pack2.bin": noise(22, 500 * KIB)},
                                                 key=KEY)
                change()
                host.clear_log()
                run, log = self.run_update(tool=SIGNED_TOOL)
                self.assertEqual(run.result, result)
                if first_line is None:
                    self.assertEqual(len(log), 1)
                    self.assertTrue(log[0].startswith("patch_worker: delta name=1006.zip "
                                                      "fetched=2/"), log)
                    self.assertEqual(host.requests() and [r for r in host.requests()
                                                          if r["path"] == "/win/1006.zip.sig"], [])
                elif result == "updated":
                    self.assertEqual(log, [first_line])
                else:
                    self.assertEqual(log, [first_line,
                                           "patch_worker: signature wrong name=1006.zip"])
                if result == "updated":
                    self.assert_installed(new)
                else:
                    # The refusal is recorded by the archive's ETag, so the next start skips it.
                    self.assertEqual(tree(self.dist), old)
                    self.assertEqual(names(self.data), ["dist", "refused_version.txt"])
                    record = (self.data / "refused_version.txt").read_text()
                    self.assertRegex(record, r'^version=1006\nname=1006\.zip\n'
                                     r'reason=signature-wrong\nidentity=etag "[0-9a-f-]+"\n$')


class Faults(Published):
    """Hosts that answer ranges wrongly, served by the harness's own server."""

    def test_table(self):
        replacement_changes = {"assets/pack1.bin": noise(31, 100 * KIB),
                               "assets/pack5.bin": noise(35, 100 * KIB)}
        cases = [
            # name, archive route options, list tampering, expected reason
            ("range-ignored", dict(), None, "range-refused"),
            ("wrong-span", dict(ranges="wrong_offset"), None, "range-wrong"),
            ("replaced-between-ranges", "replace", None, "validator-changed"),
            # A cache holding the new list beside another build of the archive.
            ("replaced-before-the-ranges", "replace-first", None, "range-wrong"),
            ("entry-hash-wrong", dict(ranges="honour"), "hash", "entry-bad"),
            ("list-damaged", dict(ranges="honour"), "damage", "list-bad"),
            ("list-of-another-version", dict(ranges="honour"), "version", "list-bad"),
        ]
        for name, options, tamper, reason in cases:
            with self.subTest(name):
                server = PatchServer(self.served).start()
                self.addCleanup(server.stop)
                old, new, listing = self.prepare(server.url("/win/patches.txt"),
                                                 replacement_changes)
                archive = (self.served / "win" / "1006.zip").read_bytes()
                routes = {}
                then = {}
                expected = new
                if options == "replace":
                    # The host replaces the archive after the first range: another 1006 build.
                    routes["/win/1006.zip"] = Route(body=archive, headers={"ETag": '"one"'},
                                                    ranges="honour")
                    other = dict(new, **{"assets/pack0.bin": noise(40, 700 * KIB)})
                    self.publish(other, 1006)
                    then["/win/1006.zip"] = Route(
                        body=(self.served / "win" / "1006.zip").read_bytes(),
                        headers={"ETag": '"two"'}, ranges="honour")
                    (self.served / "win" / "1006.zip.files").write_bytes(listing)
                    expected = other
                elif options == "replace-first":
                    other = dict(new, **{"assets/new.bin": noise(41, 50 * KIB)})
                    self.publish(other, 1006)
                    routes["/win/1006.zip"] = Route(
                        body=(self.served / "win" / "1006.zip").read_bytes(),
                        headers={"ETag": '"two"'}, ranges="honour")
                    (self.served / "win" / "1006.zip.files").write_bytes(listing)
                    expected = other
                else:
                    routes["/win/1006.zip"] = Route(body=archive, headers={"ETag": '"one"'},
                                                    **options)
                if tamper == "hash":
                    lines = listing.decode().splitlines(True)
                    target = next(i for i, l in enumerate(lines) if l.endswith(" assets/pack5.bin\n"))
                    lines[target] = "file " + "0" * 64 + " " + lines[target].split(" ", 2)[2]
                    routes["/win/1006.zip.files"] = Route(body="".join(lines).encode())
                elif tamper == "damage":
                    routes["/win/1006.zip.files"] = Route(body=listing.replace(b"file ", b"fiel ", 1))
                elif tamper == "version":
                    routes["/win/1006.zip.files"] = Route(body=listing.replace(
                        b"version 1006\n", b"version 1005\n"))
                server.routes.update(routes)
                server.then = then
                run, log = self.run_update()
                server.stop()
                self.assertEqual(run.result, "updated")
                self.assertEqual(log, ["patch_worker: full name=1006.zip reason=" + reason])
                self.assert_installed(expected)
                asked = server.asked("/win/1006.zip")
                if name == "range-ignored":
                    # The whole archive that answered the first range is the full download.
                    self.assertEqual([(r["status"], r["sent"]) for r in asked],
                                     [(200, len(archive))])
                    self.assertIn("Range", asked[0]["headers"])
                    continue
                whole = [r for r in asked if "Range" not in r["headers"]]
                self.assertEqual(len(whole), 1, "the full archive once, in the same start")


class StagedWork(Published):
    """Helpers for what the differential update keeps when it stops; holds no tests."""

    # Three neighbours that share one request, and version.txt.
    CHANGES = {"assets/pack1.bin": noise(61, 300 * KIB), "assets/pack2.bin": noise(62, 300 * KIB),
               "assets/pack3.bin": noise(63, 300 * KIB)}
    FETCHED = ["assets/pack1.bin", "assets/pack2.bin", "assets/pack3.bin", "version.txt"]

    def server(self):
        server = PatchServer(self.served).start()
        self.addCleanup(server.stop)
        return server

    def archive_route(self, server, **options):
        server.routes["/win/1006.zip"] = Route(
            body=(self.served / "win" / "1006.zip").read_bytes(), headers={"ETag": '"1006"'},
            ranges="honour", **options)

    def assert_kept(self, done, extra=()):
        """The installed client untouched, and the staged entries `done` (whole, as the new
        client has them) with their record."""
        self.assertEqual(tree(self.dist), self.old)
        self.assertEqual(names(self.data), sorted(["dist", "dist_delta", *extra]))
        self.assertEqual(record_names(self.data), set(done))
        staged = tree(self.data / "dist_delta" / "client")
        self.assertEqual(staged, {n: self.new[n] for n in done}, "no unfinished staged file")

    def prepare_staged(self, patch_url):
        # Each case starts from an empty data folder (a mount point stays).
        for path in self.data.iterdir() if self.data.exists() else []:
            shutil.rmtree(path) if path.is_dir() else path.unlink()
        old, self.new, listing = self.prepare(patch_url, self.CHANGES)
        self.at = spans(listing)
        return listing


class Staged(StagedWork):
    """Served by the harness's own server, which injects the faults, or by nginx where only the
    timing of a kill matters."""

    def test_a_list_request_that_fails_is_tried_once_more(self):
        server = self.server()
        cases = [
            # name, the list's first answer, list requests, log
            ("503", Route(status=503, body=b"busy"), 2, "delta"),
            ("dropped", "dropped", 2, "delta"),
            ("404", Route(status=404, body=b"none"), 1, "full"),
        ]
        for name, first, asked, kind in cases:
            with self.subTest(name):
                listing = self.prepare_staged(server.url("/win/patches.txt"))
                if first == "dropped":
                    first = Route(body=listing, close_after=len(listing) // 2)
                server.routes = {"/win/1006.zip.files": first}
                self.archive_route(server)
                server.then = {"/win/1006.zip.files": Route(body=listing)}
                server.requests.clear()
                run, log = self.run_update()
                self.assertEqual(run.result, "updated")
                self.assert_installed(self.new)
                self.assertEqual(len(server.asked("/win/1006.zip.files")), asked)
                if kind == "delta":
                    self.assertEqual(len(log), 1)
                    self.assertTrue(log[0].startswith("patch_worker: delta name=1006.zip "
                                                      "fetched=4/"), log)
                    self.assertEqual(len(server.asked("/win/1006.zip")),
                                     len(fetch_ranges(listing, self.FETCHED)))
                else:
                    self.assertEqual(log, ["patch_worker: full name=1006.zip reason=no-list"])
                    self.assertEqual(len(server.asked("/win/1006.zip")), 1)

    def test_ranges_that_fail_keep_the_staged_entries(self):
        server = self.server()
        for name in ("dropped", "503"):
            with self.subTest(name):
                listing = self.prepare_staged(server.url("/win/patches.txt"))
                shared = fetch_ranges(listing, self.FETCHED)[0]
                one, two = self.at["assets/pack1.bin"], self.at["assets/pack2.bin"]
                self.assertEqual(shared[0], one[0], "the three neighbours share the first request")
                if name == "dropped":
                    # Each answer breaks off inside the entry after the one it completes.
                    self.archive_route(server, close_after=one[1] + two[1] // 2)
                    done = ["assets/pack1.bin", "assets/pack2.bin"]
                else:
                    server.routes["/win/1006.zip"] = Route(status=503, body=b"busy")
                    done = []
                server.requests.clear()
                run, log = self.run_update()
                self.assertEqual(run.result, "noop")
                self.assertEqual(log, ["patch_worker: delta stopped name=1006.zip "
                                       "reason=range-failed"])
                self.assertEqual(run.records[-1], FAILED)
                self.assert_kept(done)
                asked = [r["headers"]["Range"] for r in server.asked("/win/1006.zip")]
                if name == "dropped":
                    # The second try asks only for what the first did not finish.
                    self.assertEqual(asked, ["bytes=%d-%d" % shared,
                                             "bytes=%d-%d" % (two[0], shared[1])])
                else:
                    self.assertEqual(asked, ["bytes=%d-%d" % shared] * 2)
                # The next start fetches only the rest.
                self.archive_route(server)
                server.requests.clear()
                run, log = self.run_update()
                self.assertEqual(run.result, "updated")
                self.assert_installed(self.new)
                rest = [n for n in self.FETCHED if n not in done]
                self.assertEqual(sorted(r["headers"]["Range"] for r in server.asked("/win/1006.zip")),
                                 sorted("bytes=%d-%d" % r for r in fetch_ranges(listing, rest)))
                self.assertEqual(log, ["patch_worker: delta name=1006.zip fetched=%d/%d bytes=%d "
                                       "of %d" % (len(rest), len(self.new),
                                                  sum(b - a + 1 for a, b in
                                                      fetch_ranges(listing, rest)),
                                                  (self.served / "win" / "1006.zip").stat().st_size)])

    def test_killed_inside_a_request_of_several_entries(self):
        # 300 KiB/s: each entry of the shared request takes about a second.
        host = self.nginx(rate=300 * KIB)
        listing = self.prepare_staged(host.url("/win/patches.txt"))
        shared = fetch_ranges(listing, self.FETCHED)[0]
        host.clear_log()
        run, _ = self.run_update(kill_when="holds:dist_delta\\delta.record|done assets/pack1.bin")
        self.assertEqual(run.returncode, 99)
        done = record_names(self.data)
        self.assertIn("assets/pack1.bin", done)
        self.assertNotIn("assets/pack3.bin", done, "killed inside the shared request")
        self.assertEqual(tree(self.dist), self.old)
        for name in done:
            self.assertEqual((self.data / "dist_delta" / "client" / name).read_bytes(),
                             self.new[name])
        self.assertEqual([r["range"] for r in self.archive_requests(host)],
                         ["bytes=%d-%d" % shared])
        host.clear_log()
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assert_installed(self.new)
        rest = [n for n in self.FETCHED if n not in done]
        self.assertEqual(sorted(r["range"] for r in self.archive_requests(host)),
                         sorted("bytes=%d-%d" % r for r in fetch_ranges(listing, rest)))
        self.assertTrue(log[0].startswith("patch_worker: delta name=1006.zip fetched=%d/"
                                          % len(rest)), log)

    def test_a_failed_swap_or_a_held_record_keeps_the_work(self):
        server = self.server()
        listing = self.prepare_staged(server.url("/win/patches.txt"))
        self.archive_route(server)
        # A leftover of another program's in the folder the installed client moves to: the swap
        # cannot move the client aside.
        held = self.data / "dist_prev" / "held.txt"
        install(held.parent, {"held.txt": b"held"})
        holder = wh.HoldingTool(HOLD, [wh.windows_path(held)], b"held")
        try:
            run, log = self.run_update()
        finally:
            holder.release()
        self.assertEqual(run.result, "noop")
        self.assertEqual(len(log), 2, log)
        self.assertTrue(log[0].startswith("patch_worker: delta name=1006.zip fetched=4/"), log)
        self.assertEqual(log[1], "patch_worker: delta stopped name=1006.zip reason=swap")
        self.assert_kept(self.FETCHED, extra=["dist_prev"])
        shutil.rmtree(held.parent)
        # The record held open by another program: it cannot be rewritten, nothing is fetched.
        record = self.data / "dist_delta" / "delta.record"
        before = record.read_bytes()
        server.requests.clear()
        holder = wh.HoldingTool(HOLD, [wh.windows_path(record)], b"held")
        try:
            run, log = self.run_update()
        finally:
            holder.release()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: delta stopped name=1006.zip reason=record"])
        self.assertEqual(record.read_bytes(), before)
        self.assert_kept(self.FETCHED)
        self.assertEqual(server.asked("/win/1006.zip"), [])
        # Both released: the next start installs what was staged without a range.
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assert_installed(self.new)
        self.assertEqual(log, ["patch_worker: delta name=1006.zip fetched=0/%d bytes=0 of %d"
                               % (len(self.new), (self.served / "win" / "1006.zip").stat().st_size)])
        self.assertEqual(server.asked("/win/1006.zip"), [])

    def test_only_the_patch_list_and_the_rollout_file_ask_past_caches(self):
        server = self.server()
        for tool, key in ((TOOL, None), (SIGNED_TOOL, KEY)):
            with self.subTest(signed=key is not None):
                old, self.new, listing = self.prepare(server.url("/win/patches.txt"), self.CHANGES,
                                                      key)
                self.archive_route(server)
                server.requests.clear()
                run, log = self.run_update(tool=tool)
                self.assertEqual(run.result, "updated")
                self.assert_installed(self.new)
                paths = sorted({r["path"] for r in server.requests})
                expected = ["/win/1006.zip", "/win/1006.zip.files", "/win/patches.txt",
                            "/win/rollout.txt"]
                if key:
                    expected.insert(2, "/win/1006.zip.files.sig")
                self.assertEqual(paths, expected)
                for request in server.requests:
                    fresh = request["path"] in ("/win/patches.txt", "/win/rollout.txt")
                    for header in ("Cache-Control", "Pragma"):
                        self.assertEqual(request["headers"].get(header),
                                         "no-cache" if fresh else None, request["target"])
                    if fresh:
                        self.assertRegex(request["query"], r"^_t=\d+$")

    def test_a_whole_answer_to_the_first_range_is_resumed_as_the_download(self):
        server = self.server()
        self.prepare_staged(server.url("/win/patches.txt"))
        archive = (self.served / "win" / "1006.zip").read_bytes()
        # A host that ignores ranges, and the connection lost halfway through its answer.
        server.routes["/win/1006.zip"] = Route(body=archive, headers={"ETag": '"1006"'},
                                               close_after=len(archive) // 2)
        server.then = {"/win/1006.zip": Route(body=archive, headers={"ETag": '"1006"'},
                                              ranges="honour")}
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertEqual(log, ["patch_worker: full name=1006.zip reason=range-refused"])
        self.assert_installed(self.new)
        first, second = server.asked("/win/1006.zip")
        self.assertTrue(first["headers"]["Range"].startswith("bytes="))
        self.assertEqual((first["status"], first["sent"]), (200, len(archive) // 2))
        written = int(second["headers"]["Range"][len("bytes="):-1])
        self.assertEqual(second["headers"]["Range"], "bytes=%d-" % written)
        self.assertGreater(written, 0)
        self.assertLessEqual(written, len(archive) // 2)
        self.assertEqual(second["headers"]["If-Range"], '"1006"')
        self.assertEqual((second["status"], server.sent("/win/1006.zip") - first["sent"]),
                         (206, len(archive) - written))
        # The full download, like the ranges, may be answered by a cache.
        for request in (first, second):
            self.assertNotIn("Cache-Control", request["headers"])
            self.assertNotIn("Pragma", request["headers"])


@unittest.skipUnless(os.geteuid() == 0, "mounting a small file system needs root")
class DiskFull(StagedWork):
    """The data folder on a tmpfs that another program fills while the ranges are fetched."""

    def setUp(self):
        super().setUp()
        self.data = self.root / "data"
        self.data.mkdir()
        self.dist = self.data / "dist"
        # The installed client, the ranges, the staged client beside it and the margin fit.
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % (24 * MIB), "tmpfs",
                        str(self.data)], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", str(self.data)], check=False)

    def test_a_disk_that_fills_during_the_fetch(self):
        filler = self.data / "filler.bin"
        filled = []

        class Filling(PatchServer):
            def _record(inner, entry):
                if entry["path"] == "/win/1006.zip" and not filled:
                    filled.append(True)
                    # Everything but 64 KiB taken before the first range is answered.
                    stat = os.statvfs(self.data)
                    filler.write_bytes(bytes(stat.f_bavail * stat.f_frsize - 64 * KIB))
                super()._record(entry)

        server = Filling(self.served).start()
        self.addCleanup(server.stop)
        listing = self.prepare_staged(server.url("/win/patches.txt"))
        self.archive_route(server)
        run, log = self.run_update()
        self.assertEqual(run.result, "noop")
        need = (sum(b - a + 1 for a, b in fetch_ranges(listing, self.FETCHED)) +
                sum(len(v) for v in self.new.values()) + MARGIN)
        self.assertEqual(len(log), 1, log)
        self.assertRegex(log[0], r"^patch_worker: disk full name=1006\.zip need=%d free=\d+$"
                         % need)
        self.assertLess(int(log[0].rsplit("=", 1)[1]), 128 * KIB)
        self.assertEqual(run.records[-1], FAILED)
        filler.unlink()
        self.assertEqual(tree(self.dist), self.old)
        self.assertEqual(names(self.data), ["dist", "dist_delta"])
        # No staged file that is empty or unfinished; what checked is kept with its record.
        done = record_names(self.data)
        staged = tree(self.data / "dist_delta" / "client")
        self.assertEqual(staged, {n: self.new[n] for n in done})
        server.requests.clear()
        run, log = self.run_update()
        self.assertEqual(run.result, "updated", log)
        self.assert_installed(self.new)
        rest = [n for n in self.FETCHED if n not in done]
        self.assertEqual(sorted(r["headers"]["Range"] for r in server.asked("/win/1006.zip")),
                         sorted("bytes=%d-%d" % r for r in fetch_ranges(listing, rest)))


def main():
    global TOOL, SIGNED_TOOL, KEY, HOLD
    TOOL, SIGNED_TOOL, KEY, HOLD = (Path(a) for a in sys.argv[1:5])
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[5:])


if __name__ == "__main__":
    main()
