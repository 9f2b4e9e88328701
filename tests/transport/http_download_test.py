#!/usr/bin/env python3
"""Starts the HTTPS servers for http_download_tests.exe (one per certificate, a TLS 1.0 server
and a bare connection counter), runs the exe under Wine with their ports, and then checks what
the servers saw."""
import os
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[0] / "harness"))
import winharness as wh  # noqa: E402
from https_server import (ConnectionCounter, HttpsServer, Route, Tls10Server,  # noqa: E402
                          http_file, pattern_bytes)

EXE = sys.argv[1]
PKI = wh.harness_dir() / "pki"

ROUTES = {
    "/small": Route(body=b"hello world"),
    "/echo": Route(echo=True),
    "/": Route(echo=True),
    "/progress": Route(body=pattern_bytes(1 << 20)),
    "/nolength": Route(body=pattern_bytes(200000), content_length=False),
    "/404": Route(status=404, body=b"missing page"),
    "/500": Route(status=500, body=b"server error"),
    "/204": Route(status=204, content_length=False),
    "/4mib": Route(body=pattern_bytes(0x400000)),
    "/4mib+1": Route(body=pattern_bytes(0x400001)),
    "/slow": Route(body=pattern_bytes(2 << 20), rate=4 << 20),
    "/short": Route(body=pattern_bytes(200000), close_after=100000),
    "/big": Route(body=pattern_bytes(50 << 20)),
    # Bodies for a download capped at 256 bytes.
    "/cap/256": Route(body=pattern_bytes(256)),
    "/cap/257": Route(body=pattern_bytes(257), content_length=False),
    "/cap/announced": Route(body=pattern_bytes(100000)),
    "/cap/stalled": Route(body=pattern_bytes(300), content_length=False, stall_after=300,
                          piece=100),
    "/cap/trickle": Route(body=pattern_bytes(100000), content_length=False, rate=2000),
}


class HttpDownload(unittest.TestCase):
    def test_exe(self):
        servers = {"SERVER": HttpsServer(PKI, "server", routes=ROUTES)}
        for cert in ("expired", "wronghost", "selfsigned", "untrusted"):
            servers[cert.upper()] = HttpsServer(PKI, cert, routes=ROUTES)
        with tempfile.TemporaryDirectory() as tls10_root:
            http_file(Path(tls10_root) / "small.http", b"hello world")
            servers["TLS10"] = Tls10Server(PKI, tls10_root)
            for server in servers.values():
                server.start()
            try:
                with ConnectionCounter() as counter:
                    env = {"VARNHOLT_PORT_" + k: str(s.port) for k, s in servers.items()}
                    env["VARNHOLT_PORT_COUNTER"] = str(counter.port)
                    result = wh.run(EXE, ["--gtest_color=no"], extra_env=env, timeout=240)
                    sys.stdout.write(result.stdout.decode(errors="replace"))
                    sys.stderr.write(result.stderr.decode(errors="replace"))
                    self.assertEqual(result.returncode, 0)
                    self.assertEqual(counter.count, 0, "unusable URLs made connections")
            finally:
                for server in servers.values():
                    server.stop()
        seen = servers["SERVER"].requests
        self.assertIn("/echo?a=1&b=%20x&c", [r["target"] for r in seen])
        self.assertIn("/", [r["target"] for r in seen])
        # Only the plain download (the patch list's) asks past caches; the capped one (the
        # signatures' and file lists') may be answered by a cache.
        capped = [r for r in seen if r["path"].startswith("/cap/")]
        self.assertEqual(len(capped), 5)
        both = ("/404", "/500")  # asked once by each
        for request in seen:
            if request["path"] in both:
                continue
            fresh = request not in capped
            self.assertEqual(request["headers"].get("Cache-Control"),
                             "no-cache" if fresh else None, request["target"])
            self.assertEqual(request["headers"].get("Pragma"), "no-cache" if fresh else None,
                             request["target"])
        for path in both:
            for header in ("Cache-Control", "Pragma"):
                self.assertEqual(sorted(str(r["headers"].get(header)) for r in seen
                                        if r["path"] == path), ["None", "no-cache"], path)
        # The capped download ended the connection soon after its limit: the server's next
        # writes failed, long before the trickled body's 100 kB (50 s) were out.
        trickle = [r for r in seen if r["path"] == "/cap/trickle"]
        self.assertEqual(len(trickle), 1)
        self.assertIn("sent", trickle[0], "the trickled answer never ended")
        self.assertLess(trickle[0]["sent"], 5000)
        # No request got through a certificate that does not verify.
        for cert in ("EXPIRED", "WRONGHOST", "SELFSIGNED", "UNTRUSTED"):
            self.assertEqual(servers[cert].requests, [], cert)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
