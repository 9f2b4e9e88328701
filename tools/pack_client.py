#!/usr/bin/env python3
"""Packs a web client folder into the deflated ZIP that the launcher embeds.

Adds the two data files the launcher reads from an installed client: version.txt (the
version and a line feed) and server.json (game server host, realm, patch list URL and a
few keys only the client reads). The same inputs always give the same bytes: entries
are sorted by name and carry a fixed time stamp and fixed attributes.

Left out of the archive: hidden files and folders, the folder's own CMakeLists.txt and
README.md, and any version.txt or server.json in the folder (the generated ones win).
"""

import argparse
import json
import os
import sys
import zipfile

FIXED_TIME = (1980, 1, 1, 0, 0, 0)
FILE_MODE = 0o100644
SKIPPED_TOP_LEVEL = {"CMakeLists.txt", "README.md", "version.txt", "server.json"}


def client_files(src):
    """Archive names (with "/") and full paths of the client's files, sorted by name."""
    found = []
    for root, dirs, files in os.walk(src):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        rel_root = os.path.relpath(root, src)
        for f in files:
            if f.startswith("."):
                continue
            if rel_root == "." and f in SKIPPED_TOP_LEVEL:
                continue
            rel = f if rel_root == "." else os.path.join(rel_root, f)
            found.append((rel.replace(os.sep, "/"), os.path.join(root, f)))
    found.sort()
    return found


def server_manifest(server_host, realm, patch_url):
    # The launcher finds values by a plain text search for the quoted key, so the keys
    # it reads come first and no other key or value repeats their names.
    manifest = {
        "server_host": server_host,
        "realm": realm,
        "win_patch_url": patch_url,
        "client_build": "demo",
        "asset_base": "/assets/",
    }
    return (json.dumps(manifest, indent=2, ensure_ascii=False) + "\n").encode("utf-8")


def add_entry(archive, name, data):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    info.external_attr = FILE_MODE << 16
    archive.writestr(info, data, compresslevel=9)


def pack(src, out, version, server_host, realm, patch_url, under_dist):
    prefix = "dist/" if under_dist else ""
    entries = [(name, path, None) for name, path in client_files(src)]
    entries.append(("version.txt", None, ("%d\n" % version).encode("ascii")))
    entries.append(("server.json", None, server_manifest(server_host, realm, patch_url)))
    entries.sort(key=lambda e: e[0])
    if not any(name == "index.html" for name, _, _ in entries):
        raise ValueError("no index.html in " + src)

    out_dir = os.path.dirname(os.path.abspath(out))
    os.makedirs(out_dir, exist_ok=True)
    # Written beside the target and renamed, so an interrupted build never leaves a
    # truncated archive that a later build would take as up to date.
    temp = out + ".partial"
    try:
        with zipfile.ZipFile(temp, "w") as archive:
            for name, path, data in entries:
                if data is None:
                    with open(path, "rb") as f:
                        data = f.read()
                add_entry(archive, prefix + name, data)
        os.replace(temp, out)
    finally:
        if os.path.exists(temp):
            os.remove(temp)
    return [prefix + name for name, _, _ in entries]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", required=True, help="client folder to pack")
    parser.add_argument("--out", required=True, help="ZIP file to write")
    parser.add_argument("--version", required=True, type=int, help="client version number")
    parser.add_argument("--server-host", required=True, help="game server host[:port]")
    parser.add_argument("--realm", default="Varnholt", help="realm name")
    parser.add_argument("--patch-url", required=True, help="URL of the patch list")
    parser.add_argument("--under-dist", action="store_true",
                        help="put every entry under a top-level dist/ folder")
    args = parser.parse_args(argv)
    if args.version < 0:
        parser.error("--version must not be negative")
    if not os.path.isdir(args.src):
        parser.error("--src is not a folder: " + args.src)
    try:
        pack(args.src, args.out, args.version, args.server_host, args.realm, args.patch_url,
             args.under_dist)
    except (OSError, ValueError) as e:
        print("pack_client: " + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
