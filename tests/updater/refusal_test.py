"""Refused updates are remembered: update_tool.exe (run_auto_patch) under Wine, against Debian's
nginx as a real static host and, where an answer must wait after its headers, the harness's own
HTTPS server. An offered version refused for what it holds (a name no Windows file can have, a
version.txt that names another version, an archive that is not the one its verified list
describes) is recorded in refused_version.txt; the next start offered the same bytes fetches none
of them and says so; changed bytes are tried again, and the record goes once a newer client is in.
Each start checks the log, the requests the host saw and what is left on disk.

Usage: refusal_test.py <update_tool.exe> <update_tool_signed.exe> <key.pem>"""
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "harness"))

import delta_test  # noqa: E402
from delta_test import KIB, SIGN, Published, client, noise  # noqa: E402
from update_fixture import PatchServer, Route, manifest, names, tree, zip_bytes  # noqa: E402

sys.path.insert(0, str(HERE.parents[1] / "tools"))
import publish_patch  # noqa: E402

RECORD = "refused_version.txt"


def list_hash(listing):
    """The archive SHA-256 of a file list's "archive" line."""
    return listing.decode().splitlines()[2].split(" ")[2]


class Refused(Published):
    def sign(self, name):
        win = self.served / "win"
        subprocess.run([sys.executable, str(SIGN), "sign", str(delta_test.KEY), str(win / name),
                        "--out", str(win / (name + ".sig"))], check=True)

    def record(self):
        return (self.data / RECORD).read_bytes()

    def assert_refused(self, record, delta_kept=False):
        """The installed client as it was, the refusal recorded beside it, and nothing else but,
        with `delta_kept`, what the differential attempt staged from the verified list (it stays
        for a later start, as after any fall-back that does not prove it wrong)."""
        self.assertEqual(tree(self.dist), self.old)
        kept = ["dist_delta"] if delta_kept else []
        self.assertEqual(names(self.data), ["dist", *kept, RECORD])
        self.assertEqual(self.record(), record)

    def paths(self, host):
        return [r["path"] for r in host.requests()]


class FullArchive(Refused):
    def test_a_name_windows_cannot_hold_is_fetched_once(self):
        server = PatchServer(self.served).start()
        self.addCleanup(server.stop)
        old, new, _ = self.prepare(server.url("/win/patches.txt"), {"assets/pack1.bin": b"x"})
        (self.served / "win" / "1006.zip.files").unlink()
        bad = zip_bytes(dict(new, **{"img/what?.png": b"png"}))
        # The body waits after the headers: a launcher that hangs up first is sent none of it.
        server.routes["/win/1006.zip"] = Route(body=bad, headers={"ETag": '"bad-1"'},
                                               body_after=1.0)
        run, log = self.run_update()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: full name=1006.zip reason=no-list",
                               "patch_worker: refused name=1006.zip reason=bad-name"])
        self.assert_refused(b'version=1006\nname=1006.zip\nreason=bad-name\n'
                            b'identity=etag "bad-1"\n')
        self.assertEqual(server.sent("/win/1006.zip", timeout=10), len(bad))

        # The next start: the same bytes (same ETag) are not fetched, and the player is not told
        # of a failed download.
        run, log = self.run_update()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: full name=1006.zip reason=no-list",
                               "patch_worker: skipped refused name=1006.zip reason=bad-name"])
        self.assertFalse([r for r in run.records if r[1].startswith("Update failed")], run.records)
        self.assert_refused(b'version=1006\nname=1006.zip\nreason=bad-name\n'
                            b'identity=etag "bad-1"\n')
        self.assertEqual(len(server.asked("/win/1006.zip")), 2)
        self.assertEqual(server.sent("/win/1006.zip", timeout=10), len(bad), "nothing more sent")

        # The publisher fixed it: another ETag is tried again, and the record goes.
        good = (self.served / "win" / "1006.zip").read_bytes()
        server.routes["/win/1006.zip"] = Route(body=good, headers={"ETag": '"good-2"'})
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertEqual(log, ["patch_worker: full name=1006.zip reason=no-list"])
        self.assert_installed(new)

    def test_an_archive_without_validators_is_tried_again(self):
        # Nothing identifies the refused bytes: each start fetches them again, as before.
        server = PatchServer(self.served).start()
        self.addCleanup(server.stop)
        old, new, _ = self.prepare(server.url("/win/patches.txt"), {"assets/pack1.bin": b"x"})
        (self.served / "win" / "1006.zip.files").unlink()
        bad = zip_bytes(dict(new, **{"a|b.js": b"js"}))
        server.routes["/win/1006.zip"] = Route(body=bad)
        for start in (1, 2):
            run, log = self.run_update()
            self.assertEqual(run.result, "noop")
            self.assertEqual(log, ["patch_worker: full name=1006.zip reason=no-list",
                                   "patch_worker: refused name=1006.zip reason=bad-name"])
            self.assertEqual(tree(self.dist), old)
            self.assertEqual(names(self.data), ["dist"])
            self.assertEqual(server.sent("/win/1006.zip", timeout=10), start * len(bad))


    def test_a_file_that_cannot_be_written_ends_the_update_with_its_reason(self):
        # Within the name rule, but longer than a file system takes: not a refusal of the
        # archive (nothing is recorded), a failed attempt that says why.
        server = PatchServer(self.served).start()
        self.addCleanup(server.stop)
        old, new, _ = self.prepare(server.url("/win/patches.txt"), {"assets/pack1.bin": b"x"})
        (self.served / "win" / "1006.zip.files").unlink()
        bad = zip_bytes(dict(new, **{"assets/" + "n" * 300 + ".txt": b"long"}))
        server.routes["/win/1006.zip"] = Route(body=bad, headers={"ETag": '"long-1"'})
        run, log = self.run_update()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: full name=1006.zip reason=no-list",
                               "patch_worker: extract failed name=1006.zip reason=write-failed"])
        self.assertEqual(tree(self.dist), old)
        self.assertEqual(names(self.data), ["dist"])
        self.assertEqual(server.sent("/win/1006.zip", timeout=10), len(bad))


class SignedList(Refused):
    """A build with signing keys and nginx: the refusal is known by the verified list."""

    def run_signed(self):
        return self.run_update(tool=delta_test.SIGNED_TOOL)

    def test_a_list_with_a_name_windows_cannot_hold(self):
        host = self.nginx()
        old, new, listing = self.prepare(host.url("/win/patches.txt"),
                                         {"assets/pack2.bin": noise(22, 500 * KIB)}, key=delta_test.KEY)
        win = self.served / "win"
        (win / "1006.zip.files").write_bytes(listing.replace(b" assets/pack2.bin\n",
                                                             b" assets/pack?.bin\n"))
        self.sign("1006.zip.files")
        host.clear_log()
        run, log = self.run_signed()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: refused name=1006.zip reason=bad-name"])
        record = ("version=1006\nname=1006.zip\nreason=bad-name\nidentity=sha256 %s\n"
                  % list_hash(listing)).encode()
        self.assert_refused(record)
        self.assertEqual(self.paths(host), ["/win/patches.txt", "/win/rollout.txt",
                                            "/win/1006.zip.files", "/win/1006.zip.files.sig"])

        host.clear_log()
        run, log = self.run_signed()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: skipped refused name=1006.zip reason=bad-name"])
        self.assert_refused(record)
        self.assertEqual(self.paths(host),
                         ["/win/patches.txt", "/win/rollout.txt", "/win/1006.zip.files"],
                         "nothing but the lists")

        # A fixed list (another archive) is tried again.
        new = client(manifest(host.url("/win/patches.txt")), 1006,
                     {"assets/pack2.bin": noise(23, 500 * KIB)})
        self.publish(new, 1006, delta_test.KEY)
        run, log = self.run_signed()
        self.assertEqual(run.result, "updated")
        self.assertTrue(log[0].startswith("patch_worker: delta name=1006.zip fetched=2/"), log)
        self.assert_installed(new)

    def test_a_staged_version_txt_that_names_another_version(self):
        host = self.nginx()
        config = manifest(host.url("/win/patches.txt"))
        old, _, _ = self.prepare(host.url("/win/patches.txt"), {}, key=delta_test.KEY)
        # A signed 1005 build published again as 1006: its list names 1006, its version.txt 1005.
        other = self.root / "other"
        folder = self.root / "client-other"
        delta_test.wh.write_tree(folder, client(config, 1005, {"assets/pack3.bin": noise(33, 300 * KIB)}))
        subprocess.run([sys.executable, str(delta_test.PUBLISH), str(folder), "--version", "1005",
                        "--out", str(other)], check=True)
        win = self.served / "win"
        shutil.copy(other / "1005.zip", win / "1006.zip")
        listing = (other / "1005.zip.files").read_bytes().replace(b"version 1005\n",
                                                                   b"version 1006\n")
        (win / "1006.zip.files").write_bytes(listing)
        self.sign("1006.zip")
        self.sign("1006.zip.files")
        host.clear_log()
        run, log = self.run_signed()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: version mismatch name=1006.zip archive_version=1005"])
        record = ("version=1006\nname=1006.zip\nreason=version-mismatch\nidentity=sha256 %s\n"
                  % list_hash(listing)).encode()
        self.assert_refused(record)
        ranges = [r for r in host.requests() if r["path"] == "/win/1006.zip"]
        self.assertEqual([r["status"] for r in ranges], [206], "the changed entry alone")

        host.clear_log()
        run, log = self.run_signed()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: skipped refused name=1006.zip reason=version-mismatch"])
        self.assert_refused(record)
        self.assertEqual(self.paths(host),
                         ["/win/patches.txt", "/win/rollout.txt", "/win/1006.zip.files"])

    def test_a_stale_archive_behind_a_fresh_list(self):
        # A cache that kept an old 1006.zip and its .sig (the version number published twice)
        # beside the fresh list and its signature.
        host = self.nginx()
        old, stale, _ = self.prepare(host.url("/win/patches.txt"),
                                     {"assets/pack2.bin": noise(22, 500 * KIB)}, key=delta_test.KEY)
        win = self.served / "win"
        kept = self.root / "stale"
        kept.mkdir()
        for name in ("1006.zip", "1006.zip.sig"):
            shutil.copy(win / name, kept / name)
        fresh = client(manifest(host.url("/win/patches.txt")), 1006,
                       {"assets/pack2.bin": noise(23, 400 * KIB),
                        "assets/pack4.bin": noise(24, 300 * KIB)})
        self.publish(fresh, 1006, delta_test.KEY)
        fresh_archive = {name: (win / name).read_bytes() for name in ("1006.zip", "1006.zip.sig")}
        for name in ("1006.zip", "1006.zip.sig"):
            shutil.copy(kept / name, win / name)
        host.clear_log()
        run, log = self.run_signed()
        self.assertEqual(run.result, "noop")
        self.assertEqual(len(log), 2, log)
        self.assertTrue(log[0].startswith("patch_worker: full name=1006.zip reason="), log)
        self.assertEqual(log[1], "patch_worker: archive differs from its file list name=1006.zip")
        etag = self.record().decode().rsplit("identity=etag ", 1)[1].rstrip("\n")
        self.assertRegex(etag, r'^"[0-9a-f]+-[0-9a-f]+"$', "nginx's strong ETag of the stale archive")
        self.assert_refused(("version=1006\nname=1006.zip\nreason=archive-differs\n"
                             "identity=etag %s\n" % etag).encode(), delta_kept=True)
        whole = [r for r in host.requests() if r["path"] == "/win/1006.zip" and not r["range"]]
        self.assertEqual(len(whole), 1)
        self.assertLess(whole[0]["sent"], (win / "1006.zip").stat().st_size,
                        "refused by its length, before its body was read")
        self.assertNotIn("/win/1006.zip.sig", self.paths(host))

        host.clear_log()
        run, log = self.run_signed()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log[1:], ["patch_worker: skipped refused name=1006.zip "
                                   "reason=archive-differs"])
        self.assertEqual(tree(self.dist), old)
        self.assertEqual(names(self.data), ["dist", "dist_delta", RECORD])

        # The cache now has the fresh pair: another ETag, tried again and installed.
        for name, data in fresh_archive.items():
            (win / name).write_bytes(data)
        run, log = self.run_signed()
        self.assertEqual(run.result, "updated")
        self.assert_installed(fresh)

    def test_a_stale_archive_of_the_same_length(self):
        # The stale copy has the fresh archive's length: its SHA-256 tells them apart. The host
        # ignores ranges, so the update falls back to the whole archive in the same start.
        server = PatchServer(self.served).start()
        self.addCleanup(server.stop)
        old, new, _ = self.prepare(server.url("/win/patches.txt"),
                                   {"assets/pack2.bin": noise(22, 500 * KIB)}, key=delta_test.KEY)
        fresh = (self.served / "win" / "1006.zip").read_bytes()
        stale = bytearray(fresh)
        stale[len(stale) // 2] ^= 0x55
        server.routes["/win/1006.zip"] = Route(body=bytes(stale), headers={"ETag": '"stale"'})
        run, log = self.run_signed()
        self.assertEqual(run.result, "noop")
        self.assertEqual(log, ["patch_worker: full name=1006.zip reason=range-refused",
                               "patch_worker: archive differs from its file list name=1006.zip"])
        self.assert_refused(b'version=1006\nname=1006.zip\nreason=archive-differs\n'
                            b'identity=etag "stale"\n', delta_kept=True)
        self.assertEqual(server.asked("/win/1006.zip.sig"), [], "refused before its signature")

        # The cache expired: the fresh archive, with another ETag, is installed.
        server.routes["/win/1006.zip"] = Route(body=fresh, headers={"ETag": '"fresh"'},
                                               ranges="honour")
        run, log = self.run_signed()
        self.assertEqual(run.result, "updated")
        self.assert_installed(new)


class LeftOutNames(Refused):
    def test_both_ways_install_the_same_client_without_them(self):
        # Names Windows would open as a device or shorten: the list leaves them out as the
        # extraction does, so the differential update needs no whole archive for them.
        host = self.nginx()
        old, new, _ = self.prepare(host.url("/win/patches.txt"),
                                   {"assets/pack1.bin": noise(41, 200 * KIB)})
        entries = dict(new, **{"aux.js": b"device", "img/a.png.": b"dot", "sub/con .txt": b"con",
                               "dir /b.js": b"space", "com1.txt": b"com"})
        archive = publish_patch.archive_bytes(entries)
        win = self.served / "win"
        (win / "1006.zip").write_bytes(archive)
        (win / "1006.zip.files").write_bytes(publish_patch.file_list(archive, 1006, entries))
        host.clear_log()
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertEqual(len(log), 1)
        self.assertTrue(log[0].startswith("patch_worker: delta name=1006.zip fetched=2/%d "
                                          % len(new)), log)
        self.assert_installed(new)
        self.assertEqual({r["status"] for r in host.requests() if r["path"] == "/win/1006.zip"},
                         {206}, "ranges only")

        shutil.rmtree(self.data)
        delta_test.install(self.dist, old)
        (win / "1006.zip.files").unlink()
        run, log = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertEqual(log, ["patch_worker: full name=1006.zip reason=no-list"])
        self.assert_installed(new)


def main():
    delta_test.TOOL = Path(sys.argv[1])
    delta_test.SIGNED_TOOL = Path(sys.argv[2])
    delta_test.KEY = Path(sys.argv[3])
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
