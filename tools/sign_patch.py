#!/usr/bin/env python3
"""Signing keys and signatures for the launcher's patch archives (Python standard library and the
`openssl` command).

    sign_patch.py keygen KEY.pem          make a P-256 key pair (KEY.pem, private, mode 0600) and
                                          print its public key in the build setting's form
    sign_patch.py public KEY.pem          print the public key of KEY.pem in that form
    sign_patch.py sign KEY.pem ARCHIVE [--out SIG]
                                          write ARCHIVE.sig (or SIG): the signature over ARCHIVE

The public key's form is the base64 of the 64-byte X||Y of the point (big-endian coordinates);
VARNHOLT_UPDATE_PUBLIC_KEYS takes one or more of them separated by commas. A signature file is
the base64 of the 64-byte raw ECDSA signature r||s over the SHA-256 of the archive, and a LF.
"""
import argparse
import base64
import os
import subprocess
import sys
import tempfile
from pathlib import Path

# The fixed DER prefix of a P-256 public key in SubjectPublicKeyInfo form; the 65 bytes after it
# are 04 || X || Y.
SPKI_PREFIX = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200")


def openssl(*args, data=None):
    result = subprocess.run(["openssl", *args], input=data, capture_output=True)
    if result.returncode != 0:
        sys.exit("openssl %s failed: %s" % (args[0], result.stderr.decode(errors="replace")))
    return result.stdout


def keygen(key):
    if key.exists():
        sys.exit("%s exists; not replaced" % key)
    pem = openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256")
    fd = os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(pem)


def public_key(key):
    """The build setting's form of the key's public point."""
    der = openssl("pkey", "-in", str(key), "-pubout", "-outform", "DER")
    if len(der) != len(SPKI_PREFIX) + 65 or not der.startswith(SPKI_PREFIX) or \
            der[len(SPKI_PREFIX)] != 4:
        sys.exit("%s is not a P-256 key" % key)
    return base64.b64encode(der[len(SPKI_PREFIX) + 1:]).decode()


def der_integer(data, at):
    if data[at] != 0x02 or data[at + 1] & 0x80:
        raise ValueError("not a short DER INTEGER")
    length = data[at + 1]
    return int.from_bytes(data[at + 2:at + 2 + length], "big"), at + 2 + length


def raw_signature(der):
    """r||s, 32 bytes each, from openssl's DER SEQUENCE of two INTEGERs."""
    if der[0] != 0x30 or der[1] & 0x80 or der[1] != len(der) - 2:
        raise ValueError("not a DER ECDSA signature")
    r, at = der_integer(der, 2)
    s, at = der_integer(der, at)
    if at != len(der):
        raise ValueError("trailing bytes after the signature")
    return r.to_bytes(32, "big") + s.to_bytes(32, "big")


def der_signature(raw):
    """openssl's DER SEQUENCE of two INTEGERs from the 64-byte r||s."""
    def integer(value):
        body = value.lstrip(b"\0") or b"\0"
        if body[0] & 0x80:
            body = b"\0" + body
        return b"\2" + bytes([len(body)]) + body
    body = integer(raw[:32]) + integer(raw[32:])
    return b"\x30" + bytes([len(body)]) + body


def verifies(public_xy, raw, path):
    """True when the 64-byte r||s is a signature over the file's bytes by the key whose point is
    the 64-byte X||Y."""
    with tempfile.TemporaryDirectory() as scratch:
        key = Path(scratch) / "key.der"
        key.write_bytes(SPKI_PREFIX + b"\4" + public_xy)
        signature = Path(scratch) / "sig.der"
        signature.write_bytes(der_signature(raw))
        done = subprocess.run(["openssl", "dgst", "-sha256", "-verify", str(key), "-keyform",
                               "DER", "-signature", str(signature), str(path)],
                              capture_output=True)
    return done.returncode == 0


def signature_text(key, archive):
    """The contents of a signature file for the archive's bytes."""
    with tempfile.TemporaryDirectory() as scratch:
        der_file = Path(scratch) / "sig.der"
        openssl("dgst", "-sha256", "-sign", str(key), "-out", str(der_file), str(archive))
        raw = raw_signature(der_file.read_bytes())
    return base64.b64encode(raw).decode() + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    made = commands.add_parser("keygen")
    made.add_argument("key", type=Path)
    shown = commands.add_parser("public")
    shown.add_argument("key", type=Path)
    signed = commands.add_parser("sign")
    signed.add_argument("key", type=Path)
    signed.add_argument("archive", type=Path)
    signed.add_argument("--out", type=Path)
    args = parser.parse_args()
    if args.command == "keygen":
        keygen(args.key)
        print(public_key(args.key))
    elif args.command == "public":
        print(public_key(args.key))
    else:
        out = args.out or args.archive.with_name(args.archive.name + ".sig")
        out.write_text(signature_text(args.key, args.archive))


if __name__ == "__main__":
    main()
