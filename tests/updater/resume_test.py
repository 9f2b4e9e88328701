"""A patch archive whose first download attempt is cut after half its body, then a second
attempt against servers that honour the range, ignore it, changed the file meanwhile, answer at a
wrong offset, mix two versions, named the file by a weak ETag, or answer the range under another
ETag: run_auto_patch in update_tool.exe under Wine against the real HTTPS patch server, with the
requests and body bytes the server saw and what is left on disk.

Usage: resume_test.py <update_tool.exe>"""
import sys
import unittest

from update_fixture import (EM_DASH, PatchServer, Route, check_download_records, client_files,
                            fresh_root, install, manifest, names, run_tool, tree, zip_bytes,
                            assert_on_trial)

TOOL = None
FAILED = ("Updating Client %s Patch 1005" % EM_DASH, "Update failed %s starting v1003" % EM_DASH,
          "Could not download update. Launching existing version.", 0, True)
ARCHIVE = "/win/1005.zip"
TAG = {"ETag": '"1005-a"'}


def received_mb(record):
    return float(record[2].split(" / ")[0].split()[0])


class Resume(unittest.TestCase):
    def setUp(self):
        self.root = fresh_root(self.id().split(".")[-1])
        self.data = self.root / "data"
        self.dist = self.data / "dist"
        served = self.root / "served"
        (served / "win").mkdir(parents=True)
        self.server = PatchServer(served).start()
        self.addCleanup(self.server.stop)
        (served / "win" / "patches.txt").write_bytes(b"1005.zip\n")
        patch_url = self.server.url("/win/patches.txt")
        self.new_files = client_files(1005, server_json=manifest(patch_url, realm="South"),
                                      extra_files=6, big_asset=1500000)
        self.archive = zip_bytes(self.new_files)
        self.half = len(self.archive) // 2
        self.old_files = client_files(1003, server_json=manifest(patch_url))
        install(self.dist, self.old_files)

    def cut_then(self, second, first_headers=TAG):
        self.server.routes[ARCHIVE] = Route(body=self.archive, headers=first_headers,
                                            close_after=self.half)
        self.server.then[ARCHIVE] = second

    def downloads(self, run):
        records = [r for r in run.records if r[1].startswith("Downloading 1005.zip (")]
        check_download_records(self, records, 1005, "1005.zip")
        return records

    def assert_unchanged(self):
        self.assertEqual(tree(self.dist), self.old_files)
        self.assertEqual(names(self.data), ["dist"])

    def test_resumed_after_half(self):
        for validator in (TAG, {"Last-Modified": "Mon, 07 Dec 2026 10:00:00 GMT"}):
            with self.subTest(validator=validator):
                self.server.requests.clear()
                install(self.dist, self.old_files)
                self.cut_then(Route(body=self.archive, headers=validator, ranges="honour"),
                              first_headers=validator)
                run = run_tool(TOOL, self.data)
                self.assertEqual(run.result, "updated")
                first, second = self.server.asked(ARCHIVE)
                self.assertNotIn("Range", first["headers"])
                written = int(second["headers"]["Range"][len("bytes="):-1])
                self.assertEqual(second["headers"]["Range"], "bytes=%d-" % written)
                self.assertGreater(written, 0)
                self.assertLessEqual(written, self.half)
                self.assertEqual(second["headers"]["If-Range"], list(validator.values())[0])
                self.assertEqual(second["status"], 206)
                sent = self.server.sent(ARCHIVE)
                self.assertGreaterEqual(sent, len(self.archive))
                self.assertLessEqual(sent, len(self.archive) * 1.05)
                # Progress carries on from the bytes on disk instead of falling back to zero.
                shown = [received_mb(r) for r in self.downloads(run)]
                self.assertEqual(shown, sorted(shown))
                self.assertEqual(self.downloads(run)[-1][1], "Downloading 1005.zip (100%)")
                self.assertEqual(tree(self.dist), self.new_files)
                assert_on_trial(self, self.data, self.old_files, 1005, 1003)

    def test_range_ignored_starts_over(self):
        self.cut_then(Route(body=self.archive, headers=TAG))
        run = run_tool(TOOL, self.data)
        self.assertEqual(run.result, "updated")
        first, second = self.server.asked(ARCHIVE)
        self.assertIn("Range", second["headers"])
        self.assertEqual(second["status"], 200)
        self.assertEqual(second["sent"], len(self.archive))
        self.assertEqual(tree(self.dist), self.new_files)
        assert_on_trial(self, self.data, self.old_files, 1005, 1003)

    def test_changed_file_is_fetched_whole(self):
        changed = dict(self.new_files, **{"index.html": b"<html><head></head>v1005 b</html>"})
        changed_archive = zip_bytes(changed)
        self.cut_then(Route(body=changed_archive, headers={"ETag": '"1005-b"'}, ranges="honour"))
        run = run_tool(TOOL, self.data)
        self.assertEqual(run.result, "updated")
        first, second = self.server.asked(ARCHIVE)
        self.assertEqual(second["headers"]["If-Range"], '"1005-a"')
        self.assertEqual(second["status"], 200)
        self.assertEqual(tree(self.dist), changed)
        assert_on_trial(self, self.data, self.old_files, 1005, 1003)

    def test_wrong_offset_fails_the_attempt(self):
        self.cut_then(Route(body=self.archive, headers=TAG, ranges="wrong_offset"))
        run = run_tool(TOOL, self.data)
        self.assertEqual(run.result, "noop")
        self.assertEqual(run.records[-1], FAILED)
        self.assertEqual(self.server.asked(ARCHIVE)[1]["status"], 206)
        self.assert_unchanged()

    def test_no_validator_starts_over(self):
        self.cut_then(Route(body=self.archive, ranges="honour"), first_headers={})
        run = run_tool(TOOL, self.data)
        self.assertEqual(run.result, "updated")
        first, second = self.server.asked(ARCHIVE)
        self.assertNotIn("Range", second["headers"])
        self.assertEqual(second["sent"], len(self.archive))
        self.assertEqual(tree(self.dist), self.new_files)

    def test_weak_etag_starts_over(self):
        # The date beside a weak ETag is not taken as the validator either: the second attempt
        # asks for the whole file, although this server would have answered a date's range.
        validator = {"ETag": 'W/"1005-a"', "Last-Modified": "Mon, 07 Dec 2026 10:00:00 GMT"}
        self.cut_then(Route(body=self.archive, headers=validator, ranges="honour"),
                      first_headers=validator)
        run = run_tool(TOOL, self.data)
        self.assertEqual(run.result, "updated")
        first, second = self.server.asked(ARCHIVE)
        self.assertNotIn("Range", second["headers"])
        self.assertNotIn("If-Range", second["headers"])
        self.assertEqual(second["status"], 200)
        self.assertEqual(second["sent"], len(self.archive))
        self.assertEqual(tree(self.dist), self.new_files)
        assert_on_trial(self, self.data, self.old_files, 1005, 1003)

    def test_range_under_another_etag_is_refused(self):
        # The server answers the range whatever If-Range says, and names another version: the
        # bytes happen to be the same, but nothing ties them to the first half on disk.
        self.cut_then(Route(body=self.archive, headers={"ETag": '"1005-b"'},
                            ranges="unconditional"))
        run = run_tool(TOOL, self.data)
        self.assertEqual(run.result, "noop")
        self.assertEqual(run.records[-1], FAILED)
        second = self.server.asked(ARCHIVE)[1]
        self.assertEqual(second["headers"]["If-Range"], '"1005-a"')
        self.assertEqual(second["status"], 206)
        self.assert_unchanged()

    def test_mixed_versions_are_caught(self):
        # Same ETag, same length, one byte of the stored asset changed in the second half: the
        # appended file is the server's mixture, and the entry's CRC-32 rejects it.
        mixed = bytearray(self.archive)
        at = mixed.index(b"assets/big.bin") + len(b"assets/big.bin")
        at = max(at + 100, self.half + 1000)
        mixed[at] ^= 0xFF
        self.cut_then(Route(body=bytes(mixed), headers=TAG, ranges="honour"))
        run = run_tool(TOOL, self.data)
        self.assertEqual(run.result, "noop")
        self.assertEqual(self.server.asked(ARCHIVE)[1]["status"], 206)
        self.assertNotIn(FAILED, run.records)
        self.assert_unchanged()


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
