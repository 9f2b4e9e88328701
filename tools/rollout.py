#!/usr/bin/env python3
"""Sets a version's rollout share or recalls a version: rewrites and signs the rollout file
beside the patch list (Python standard library and the `openssl` command).

    rollout.py OUT_DIR --key KEY.pem [--version N --percent P] [--recall N]

rewrites OUT_DIR/rollout.txt with the next serial (the first is 1), the shares and recalls it
held, and the change asked for (both may be given in one call), and signs it into
OUT_DIR/rollout.txt.sig (as `sign_patch.py sign` does). A version that OUT_DIR/patches.txt does
not name is refused with exit code 2 and nothing is written. The patch list and the rollout file
are read with the launcher's own rules (tools/publish_check, as publish_patch.py builds it).

The file, one line each, ended by LF:
    varnholt-rollout 1
    serial S
    version N percent P      (P from 1 to 100; a version not named reaches every player)
    recall N                 (no launcher installs N; one that has it goes back to the newest
                              version it may have)
"""
import argparse
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import publish_patch  # noqa: E402
import sign_patch  # noqa: E402

HEADER = "varnholt-rollout 1"


def rules(command, mode, *args):
    """Lines the launcher's rule command prints for `mode`, or None when it refuses the input."""
    done = subprocess.run([str(command), mode, *map(str, args)], capture_output=True, text=True)
    return done.stdout.splitlines() if done.returncode == 0 else None


def listed_versions(command, patches):
    """The versions the patch list names, read as the launcher reads it."""
    if not patches.exists():
        return set()
    lines = rules(command, "versions", "https://host/patches.txt", patches) or []
    return {int(line.split(" ", 1)[1]) for line in lines}


def read_rollout(command, path):
    """(serial, {version: percent}, {recalled}) of the file, read as the launcher reads it."""
    if not path.exists():
        return 0, {}, set()
    lines = rules(command, "rollout", path)
    if lines is None:
        sys.exit("%s is not a rollout file the launcher reads; not replaced" % path)
    serial, shares, recalled = 0, {}, set()
    for line in lines[1:]:
        words = line.split(" ")
        if words[0] == "serial":
            serial = int(words[1])
        elif words[0] == "version":
            shares[int(words[1])] = int(words[3])
        else:
            recalled.add(int(words[1]))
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
    command = publish_patch.rule_command()
    listed = listed_versions(command, args.out_dir / "patches.txt")
    for version in (args.version, args.recall):
        if version is not None and version not in listed:
            refuse("version %d is not on %s" % (version, args.out_dir / "patches.txt"))
    path = args.out_dir / "rollout.txt"
    serial, shares, recalled = read_rollout(command, path)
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
