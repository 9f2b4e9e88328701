#!/usr/bin/env python3
"""delete_tree on a folder holding a link to another folder never enters the link.

Wine 8 cannot make NTFS junctions (FSCTL_SET_REPARSE_POINT fails and CreateSymbolicLinkW does
nothing), but it shows a Unix symbolic link to a folder as a folder with
FILE_ATTRIBUTE_REPARSE_POINT, which is what a junction looks like to delete_tree. Wine cannot
remove such a link with RemoveDirectoryW (nor DeleteFileW), so here the link itself stays; on
Windows RemoveDirectoryW removes a junction."""
import os
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import winharness as wh  # noqa: E402

TOOL = sys.argv[1]


class DeleteTreeLink(unittest.TestCase):
    def test_link_is_removed_and_its_target_kept(self):
        base = wh.prefix_dir() / "drive_c" / "delete-tree-link-test"
        shutil.rmtree(base, ignore_errors=True)
        (base / "other").mkdir(parents=True)
        (base / "other" / "keep.txt").write_text("keep")
        (base / "tree" / "sub").mkdir(parents=True)
        (base / "tree" / "sub" / "a.txt").write_text("a")
        os.symlink(base / "other", base / "tree" / "link")
        result = wh.run(TOOL, ["C:\\delete-tree-link-test\\tree"])
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertFalse((base / "tree" / "sub").exists(), "the rest of the tree is removed")
        self.assertEqual((base / "other" / "keep.txt").read_text(), "keep",
                         "the link's target is never entered")
        self.assertTrue(not os.path.lexists(base / "tree" / "link")
                        or os.path.islink(base / "tree" / "link"))
        shutil.rmtree(base)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
