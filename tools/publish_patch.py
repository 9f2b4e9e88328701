#!/usr/bin/env python3
"""Publishes a client folder as a patch: the archive, its file list, their signatures and the
patch list, in one folder that can be copied as it is to a web server or bucket (Python standard
library and the `openssl` command).

    publish_patch.py CLIENT_DIR --version N --out OUT_DIR [--key KEY.pem] [--follow-links]
                     [--replace]

writes OUT_DIR/N.zip (a deterministic archive of CLIENT_DIR: entries in the byte order of their
names, fixed time stamps, deflated, with a version.txt holding N: written when CLIENT_DIR has
none, refused when its own names another number), OUT_DIR/N.zip.files (the file list the
launcher fetches only the changed entries with), with a key OUT_DIR/N.zip.sig and
OUT_DIR/N.zip.files.sig (as `sign_patch.py sign` writes them), and adds N.zip as the newest line
of OUT_DIR/patches.txt (made when missing). The same folder always gives the same bytes.

Before anything is written, the archive and its list are judged by the launcher's own rules
(tools/publish_check, built from the launcher's sources): a client that a launcher would refuse or
install differently is refused with one line per file and rule, and so is a link in the folder
(unless --follow-links and it resolves inside the folder). A version whose N.zip is already in
OUT_DIR with other bytes is refused unless --replace, which names the files caches must purge.

The file list, one line each, ended by LF:
    varnholt-files 1
    version N
    archive <size> <sha256>
    file <sha256> <size> <span offset> <span length> <name>
with one "file" line per entry in archive order; the span covers the entry's local header and
data; <sha256> is lower-case hex, of the whole archive or of the entry's content. A client of
more than 65,535 files (version.txt counted) or with a name longer than 1,024 bytes of UTF-8 is
refused: the launcher takes no such list.
"""
import argparse
import fcntl
import hashlib
import io
import os
import stat
import struct
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import sign_patch  # noqa: E402

STAMP = (1980, 1, 1, 0, 0, 0)
LIST_HEADER = "varnholt-files 1\n"


ROOT = Path(__file__).resolve().parents[1]
# The four files of a version, as caches in front of a host must purge them together.
VERSION_FILES = ("%d.zip", "%d.zip.sig", "%d.zip.files", "%d.zip.files.sig")


def rule_command():
    """The launcher's rules as a native command (tools/publish_check.cpp, built from the
    launcher's own pure sources): VARNHOLT_PUBLISH_CHECK when set, else build/tools/publish_check,
    brought up to date from the sources at every run (a no-op when nothing changed) so that it
    always holds the rules of this checkout."""
    given = os.environ.get("VARNHOLT_PUBLISH_CHECK")
    if given:
        return Path(given)
    command = ROOT / "build" / "tools" / "tools" / "publish_check"
    (ROOT / "build").mkdir(exist_ok=True)
    with open(ROOT / "build" / "tools.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        built = subprocess.run([str(ROOT / "scripts" / "build.sh"), "tools", "--target",
                                "publish_check"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True,
                               env=dict(os.environ, VARNHOLT_CMAKE_ARGS=""))
    if built.returncode != 0 or not command.exists():
        sys.exit("could not build the launcher's rule command:\n" + built.stdout)
    return command


def is_link(entry):
    """A symbolic link, or on Windows a junction (a mount point that is no symbolic link)."""
    if entry.is_symlink():
        return True
    attributes = getattr(entry.stat(follow_symlinks=False), "st_file_attributes", 0)
    return bool(attributes & getattr(stat, "FILE_ATTRIBUTE_REPARSE_POINT", 0))


def client_files(folder, follow_links):
    """(name, path) of every file of the client, in name order, and the refusals: every link
    (unless followed to a place inside the folder), anything neither a file nor a folder, and
    names that are not UTF-8. Nothing is left out without a refusal."""
    root = Path(os.path.realpath(folder))
    found, refusals = [], []

    def walk(directory, prefix, seen):
        for entry in sorted(os.scandir(directory), key=lambda e: e.name):
            name = prefix + entry.name
            try:
                name.encode("utf-8")
            except UnicodeEncodeError:
                refusals.append("%s: a name that is not UTF-8" % name.encode("utf-8", "replace")
                                .decode())
                continue
            if is_link(entry):
                target = Path(os.path.realpath(entry.path))
                if not follow_links:
                    refusals.append("%s: a link (to %s); copy what it points to into the folder, "
                                    "or give --follow-links" % (name, os.readlink(entry.path)
                                                                 if entry.is_symlink() else target))
                    continue
                if target != root and root not in target.parents:
                    refusals.append("%s: a link to %s, outside the client folder" % (name, target))
                    continue
                if not target.exists():
                    refusals.append("%s: a link to nothing" % name)
                    continue
            if entry.is_dir():
                real = os.path.realpath(entry.path)
                if real in seen:
                    refusals.append("%s: a link to a folder that holds it" % name)
                    continue
                walk(entry.path, name + "/", seen | {real})
            elif entry.is_file():
                found.append((name, Path(entry.path)))
            else:
                refusals.append("%s: neither a file nor a folder" % name)

    walk(folder, "", {str(root)})
    return found, refusals


def client_entries(folder, version, follow_links):
    """name -> bytes of the client, version.txt added when the folder has none; exits with the
    refusals of the folder's walk."""
    files, refusals = client_files(folder, follow_links)
    if refusals:
        refuse(refusals)
    entries = {name: path.read_bytes() for name, path in files}
    if "version.txt" not in entries:
        entries["version.txt"] = ("%d\n" % version).encode()
    return entries


def refuse(lines):
    for line in lines:
        print(line, file=sys.stderr)
    sys.exit("nothing was published: a launcher would refuse this client or install it "
             "differently")


def judge(command, data, listing, version):
    """Runs the launcher's rules on the archive and list about to be published."""
    with tempfile.TemporaryDirectory() as scratch:
        archive = Path(scratch) / ("%d.zip" % version)
        listed = Path(scratch) / ("%d.zip.files" % version)
        archive.write_bytes(data)
        listed.write_bytes(listing)
        done = subprocess.run([str(command), "client", str(archive), str(listed), str(version)],
                              capture_output=True, text=True, errors="replace")
    if done.returncode == 1:
        refuse(done.stdout.splitlines())
    if done.returncode != 0:
        sys.exit("the launcher's rule command failed: %s%s" % (done.stdout, done.stderr))


def archive_bytes(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name in sorted(entries, key=lambda n: n.encode("utf-8")):
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o644 << 16
            archive.writestr(info, entries[name], compresslevel=6)
    return buffer.getvalue()


def file_list(data, version, entries):
    lines = [LIST_HEADER, "version %d\n" % version,
             "archive %d %s\n" % (len(data), hashlib.sha256(data).hexdigest())]
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        for info in sorted(archive.infolist(), key=lambda i: i.header_offset):
            at = info.header_offset
            name_length, extra_length = struct.unpack_from("<HH", data, at + 26)
            span = 30 + name_length + extra_length + info.compress_size
            content = entries[info.filename]
            lines.append("file %s %d %d %d %s\n" % (hashlib.sha256(content).hexdigest(),
                                                    len(content), at, span, info.filename))
    return "".join(lines).encode("utf-8")


def write(path, data):
    """Replaces the file in one rename, so that a server never hands out half of it."""
    temporary = path.with_name(path.name + ".tmp")
    temporary.write_bytes(data)
    os.replace(temporary, path)


def already_published(out, version, data, replace):
    """Refuses other bytes for a published version unless `replace`; then names what caches
    must purge."""
    published = out / ("%d.zip" % version)
    if not published.exists() or published.read_bytes() == data:
        return
    if not replace:
        sys.exit("%s is already published with other bytes: players who installed it keep it, "
                 "and caches serve either copy. Publish the change as a new version, or give "
                 "--replace and purge the caches" % published)
    print("%s replaced: purge these four files together from every cache and CDN in front of "
          "the host: %s" % (published, ", ".join(name % version for name in VERSION_FILES)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("client_dir", type=Path)
    parser.add_argument("--version", type=int, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--key", type=Path)
    parser.add_argument("--follow-links", action="store_true",
                        help="take links that resolve inside the client folder as what they "
                             "point to")
    parser.add_argument("--replace", action="store_true",
                        help="publish over a version already published with other bytes")
    args = parser.parse_args()
    if args.version <= 0 or args.version > 100000000:
        sys.exit("--version must be a number above 0")
    if not args.client_dir.is_dir():
        sys.exit("%s is not a folder" % args.client_dir)
    command = rule_command()
    entries = client_entries(args.client_dir, args.version, args.follow_links)
    name = "%d.zip" % args.version
    data = archive_bytes(entries)
    listing = file_list(data, args.version, entries)
    judge(command, data, listing, args.version)
    already_published(args.out, args.version, data, args.replace)
    args.out.mkdir(parents=True, exist_ok=True)
    write(args.out / name, data)
    write(args.out / (name + ".files"), listing)
    if args.key:
        write(args.out / (name + ".sig"),
              sign_patch.signature_text(args.key, args.out / name).encode())
        write(args.out / (name + ".files.sig"),
              sign_patch.signature_text(args.key, args.out / (name + ".files")).encode())
    patches = args.out / "patches.txt"
    lines = patches.read_text(encoding="utf-8").splitlines() if patches.exists() else []
    if name not in (line.strip() for line in lines):
        lines.append(name)
    write(patches, ("\n".join(lines) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
