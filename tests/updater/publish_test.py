"""tools/publish_patch.py: its archive and file list read back by the updater's own pure code
(file_list_check, built natively), the same folder giving the same bytes twice, the version.txt
rule, the signatures and the patch list; every client the launcher's own rules (publish_check,
built natively from the same sources) refuse, one of each kind (the table of refused_clients.py,
which the end-to-end test runs through the launcher), links, and a version published once.

Usage: publish_test.py <file_list_check> <publish_check>"""
import os
import random
import re
import shutil
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

import refused_clients

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import sign_patch  # noqa: E402

SOURCE = Path(os.environ.get("VARNHOLT_SOURCE_DIR", Path(__file__).resolve().parents[2]))
PUBLISH = SOURCE / "tools" / "publish_patch.py"
SIGN = SOURCE / "tools" / "sign_patch.py"
CHECK = None


NOTHING = ("nothing was published: a launcher would refuse this client or install it "
           "differently")


def publish(client, version, out, key=None, options=()):
    args = [sys.executable, str(PUBLISH), str(client), "--version", str(version), "--out", str(out)]
    if key:
        args += ["--key", str(key)]
    return subprocess.run(args + list(options), capture_output=True, text=True)


def snapshot(folder):
    """path -> bytes of everything below the folder (empty when it does not exist)."""
    if not folder.exists():
        return {}
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file()}


class Publish(unittest.TestCase):
    def setUp(self):
        self.work = Path(os.environ.get("VARNHOLT_ARTIFACTS", "/tmp/publish_test")) / self.id()
        shutil.rmtree(self.work, ignore_errors=True)
        self.client = self.work / "client"
        (self.client / "img" / "deep").mkdir(parents=True)
        rng = random.Random(5)
        (self.client / "index.html").write_bytes(b"<html>client</html>")
        (self.client / "main-1.js").write_bytes(b"let a = 1;\n" * 5000)
        (self.client / "app_bg.wasm").write_bytes(b"\0asm\1\0\0\0")
        (self.client / "img" / "deep" / "noise.bin").write_bytes(rng.randbytes(300000))
        (self.client / "img" / "empty.txt").write_bytes(b"")
        (self.client / "B.txt").write_bytes(b"upper case sorts first")
        (self.client / "name with space.txt").write_bytes("\u00e9t\u00e9".encode())

    def check(self, out, version):
        done = subprocess.run([str(CHECK), str(out / ("%d.zip" % version)),
                               str(out / ("%d.zip.files" % version))],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        return done.stdout.strip()

    def test_read_back_and_deterministic(self):
        first, second = self.work / "one", self.work / "two"
        self.assertEqual(publish(self.client, 1005, first).returncode, 0)
        os.utime(self.client / "main-1.js", (1, 1))  # time stamps do not reach the archive
        self.assertEqual(publish(self.client, 1005, second).returncode, 0)
        self.assertEqual(self.check(first, 1005), "entries 8 archive %d"
                         % (first / "1005.zip").stat().st_size)
        for name in ("1005.zip", "1005.zip.files", "patches.txt"):
            self.assertEqual((first / name).read_bytes(), (second / name).read_bytes(), name)
        names = [line.split(" ", 5)[5] for line in
                 (first / "1005.zip.files").read_text().splitlines()[3:]]
        self.assertEqual(names, sorted(names, key=lambda n: n.encode()))
        self.assertIn("version.txt", names)
        self.assertIn("img/deep/noise.bin", names)
        self.assertFalse((first / "1005.zip.sig").exists())
        self.assertEqual(sorted(p.name for p in first.iterdir()),
                         ["1005.zip", "1005.zip.files", "patches.txt"])

    def test_version_file(self):
        out = self.work / "out"
        (self.client / "version.txt").write_text("1006\n")
        refused = publish(self.client, 1005, out)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("version.txt: names version 1006, not 1005", refused.stderr)
        self.assertFalse(out.exists() and any(out.iterdir()), "nothing written when refused")
        self.assertEqual(publish(self.client, 1006, out).returncode, 0)
        self.check(out, 1006)

    def test_limits_of_the_file_list(self):
        # A name of 1,024 bytes is published and read back; one byte more, or one file past
        # 65,535 with version.txt, is refused with a word and nothing written.
        longest = "/".join(c * 200 for c in "nmlk") + "/" + "j" * 217 + ".js"
        self.assertEqual(len(longest), 1024)
        (self.client / longest).parent.mkdir(parents=True)
        (self.client / longest).write_bytes(b"long")
        out = self.work / "out"
        self.assertEqual(publish(self.client, 1005, out).returncode, 0)
        self.assertEqual(self.check(out, 1005), "entries 9 archive %d"
                         % (out / "1005.zip").stat().st_size)
        cases = []
        too_long = self.work / "too-long"
        shutil.copytree(self.client, too_long)
        (too_long / longest).rename(too_long / (longest[:-3] + "x.js"))
        cases.append(("name", too_long, "a name of 1025 bytes; the file list takes names of at most 1024"))
        too_many = self.work / "too-many"
        (too_many / "chunks").mkdir(parents=True)
        (too_many / "index.html").write_bytes(b"<html></html>")
        for i in range(65534):
            (too_many / "chunks" / ("%d.js" % i)).write_bytes(b"")
        cases.append(("entries", too_many, "more than 65535 entries"))
        for what, client, said in cases:
            with self.subTest(what):
                refused_out = self.work / ("out-" + what)
                refused = publish(client, 1006, refused_out)
                self.assertNotEqual(refused.returncode, 0)
                self.assertIn(said, refused.stderr)
                self.assertFalse(refused_out.exists(), "nothing written when refused")

    def test_patch_list_and_signatures(self):
        out = self.work / "out"
        key = self.work / "key.pem"
        subprocess.run([sys.executable, str(SIGN), "keygen", str(key)], check=True,
                       capture_output=True)
        out.mkdir()
        (out / "patches.txt").write_text("# live\n1004.zip\n")
        self.assertEqual(publish(self.client, 1005, out, key).returncode, 0)
        (self.client / "main-1.js").write_bytes(b"let a = 2;\n" * 5000)
        self.assertEqual(publish(self.client, 1006, out, key).returncode, 0)
        self.assertEqual(publish(self.client, 1006, out, key).returncode, 0)
        self.assertEqual((out / "patches.txt").read_text(), "# live\n1004.zip\n1005.zip\n1006.zip\n")
        self.check(out, 1006)
        for name in ("1006.zip", "1006.zip.files"):
            sig = (out / (name + ".sig")).read_text()
            self.assertRegex(sig, r"^[A-Za-z0-9+/]{86}==\n$")
            raw = __import__("base64").b64decode(sig)
            der = self.work / "sig.der"
            der.write_bytes(sign_patch.der_signature(raw))
            pub = self.work / "pub.pem"
            subprocess.run(["openssl", "pkey", "-in", str(key), "-pubout", "-out", str(pub)],
                           check=True)
            verified = subprocess.run(["openssl", "dgst", "-sha256", "-verify", str(pub),
                                       "-signature", str(der), str(out / name)],
                                      capture_output=True, text=True)
            self.assertEqual(verified.stdout.strip(), "Verified OK", name)


class Refused(unittest.TestCase):
    """What the publisher refuses: it prints one line per file and rule, then NOTHING, and leaves
    the output folder as it was."""

    def setUp(self):
        self.work = Path(os.environ.get("VARNHOLT_ARTIFACTS", "/tmp/publish_test")) / self.id()
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)

    def folder(self, name, version=1005):
        folder = self.work / name
        refused_clients.lay_out(folder, refused_clients.base_client(version))
        return folder

    def output(self, name):
        out = self.work / name
        out.mkdir()
        (out / "patches.txt").write_text("1004.zip\n")
        return out

    def assert_refused(self, done, out, before, lines):
        self.assertEqual(done.returncode, 1, done.stderr)
        said = done.stderr.splitlines()
        self.assertEqual(said[-1], NOTHING)
        self.assertEqual(len(said) - 1, len(lines), said)
        for got, wanted in zip(said, lines):
            if isinstance(wanted, str):
                self.assertEqual(got, wanted)
            else:
                self.assertRegex(got, wanted)
        self.assertEqual(snapshot(out), before, "the output folder is left as it was")

    def test_clients_a_launcher_refuses_or_installs_differently(self):
        plain = self.folder("plain")
        self.assertEqual(publish(plain, 1005, self.output("plain-out")).returncode, 0)
        for index, case in enumerate(refused_clients.CASES):
            with self.subTest(case["kind"]):
                folder = self.folder("case%02d" % index)
                case["make"](folder, 1005)
                out = self.output("case%02d-out" % index)
                before = snapshot(out)
                self.assert_refused(publish(folder, 1005, out), out, before,
                                    refused_clients.expected_lines(case, 1005))

    def test_every_refusal_is_named(self):
        folder = self.folder("several")
        refused_clients.lay_out(folder, {"aux.js": b"x", "img/nul": b"y", "b.txt": b"z"})
        out = self.output("several-out")
        self.assert_refused(publish(folder, 1005, out), out, snapshot(out), [
            "aux.js: " + refused_clients.NAME_RULE,
            "img/nul: " + refused_clients.NAME_RULE,
            "b.txt: one file on Windows with B.txt " + refused_clients.CLASH])

    def test_links(self):
        """Links are refused with their path; --follow-links takes those that resolve inside the
        folder as what they point to, and still refuses the others."""
        outside = self.work / "outside.txt"
        outside.write_text("outside")
        follow = ["--follow-links"]
        cases = [
            ("file link", "sub/link.html", "../index.html", (),
             "sub/link.html: a link (to ../index.html); copy what it points to into the folder, "
             "or give --follow-links"),
            ("folder link", "pics", "img", (),
             "pics: a link (to img); copy what it points to into the folder, or give "
             "--follow-links"),
            ("outside", "out.txt", str(outside), follow,
             "out.txt: a link to %s, outside the client folder" % outside),
            ("nothing", "gone.txt", "missing.txt", follow, "gone.txt: a link to nothing"),
            ("loop", "img/up", "..", follow, "img/up: a link to a folder that holds it"),
        ]
        for index, (kind, name, target, options, line) in enumerate(cases):
            with self.subTest(kind):
                folder = self.folder("link%d" % index)
                (folder / name).parent.mkdir(parents=True, exist_ok=True)
                os.symlink(target, folder / name)
                out = self.output("link%d-out" % index)
                self.assert_refused(publish(folder, 1005, out, options=options), out,
                                    snapshot(out), [line])
        with self.subTest("pipe"):
            folder = self.folder("pipe")
            os.mkfifo(folder / "pipe")
            out = self.output("pipe-out")
            self.assert_refused(publish(folder, 1005, out), out, snapshot(out),
                                ["pipe: neither a file nor a folder"])
        with self.subTest("followed inside"):
            folder = self.folder("followed")
            (folder / "sub").mkdir()
            os.symlink("../index.html", folder / "sub" / "link.html")
            os.symlink("img", folder / "pics")
            out = self.output("followed-out")
            done = publish(folder, 1005, out, options=follow)
            self.assertEqual(done.returncode, 0, done.stderr)
            with zipfile.ZipFile(out / "1005.zip") as archive:
                self.assertEqual(archive.read("sub/link.html"), (folder / "index.html").read_bytes())
                self.assertEqual(archive.read("pics/empty.txt"), b"")
                self.assertIn("img/empty.txt", archive.namelist())
            subprocess.run([str(CHECK), str(out / "1005.zip"), str(out / "1005.zip.files")],
                           check=True, capture_output=True)

    def test_a_version_is_published_once(self):
        folder = self.folder("client")
        out = self.output("out")
        self.assertEqual(publish(folder, 1005, out).returncode, 0)
        again = publish(folder, 1005, out)
        self.assertEqual((again.returncode, again.stdout), (0, ""), "the same bytes again")
        first = snapshot(out)
        (folder / "main-1.js").write_bytes(b"let a = 2;\n")
        refused = publish(folder, 1005, out)
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(refused.stderr.strip(),
                         "%s is already published with other bytes: players who installed it "
                         "keep it, and caches serve either copy. Publish the change as a new "
                         "version, or give --replace and purge the caches" % (out / "1005.zip"))
        self.assertEqual(snapshot(out), first)
        replaced = publish(folder, 1005, out, options=["--replace"])
        self.assertEqual(replaced.returncode, 0, replaced.stderr)
        self.assertEqual(replaced.stdout,
                         "%s replaced: purge these four files together from every cache and CDN "
                         "in front of the host: 1005.zip, 1005.zip.sig, 1005.zip.files, "
                         "1005.zip.files.sig\n" % (out / "1005.zip"))
        self.assertNotEqual((out / "1005.zip").read_bytes(), first["1005.zip"])
        self.assertEqual((out / "patches.txt").read_text(), "1004.zip\n1005.zip\n")
        subprocess.run([str(CHECK), str(out / "1005.zip"), str(out / "1005.zip.files")],
                       check=True, capture_output=True)


def main():
    global CHECK
    CHECK = Path(sys.argv[1])
    os.environ["VARNHOLT_PUBLISH_CHECK"] = sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
