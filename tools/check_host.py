#!/usr/bin/env python3
"""Checks a published patch host as launchers will use it, before players do (Python standard
library, the `openssl` command and the launcher's rule command that tools/publish_patch.py builds).

    check_host.py PATCH_LIST_URL [--public-key KEY[,KEY...]] [--no-download] [--ca-file PEM]

prints one line per check, "ok", "warn" or "fail", each with what to change: the patch list
reachable over HTTPS and not kept by caches, the newest version's archive, signature, file list
and file list signature present (and verifying with the build's public keys when given), the
archive's size and SHA-256 equal to its file list's `archive` line (a whole GET, skipped with
--no-download), a single byte range answered with 206, the exact Content-Range and a strong
ETag, If-Range honoured with that ETag and answered with the whole archive for another one. The
patch list and file list are read with the launcher's own parsing. Exits with 0 only when no
check fails.
"""
import argparse
import hashlib
import http.client
import ssl
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import publish_patch  # noqa: E402
import sign_patch  # noqa: E402

CHUNK = 1 << 20
RANGE_BYTES = 64 << 10
# An entity tag that no host gives a file.
OTHER_ETAG = '"varnholt-check-host-other"'


class Host:
    """GET requests over HTTPS with the given trust, one connection per request."""

    def __init__(self, context):
        self.context = context

    def get(self, url, headers=None, sink=None):
        """(status, headers with lower-case names, body); the body goes to `sink` (a callable
        taking each chunk) instead when given."""
        parts = urllib.parse.urlsplit(url)
        connection = http.client.HTTPSConnection(parts.hostname, parts.port or 443,
                                                 context=self.context, timeout=60)
        try:
            path = (parts.path or "/") + ("?" + parts.query if parts.query else "")
            connection.request("GET", path, headers=headers or {})
            answer = connection.getresponse()
            fields = {name.lower(): value for name, value in answer.getheaders()}
            if sink is None:
                return answer.status, fields, answer.read()
            while True:
                chunk = answer.read(CHUNK)
                if not chunk:
                    return answer.status, fields, b""
                sink(chunk)
        finally:
            connection.close()


class Report:
    def __init__(self):
        self.failed = False

    def line(self, level, check, text):
        self.failed = self.failed or level == "fail"
        print("%-4s %s: %s" % (level, check, text), flush=True)

    def ok(self, check, text):
        self.line("ok", check, text)

    def warn(self, check, text):
        self.line("warn", check, text)

    def fail(self, check, text):
        self.line("fail", check, text)


def rules(command, mode, *args, data=None):
    """Lines the launcher's rule command prints for `mode`, or None when it refuses the input."""
    with tempfile.TemporaryDirectory() as scratch:
        if data is not None:
            path = Path(scratch) / "input"
            path.write_bytes(data)
            args = args + (str(path),)
        done = subprocess.run([str(command), mode, *args], capture_output=True, text=True)
    return done.stdout.splitlines() if done.returncode == 0 else None


def fields(lines):
    """{first word: the rest} of the command's lines."""
    return dict(line.split(" ", 1) for line in lines)


def cache_control_forbids_keeping(value):
    words = [word.strip().lower() for word in value.split(",")]
    return any(w in ("no-cache", "no-store", "max-age=0", "s-maxage=0") for w in words)


def check_list(host, report, command, url):
    """The patch list; the newest entry's URLs, or None."""
    if urllib.parse.urlsplit(url).scheme != "https":
        report.fail("patch list", "%s is not an https:// URL: launchers fetch patch lists over "
                    "HTTPS only" % url)
        return None
    try:
        status, headers, body = host.get(url)
    except (OSError, http.client.HTTPException) as error:
        report.fail("patch list", "%s cannot be fetched over HTTPS (%s): check the host name, "
                    "that the certificate is valid for it and that its chain is complete"
                    % (url, error))
        return None
    if status != 200:
        report.fail("patch list", "%s answers %d: upload patches.txt there" % (url, status))
        return None
    report.ok("patch list", "%s answers 200 over HTTPS (%d bytes)" % (url, len(body)))
    cache = headers.get("cache-control", "")
    if cache_control_forbids_keeping(cache):
        report.ok("patch list caching", "Cache-Control: %s" % cache)
    else:
        report.warn("patch list caching",
                    "Cache-Control: %s: a cache or CDN may keep an old list, so that players see "
                    "a new version late; serve patches.txt with Cache-Control: no-cache"
                    % (cache or "(none)"))
    newest = rules(command, "newest", url, data=body)
    if newest is None:
        report.fail("newest version", "no line of the patch list names an archive with a "
                    "version above 0: add a line such as 1005.zip")
        return None
    found = fields(newest)
    report.ok("newest version", "%s at %s" % (found["version"], found["archive"]))
    return found


def fetch_small(host, report, check, url, needed):
    """The body of a small file beside the archive, or None; a missing file fails when
    `needed`, else warns."""
    try:
        status, _, body = host.get(url)
    except (OSError, http.client.HTTPException) as error:
        report.fail(check, "%s cannot be fetched (%s)" % (url, error))
        return None
    if status == 200:
        return body
    (report.fail if needed or status != 404 else report.warn)(
        check, "%s answers %d: %s" % (url, status, needed or "publish it beside the archive"))
    return None


def verify(report, check, command, keys, signature, path, what):
    """Reports whether the signature file's text verifies the file at `path` with a key."""
    raw = rules(command, "signature", data=signature)
    if raw is None:
        report.fail(check, "not a signature as the launcher reads it (the base64 of the 64-byte "
                    "r||s and a line end): sign %s again with tools/sign_patch.py" % what)
        return
    if any(sign_patch.verifies(bytes.fromhex(key), bytes.fromhex(raw[0]), path) for key in keys):
        report.ok(check, "verifies with the public key")
    else:
        report.fail(check, "no given key verifies it: sign %s with the key the launcher is built "
                    "with, and publish the files of one version together" % what)


def check_list_file(host, report, command, urls, keys, scratch):
    """The file list and its signature; its parsed lines, or None."""
    needed = "launchers with signing keys take no file list without it" if keys else None
    listing = fetch_small(host, report, "file list", urls["files"], None)
    if listing is None:
        return None
    parsed = rules(command, "files", data=listing)
    if parsed is None:
        report.fail("file list", "the launcher refuses %s (so every update fetches the whole "
                    "archive): publish it with tools/publish_patch.py" % urls["files"])
        return None
    if parsed[0] != "version " + urls["version"]:
        report.fail("file list", "%s names %s, not version %s: it is not the list of this "
                    "archive; upload the four files of a version together" %
                    (urls["files"], parsed[0], urls["version"]))
        return None
    report.ok("file list", "%s (%d entries)" % (urls["files"], len(parsed) - 2))
    signature = fetch_small(host, report, "file list signature", urls["files-sig"], needed)
    if signature is not None:
        if keys:
            path = Path(scratch) / "list"
            path.write_bytes(listing)
            verify(report, "file list signature", command, keys, signature, path, "the list")
        else:
            report.ok("file list signature", "present (give --public-key to verify it)")
    return parsed


def check_archive(host, report, command, urls, keys, parsed, scratch, download):
    """The whole archive against the list's archive line, and its signature; (size, path of the
    downloaded copy or None)."""
    needed = "launchers with signing keys refuse the update without it" if keys else None
    signature = fetch_small(host, report, "archive signature", urls["archive-sig"], needed)
    size = int(parsed[1].split()[1]) if parsed else None
    if not download:
        report.warn("archive", "not downloaded (--no-download): its size and SHA-256 are not "
                    "compared with the file list")
        if signature is not None:
            report.ok("archive signature", "present (not verified without the download)")
        return size, None
    path = Path(scratch) / "archive"
    digest = hashlib.sha256()
    with open(path, "wb") as out:
        def sink(chunk):
            digest.update(chunk)
            out.write(chunk)
        try:
            status, _, _ = host.get(urls["archive"], sink=sink)
        except (OSError, http.client.HTTPException) as error:
            report.fail("archive", "%s cannot be fetched (%s)" % (urls["archive"], error))
            return size, None
    got = path.stat().st_size
    if status != 200:
        report.fail("archive", "%s answers %d: upload the archive the patch list names"
                    % (urls["archive"], status))
        return size, None
    if parsed:
        listed_size, listed_hash = parsed[1].split()[1:3]
        if int(listed_size) != got or listed_hash != digest.hexdigest():
            report.fail("archive", "%d bytes with SHA-256 %s, but the file list says %s bytes "
                        "with %s: the host or a cache serves another archive than the list; "
                        "upload the four files of the version together and purge them together"
                        % (got, digest.hexdigest(), listed_size, listed_hash))
        else:
            report.ok("archive", "%d bytes, SHA-256 as the file list says" % got)
    else:
        report.ok("archive", "%d bytes (no file list to compare with)" % got)
    if signature is not None:
        if keys:
            verify(report, "archive signature", command, keys, signature, path, "the archive")
        else:
            report.ok("archive signature", "present (give --public-key to verify it)")
    return got, path


def range_to_ask(parsed, size):
    """(first, last) byte of a single range as launchers ask them: the start of the largest
    entry's span (at most RANGE_BYTES of it), or of the archive's middle third without a list."""
    spans = [tuple(int(v) for v in line.split()[1:3]) for line in (parsed or [])[2:]]
    first, length = max(spans, key=lambda span: span[1]) if spans else (size // 3, size // 3 + 1)
    return first, min(first + min(length, RANGE_BYTES), size) - 1


def check_ranges(host, report, url, parsed, size, archive):
    if not size:
        report.fail("single range", "not checked: the archive's size is unknown (no file list "
                    "and no download)")
        return
    first, last = range_to_ask(parsed, size)
    asked = "bytes=%d-%d" % (first, last)
    try:
        status, headers, body = host.get(url, {"Range": asked})
    except (OSError, http.client.HTTPException) as error:
        report.fail("single range", "%s cannot be fetched (%s)" % (url, error))
        return
    wanted = "bytes %d-%d/%d" % (first, last, size)
    if status != 206:
        report.fail("single range", "Range: %s answered %d, not 206: launchers then fetch the "
                    "whole archive at every update; let the host answer single byte ranges "
                    "(nginx: no max_ranges 0)" % (asked, status))
        return
    if headers.get("content-range") != wanted or len(body) != last - first + 1 or (
            archive is not None and body != read_span(archive, first, last)):
        report.fail("single range", "Range: %s answered Content-Range %s with %d bytes, not %s: "
                    "launchers refuse such answers and fetch the whole archive"
                    % (asked, headers.get("content-range"), len(body), wanted))
        return
    report.ok("single range", "206 with Content-Range %s" % wanted)
    etag = headers.get("etag")
    if not etag or etag.startswith("W/"):
        report.warn("validator", "%s: launchers cannot tell that the archive changed between "
                    "two range requests; turn strong ETags on (nginx: etag on)"
                    % ("a weak ETag %s" % etag if etag else "no ETag"))
        report.warn("If-Range", "not checked without a strong ETag")
        return
    report.ok("validator", "strong ETag %s" % etag)
    checks = [(etag, 206, "launchers fetch the whole archive instead of ranges"),
              (OTHER_ETAG, 200, "launchers would put together entries of two archives")]
    for tag, expected, harm in checks:
        try:
            status, _, _ = host.get(url, {"Range": asked, "If-Range": tag})
        except (OSError, http.client.HTTPException) as error:
            report.fail("If-Range", "%s cannot be fetched (%s)" % (url, error))
            return
        if status != expected:
            report.fail("If-Range", "If-Range: %s answered %d, not %d: %s; pass If-Range to the "
                        "host, or let the cache honour it" % (tag, status, expected, harm))
            return
    report.ok("If-Range", "206 with the archive's ETag, 200 with another")


def read_span(path, first, last):
    with open(path, "rb") as f:
        f.seek(first)
        return f.read(last - first + 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("patch_list_url")
    parser.add_argument("--public-key", default="",
                        help="the launcher's VARNHOLT_UPDATE_PUBLIC_KEYS setting")
    parser.add_argument("--no-download", action="store_true",
                        help="skip the whole GET of the archive")
    parser.add_argument("--ca-file", help="trust this certificate authority (PEM) instead of "
                                          "the system's")
    args = parser.parse_args()
    report = Report()
    command = publish_patch.rule_command()
    keys = rules(command, "keys", args.public_key) if args.public_key else []
    if args.public_key and not keys:
        report.fail("public key", "%s names no P-256 key in the build setting's form"
                    % args.public_key)
    host = Host(ssl.create_default_context(cafile=args.ca_file))
    urls = check_list(host, report, command, args.patch_list_url)
    if urls:
        with tempfile.TemporaryDirectory() as scratch:
            parsed = check_list_file(host, report, command, urls, keys, scratch)
            size, archive = check_archive(host, report, command, urls, keys, parsed, scratch,
                                          not args.no_download)
            check_ranges(host, report, urls["archive"], parsed, size, archive)
        report.ok("multi-range", "not needed: launchers ask for one range at a time")
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
