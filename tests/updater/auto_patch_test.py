"""run_auto_patch in update_tool.exe under Wine against a real HTTPS patch server on localhost
(the harness CA): the progress records with their exact texts, the result, the returned
configuration, the requests the server saw and what is left on disk.

Usage: auto_patch_test.py <update_tool.exe>"""
import sys
import unittest
from pathlib import Path

from update_fixture import (EM_DASH, PatchServer, Route, check_download_records, client_files,
                            fresh_root, install, manifest, names, run_tool, tree, zip_bytes,
                            assert_on_trial)

TOOL = None
# Lower bounds of the two pauses, with a little room for the clocks' granularity.
PAUSE_BEFORE_RETRY = 0.48
FAILURE_NOTICE_MS = 1080
TITLE = "Updating Client %s Patch 1005" % EM_DASH
CHECKING = ("VARNHOLT 6173", "Checking for updates...", "Current version: v1003", 0, True)
ANNOUNCE = (TITLE, "Downloading 1005.zip...", "v1003  ->  v1005", 0, True)
APPLYING = (TITLE, "Applying update...", "Replacing old client files", 99, False)
FAILED = (TITLE, "Update failed %s starting v1003" % EM_DASH,
          "Could not download update. Launching existing version.", 0, True)


class AutoPatch(unittest.TestCase):
    def setUp(self):
        self.root = fresh_root(self.id().split(".")[-1])
        self.data = self.root / "data"
        self.files = self.root / "served"
        self.files.mkdir()
        self.dist = self.data / "dist"

    def serve(self, routes=None, then=None, listing="1004.zip\n1005.zip\n",
              list_path="/win/patches.txt", new_client=None, installed_version=1003,
              patch_url=None):
        self.server = PatchServer(self.files, routes=routes, then=then).start()
        self.addCleanup(self.server.stop)
        (self.files / "win").mkdir(exist_ok=True)
        (self.files / "win" / "patches.txt").write_bytes(listing.encode())
        self.new_files = new_client if new_client is not None else client_files(
            1005, server_json=manifest(self.server.url("/win/patches.txt"), realm="South"),
            extra_files=14)
        (self.files / "win" / "1005.zip").write_bytes(zip_bytes(self.new_files))
        self.patch_url = patch_url or self.server.url(list_path)
        self.old_files = client_files(installed_version, server_json=manifest(self.patch_url),
                                      with_version=installed_version is not None)
        install(self.dist, self.old_files)

    def run_update(self, **kwargs):
        return run_tool(TOOL, self.data, **kwargs)

    def assert_unchanged(self):
        self.assertEqual(tree(self.dist), self.old_files)
        self.assertEqual(names(self.data), ["dist"])

    def extract_records(self, records, count):
        expected = []
        for done in range(1, count + 1):
            if done % 4 == 0 or done == count:
                expected.append((TITLE, "Installing update...",
                                 "Extracted %d / %d files" % (done, count),
                                 85 + min(done * 13 // count, 13), False))
        return expected

    def test_update_applied(self):
        self.serve()
        run = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertEqual(run.records[:2], [CHECKING, ANNOUNCE])
        self.assertEqual(run.records[-1], APPLYING)
        downloads = [r for r in run.records if r[1].startswith("Downloading 1005.zip (")]
        self.assertGreaterEqual(len(downloads), 1)
        check_download_records(self, downloads, 1005, "1005.zip")
        self.assertEqual(downloads[-1][1], "Downloading 1005.zip (100%)")
        self.assertEqual(downloads[-1][3], 85)
        extracts = [r for r in run.records if r[1] == "Installing update..."]
        self.assertEqual(extracts, self.extract_records(run.records, len(self.new_files)))
        self.assertEqual(len(run.records), 3 + len(downloads) + len(extracts))
        expected = dict(self.new_files)
        self.assertEqual(tree(self.dist), expected)
        assert_on_trial(self, self.data, self.old_files, 1005, 1003)
        self.assertEqual(run.config, ("game.test", "South", self.server.url("/win/patches.txt")))
        listed = self.server.asked("/win/patches.txt")
        self.assertEqual(len(listed), 1)
        self.assertRegex(listed[0]["query"], r"^_t=\d+$")
        self.assertEqual(len(self.server.asked("/win/1005.zip")), 1)

    def test_query_joined_with_ampersand_and_root_relative_line(self):
        self.serve(listing="/win/1005.zip?sig=1\n", list_path="/win/patches.txt?channel=live")
        run = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertRegex(self.server.asked("/win/patches.txt")[0]["query"], r"^channel=live&_t=\d+$")
        self.assertEqual(self.server.asked("/win/1005.zip")[0]["query"], "sig=1.zip")

    def test_nothing_newer(self):
        for listing in ("1003.zip\n1002.zip\n", "# none\n", "readme.zip\n"):
            with self.subTest(listing=listing):
                self.serve(listing=listing)
                run = self.run_update()
                self.assertEqual(run.result, "noop")
                self.assertEqual(run.records, [CHECKING])
                self.assertEqual(self.server.asked("/win/1005.zip"), [])
                self.assert_unchanged()
                self.assertEqual(run.config, ("game.test", "North", self.patch_url))
                self.server.stop()

    def test_unversioned_client_counts_as_1000(self):
        self.serve(listing="1000.zip\n999.zip\n", installed_version=None)
        run = self.run_update()
        self.assertEqual(run.result, "noop")
        self.assertEqual(run.records, [("VARNHOLT 6173", "Checking for updates...",
                                        "Current version: v1000", 0, True)])
        self.assertEqual(tree(self.dist), self.old_files)

    def test_list_unavailable(self):
        cases = {
            "404": {"/win/patches.txt": Route(status=404, body=b"1005.zip\n")},
            "too large": {"/win/patches.txt": Route(body=b"1005.zip\n" + b"#" * (4 << 20))},
            # The body stops short of its announced length and the connection stays open.
            "timed out": {"/win/patches.txt": Route(body=b"1005.zip\n", declared_length=4000)},
        }
        for what, routes in cases.items():
            with self.subTest(what):
                self.serve(routes=routes)
                run = self.run_update()
                self.assertEqual(run.result, "noop")
                self.assertEqual(run.records, [CHECKING])
                self.assertEqual(self.server.asked("/win/1005.zip"), [])
                self.assert_unchanged()
                self.server.stop()

    def test_no_patch_url_posts_nothing(self):
        self.serve()
        (self.dist / "server.json").write_text('{"server_host": "h.test"}')
        self.old_files["server.json"] = b'{"server_host": "h.test"}'
        run = self.run_update()
        self.assertEqual(run.result, "noop")
        self.assertEqual(run.records, [])
        self.assertEqual(self.server.requests, [])
        self.assertEqual(run.config, ("h.test", "Varnholt", ""))
        self.assert_unchanged()

    def test_second_attempt_succeeds(self):
        self.serve(routes={"/win/1005.zip": Route(status=503, body=b"busy")})
        self.server.then["/win/1005.zip"] = Route(body=(self.files / "win" / "1005.zip").read_bytes())
        run = self.run_update()
        self.assertEqual(run.result, "updated")
        first, second = self.server.asked("/win/1005.zip")
        self.assertGreaterEqual(second["at"] - first["at"], PAUSE_BEFORE_RETRY)
        self.assertNotIn(FAILED, run.records)
        self.assertEqual(tree(self.dist), self.new_files)
        assert_on_trial(self, self.data, self.old_files, 1005, 1003)

    def test_both_attempts_fail(self):
        cases = {
            "server error": Route(status=500, body=b"no"),
            "connection dropped": Route(body=b"PK" + b"x" * 100000, close_after=5000),
        }
        for what, route in cases.items():
            with self.subTest(what):
                self.serve(routes={"/win/1005.zip": route})
                run = self.run_update()
                self.assertEqual(run.result, "noop")
                self.assertEqual(run.records[:2], [CHECKING, ANNOUNCE])
                self.assertEqual(run.records[-1], FAILED)
                first, second = self.server.asked("/win/1005.zip")
                self.assertGreaterEqual(second["at"] - first["at"], PAUSE_BEFORE_RETRY)
                # The failure stays on the splash for its 1.1 s before the call returns.
                self.assertGreaterEqual(run.tail_ms, FAILURE_NOTICE_MS)
                self.assert_unchanged()
                self.server.stop()

    def test_plain_http_fails_like_an_unreachable_server(self):
        def point_list_at(url):
            text = manifest(url).encode()
            (self.dist / "server.json").write_bytes(text)
            self.old_files["server.json"] = text

        # A patch list named with http://: the check is announced, nothing is fetched.
        self.serve()
        point_list_at(self.patch_url.replace("https://", "http://", 1))
        run = self.run_update()
        self.assertEqual((run.result, run.records), ("noop", [CHECKING]))
        self.assertEqual(self.server.requests, [])
        self.assert_unchanged()
        self.server.stop()

        # An archive named with http://: both attempts fail without a request.
        self.serve()
        archive_url = self.server.url("/win/1005.zip").replace("https://", "http://", 1)
        (self.files / "win" / "patches.txt").write_text(archive_url + "\n")
        run = self.run_update()
        self.assertEqual((run.result, run.records), ("noop", [CHECKING, ANNOUNCE, FAILED]))
        self.assertEqual(self.server.asked("/win/1005.zip"), [])
        self.assertGreaterEqual(run.tail_ms, FAILURE_NOTICE_MS)
        self.assert_unchanged()

    def test_cancel_during_the_second_attempt(self):
        # The first attempt is refused; the second is cancelled at its first progress record.
        self.serve(routes={"/win/1005.zip": Route(status=503, body=b"busy")})
        big = client_files(1005, server_json=manifest(self.patch_url), big_asset=600000)
        self.server.then["/win/1005.zip"] = Route(body=zip_bytes(big), rate=300000)
        run = self.run_update(cancel_on="Downloading 1005.zip (")
        self.assertEqual(run.result, "noop")
        self.assertEqual(run.records[:2], [CHECKING, ANNOUNCE])
        self.assertEqual(len(run.records), 3)
        self.assertTrue(run.records[2][1].startswith("Downloading 1005.zip ("), run.records[2])
        self.assertEqual(len(self.server.asked("/win/1005.zip")), 2)
        # The failure notice is dropped by the sink, but its pause is kept; no download is left.
        self.assertGreaterEqual(run.tail_ms, FAILURE_NOTICE_MS)
        self.assert_unchanged()

    def test_bad_archives(self):
        good = zip_bytes(client_files(1005, server_json="{}"))
        damaged = bytearray(zip_bytes(client_files(1005, server_json="{}", big_asset=3000)))
        big_at = damaged.index(b"assets/big.bin") + len(b"assets/big.bin") + 100
        damaged[big_at] ^= 0xFF
        cases = {
            "not PK": b"XX" + good[2:],
            "too short": b"PK",
            "no index.html": zip_bytes(client_files(1005, server_json="{}", with_index=False)),
            "damaged entry": bytes(damaged),
            "truncated": good[:len(good) // 2],
        }
        for what, body in cases.items():
            with self.subTest(what):
                self.serve(routes={"/win/1005.zip": Route(body=body)})
                run = self.run_update()
                self.assertEqual(run.result, "noop")
                self.assertEqual(run.records[:2], [CHECKING, ANNOUNCE])
                self.assertNotIn(APPLYING, run.records)
                self.assertNotIn(FAILED, run.records)
                self.assertEqual(len(self.server.asked("/win/1005.zip")), 1)
                self.assert_unchanged()
                self.server.stop()

    def test_archive_under_dist_and_without_server_json(self):
        new_files = client_files(1005, extra_files=3)
        self.serve(new_client=new_files)
        (self.files / "win" / "1005.zip").write_bytes(zip_bytes(new_files, prefix="dist/"))
        run = self.run_update()
        self.assertEqual(run.result, "updated")
        expected = dict(new_files)
        expected["server.json"] = self.old_files["server.json"]
        self.assertEqual(tree(self.dist), expected)
        self.assertEqual(run.config, ("game.test", "North", self.patch_url))
        assert_on_trial(self, self.data, self.old_files, 1005, 1003)

    def test_staged_version_and_patch_url_written(self):
        new_files = client_files(1005, with_version=False, server_json='{"realm": "East"}')
        self.serve(new_client=new_files)
        run = self.run_update()
        self.assertEqual(run.result, "updated")
        self.assertEqual((self.dist / "version.txt").read_bytes(), b"1005\n")
        self.assertEqual((self.dist / "server.json").read_text(),
                         '{"realm": "East",\n  "patch_url": "%s"\n}\n' % self.patch_url)
        self.assertEqual(run.config[1:], ("East", self.patch_url))

    def test_cancel_at_each_stage(self):
        for stage in ("checking", "announce", "download", "extract"):
            with self.subTest(stage):
                self.serve(routes={})
                big = client_files(1005, server_json=manifest(self.patch_url), big_asset=600000,
                                   extra_files=14)
                self.server.routes["/win/1005.zip"] = Route(body=zip_bytes(big), rate=1200000)
                cancel_at = {"checking": 1, "announce": 2, "download": 3}.get(stage, 0)
                cancel_on = "Installing update..." if stage == "extract" else None
                run = self.run_update(cancel_at=cancel_at, cancel_on=cancel_on)
                if cancel_at:
                    self.assertEqual(len(run.records), cancel_at)
                else:
                    self.assertEqual(run.records[-1][1], "Installing update...")
                asked = len(self.server.asked("/win/1005.zip"))
                if stage == "extract":
                    # Past the download nothing looks at the flag: the update is applied.
                    self.assertEqual(run.result, "updated")
                    self.assertEqual(tree(self.dist), big)
                    assert_on_trial(self, self.data, self.old_files, 1005, 1003)
                else:
                    self.assertEqual(run.result, "noop")
                    self.assertEqual(asked, 1 if stage == "download" else 0)
                    self.assertEqual(tree(self.dist), self.old_files)
                    # A download stopped by the flag leaves its partial file for the next run.
                    self.assertEqual(names(self.data), ["dist", "patch_download.zip"]
                                     if stage == "download" else ["dist"])
                self.server.stop()


if __name__ == "__main__":
    TOOL = Path(sys.argv.pop(1))
    unittest.main(verbosity=2)
