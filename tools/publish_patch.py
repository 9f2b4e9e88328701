#!/usr/bin/env python3
"""Publishes a client folder as a patch: the archive, its file list, their signatures and the
patch list, in one folder that can be copied as it is to a web server or bucket (Python standard
library and the `openssl` command).

    publish_patch.py CLIENT_DIR --version N --out OUT_DIR [--key KEY.pem]

writes OUT_DIR/N.zip (a deterministic archive of CLIENT_DIR: entries in the byte order of their
names, fixed time stamps, deflated, with a version.txt holding N: written when CLIENT_DIR has
none, refused when its own names another number), OUT_DIR/N.zip.files (the file list the
launcher fetches only the changed entries with), with a key OUT_DIR/N.zip.sig and
OUT_DIR/N.zip.files.sig (as `sign_patch.py sign` writes them), and adds N.zip as the newest line
of OUT_DIR/patches.txt (made when missing). The same folder always gives the same bytes.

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
import hashlib
import io
import os
import struct
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import sign_patch  # noqa: E402

STAMP = (1980, 1, 1, 0, 0, 0)
LIST_HEADER = "varnholt-files 1\n"
# The file list's limits, as the launcher reads it.
MAX_ENTRIES = 65535
MAX_NAME_BYTES = 1024


def leading_number(text):
    """The version rule of the launcher: digits from the first digit on, up to a non-digit."""
    value, started = 0, False
    for c in text:
        if "0" <= c <= "9":
            started = True
            if value <= 100000000:
                value = value * 10 + ord(c) - 48
        elif started:
            break
    return value if started else None


def acceptable(name):
    """Names the launcher takes as they stand: relative, "/" separated, nothing to normalise."""
    parts = name.split("/")
    return (name and "\\" not in name and ":" not in name and "\0" not in name and
            "\n" not in name and "\r" not in name and not name.startswith("/") and
            all(p not in ("", ".", "..") for p in parts))


def client_entries(folder, version):
    """name -> bytes of the client, version.txt included."""
    entries = {}
    for path in sorted(folder.rglob("*")):
        if path.is_symlink() or not path.is_file():
            continue
        name = path.relative_to(folder).as_posix()
        if not acceptable(name):
            sys.exit("%s: the launcher cannot install an entry of that name" % name)
        if len(name.encode("utf-8")) > MAX_NAME_BYTES:
            sys.exit("%s: a name of %d bytes; the file list takes names of at most %d bytes"
                     % (name, len(name.encode("utf-8")), MAX_NAME_BYTES))
        entries[name] = path.read_bytes()
    if "version.txt" in entries:
        said = leading_number(entries["version.txt"].decode("utf-8", "replace"))
        if said != version:
            sys.exit("version.txt says %s, not %d" % (said, version))
    else:
        entries["version.txt"] = ("%d\n" % version).encode()
    if len(entries) > MAX_ENTRIES:
        sys.exit("%s: %d files with version.txt; a patch holds at most %d (the file list's limit)"
                 % (folder, len(entries), MAX_ENTRIES))
    lowered = {}
    for name in entries:
        other = lowered.setdefault(name.lower(), name)
        if other != name:
            sys.exit("%s and %s are one file on Windows" % (other, name))
    return entries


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("client_dir", type=Path)
    parser.add_argument("--version", type=int, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--key", type=Path)
    args = parser.parse_args()
    if args.version <= 0 or args.version > 100000000:
        sys.exit("--version must be a number above 0")
    if not args.client_dir.is_dir():
        sys.exit("%s is not a folder" % args.client_dir)
    entries = client_entries(args.client_dir, args.version)
    if "index.html" not in entries:
        sys.exit("%s has no index.html: the launcher would refuse it" % args.client_dir)
    args.out.mkdir(parents=True, exist_ok=True)
    name = "%d.zip" % args.version
    data = archive_bytes(entries)
    listing = file_list(data, args.version, entries)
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
