#!/usr/bin/env python3
"""Sets a version's rollout share or recalls a version: rewrites and signs the rollout file
beside the patch list (Python standard library and the `openssl` command).

    rollout.py OUT_DIR --key KEY.pem [--version N --percent P] [--recall N]

rewrites OUT_DIR/rollout.txt with the next serial (the first is 1), the shares and recalls it
held, and the change asked for (both may be given in one call), and signs it into
OUT_DIR/rollout.txt.sig (as `sign_patch.py sign` does). A version that OUT_DIR/patches.txt does
not name is refused with exit code 2 and nothing is written.

The file, one line each, ended by LF:
    varnholt-rollout 1
    serial S
    version N percent P      (P from 1 to 100; a version not named reaches every player)
    recall N                 (no launcher installs N; one that has it goes back to the newest
                              version it may have)
"""
import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import publish_patch  # noqa: E402
import sign_patch  # noqa: E402

HEADER = "varnholt-rollout 1"


def listed_versions(patches):
    """The versions the patch list names, by the launcher's own reading of its lines."""
    versions = set()
    if not patches.exists():
        return versions
    text = patches.read_bytes().decode("utf-8", "replace")
    if text.startswith("\ufeff"):
        text = text[1:]
    for line in text.split("\n"):
        line = line.strip("".join(chr(c) for c in range(33)))
        if not line or line.startswith("#") or line.startswith("//"):
            continue
        if not line.lower().endswith(".zip"):
            line += ".zip"
        name = line.split("?", 1)[0].rsplit("/", 1)[-1]
        version = publish_patch.leading_number(name)
        if version:
            versions.add(version)
    return versions


def read_rollout(path):
    """(serial, {version: percent}, {recalled}) of the file as this tool writes it."""
    if not path.exists():
        return 0, {}, set()
    lines = path.read_text(encoding="utf-8").splitlines()
    if not lines or lines[0] != HEADER:
        sys.exit("%s is not a rollout file" % path)
    serial, shares, recalled = 0, {}, set()
    for line in lines[1:]:
        words = line.split(" ")
        if len(words) == 2 and words[0] == "serial":
            serial = int(words[1])
        elif len(words) == 4 and words[0] == "version" and words[2] == "percent":
            shares[int(words[1])] = int(words[3])
        elif len(words) == 2 and words[0] == "recall":
            recalled.add(int(words[1]))
        elif line:
            sys.exit("%s: a line of no known form: %s" % (path, line))
    return serial, shares, recalled


def refuse(message):
    print(message, file=sys.stderr)
    sys.exit(2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out_dir", type=Path)
    parser.add_argument("--key", type=Path, required=True)
    parser.add_argument("--version", type=int)
    parser.add_argument("--percent", type=int)
    parser.add_argument("--recall", type=int)
    args = parser.parse_args()
    if (args.version is None) != (args.percent is None):
        refuse("--version and --percent go together")
    if args.version is None and args.recall is None:
        refuse("nothing to change: give --version N --percent P, --recall N or both")
    if args.percent is not None and not 1 <= args.percent <= 100:
        refuse("--percent must be from 1 to 100")
    listed = listed_versions(args.out_dir / "patches.txt")
    for version in (args.version, args.recall):
        if version is not None and version not in listed:
            refuse("version %d is not on %s" % (version, args.out_dir / "patches.txt"))
    path = args.out_dir / "rollout.txt"
    serial, shares, recalled = read_rollout(path)
    if args.version is not None:
        shares[args.version] = args.percent
    if args.recall is not None:
        recalled.add(args.recall)
    lines = [HEADER, "serial %d" % (serial + 1)]
    lines += ["version %d percent %d" % (v, shares[v]) for v in sorted(shares)]
    lines += ["recall %d" % v for v in sorted(recalled)]
    publish_patch.write(path, ("\n".join(lines) + "\n").encode())
    publish_patch.write(args.out_dir / "rollout.txt.sig",
                        sign_patch.signature_text(args.key, path).encode())
    print("rollout.txt serial %d" % (serial + 1))


if __name__ == "__main__":
    main()
