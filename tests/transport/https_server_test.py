#!/usr/bin/env python3
"""The HTTPS test server itself, from Python's own client: routes, folder serving, the request
log, missing and broken Content-Length, and the TLS 1.0-only server."""
import http.client
import ssl
import subprocess
import sys
import tempfile
import unittest
import warnings
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[0] / "harness"))
from connect_proxy import ConnectProxy  # noqa: E402
from https_server import (ConnectionCounter, HttpsServer, Route, Tls10Server,  # noqa: E402
                          http_file, pattern_bytes)


def setUpModule():
    global PKI, _pki_dir
    # The TLS 1.0 client below is the point of one test.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    _pki_dir = tempfile.TemporaryDirectory()
    PKI = Path(_pki_dir.name)
    subprocess.run([str(HERE.parents[0] / "harness" / "make_pki.sh"), str(PKI)], check=True,
                   capture_output=True)


def tearDownModule():
    _pki_dir.cleanup()


def client_context(minimum=ssl.TLSVersion.TLSv1_2):
    context = ssl.create_default_context(cafile=str(PKI / "ca.pem"))
    context.minimum_version = minimum
    if minimum < ssl.TLSVersion.TLSv1_2:
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
    return context


def get(port, path, context=None, headers=None):
    connection = http.client.HTTPSConnection("localhost", port, timeout=10,
                                             context=context or client_context())
    try:
        connection.request("GET", path, headers=dict({"X-Test": "yes"}, **(headers or {})))
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


class Server(unittest.TestCase):
    def test_routes_folder_and_log(self):
        with tempfile.TemporaryDirectory() as root:
            (Path(root) / "sub").mkdir()
            (Path(root) / "sub" / "a.txt").write_bytes(b"from the folder")
            routes = {"/x": Route(status=500, body=b"oops", headers={"X-Extra": "1"}),
                      "/echo": Route(echo=True),
                      "/gen": Route(body=pattern_bytes(100000), rate=10 << 20, delay=0.01)}
            with HttpsServer(PKI, root=root, routes=routes) as server:
                status, headers, body = get(server.port, "/x?q=1")
                self.assertEqual((status, body, headers["X-Extra"], headers["Content-Length"]),
                                 (500, b"oops", "1", "4"))
                self.assertEqual(get(server.port, "/sub/a.txt")[2], b"from the folder")
                self.assertEqual(get(server.port, "/missing")[0], 404)
                self.assertEqual(get(server.port, "/../../etc/passwd")[0], 404)
                self.assertEqual(get(server.port, "/gen")[2], pattern_bytes(100000))
                self.assertTrue(get(server.port, "/echo?a=b")[2].startswith(b"/echo?a=b\n"))
                first = server.requests[0]
                self.assertEqual((first["path"], first["query"], first["target"]),
                                 ("/x", "q=1", "/x?q=1"))
                self.assertEqual(first["headers"]["X-Test"], "yes")
                self.assertEqual(len(server.requests), 6)

    def test_length_variants(self):
        routes = {"/nolength": Route(body=b"z" * 5000, content_length=False),
                  "/short": Route(body=b"y" * 5000, close_after=1000)}
        with HttpsServer(PKI, routes=routes) as server:
            status, headers, body = get(server.port, "/nolength")
            self.assertNotIn("Content-Length", headers)
            self.assertEqual(body, b"z" * 5000)
            with self.assertRaises(http.client.IncompleteRead) as caught:
                get(server.port, "/short")
            self.assertEqual(caught.exception.partial, b"y" * 1000)

    def test_ranges_and_bytes_sent(self):
        body = pattern_bytes(10000)
        tag = {"ETag": '"a1"'}
        routes = {"/honour": Route(body=body, headers=tag, ranges="honour"),
                  "/dated": Route(body=body, headers={"Last-Modified": "Mon, 01 Jan 2024 00:00:00 GMT"},
                                  ranges="honour"),
                  "/ignore": Route(body=body, headers=tag),
                  "/wrong": Route(body=body, headers=tag, ranges="wrong_offset")}
        cases = [  # path, request headers, status, Content-Range, body
            ("/honour", {"Range": "bytes=4000-", "If-Range": '"a1"'}, 206,
             "bytes 4000-9999/10000", body[4000:]),
            ("/honour", {"Range": "bytes=4000-"}, 206, "bytes 4000-9999/10000", body[4000:]),
            ("/honour", {"Range": "bytes=4000-", "If-Range": '"b2"'}, 200, None, body),
            ("/honour", {"Range": "bytes=0-99"}, 206, "bytes 0-99/10000", body[:100]),
            ("/honour", {"Range": "bytes=0-9,20-29"}, 200, None, body),
            ("/honour", {"Range": "bytes=10000-"}, 200, None, body),
            ("/dated", {"Range": "bytes=1-", "If-Range": "Mon, 01 Jan 2024 00:00:00 GMT"}, 206,
             "bytes 1-9999/10000", body[1:]),
            ("/ignore", {"Range": "bytes=4000-", "If-Range": '"a1"'}, 200, None, body),
            ("/wrong", {"Range": "bytes=4000-", "If-Range": '"a1"'}, 206,
             "bytes 2000-9999/10000", body[2000:]),
        ]
        seen = {}
        with HttpsServer(PKI, routes=routes) as server:
            for path, asked, status, content_range, expected in cases:
                with self.subTest(path=path, asked=asked):
                    got_status, headers, got = get(server.port, path, headers=asked)
                    self.assertEqual((got_status, headers.get("Content-Range"), got),
                                     (status, content_range, expected))
                    self.assertEqual(server.sent(path) - sum(seen.get(path, [])), len(expected))
                    seen.setdefault(path, []).append(len(expected))
                    self.assertEqual(server.requests[-1]["status"], status)
            self.assertEqual(server.sent("/honour"), 6000 + 6000 + 100 + 3 * 10000)

    def test_connect_proxy_tunnels_to_loopback_only(self):
        with HttpsServer(PKI, routes={"/p": Route(body=b"tunnelled")}) as server, \
                ConnectProxy() as proxy:
            connection = http.client.HTTPSConnection("127.0.0.1", proxy.port, timeout=10,
                                                     context=client_context())
            connection.set_tunnel("localhost", server.port)
            try:
                connection.request("GET", "/p")
                self.assertEqual(connection.getresponse().read(), b"tunnelled")
            finally:
                connection.close()
            self.assertEqual([t["target"] for t in proxy.tunnels], ["localhost:%d" % server.port])
            outside = http.client.HTTPSConnection("127.0.0.1", proxy.port, timeout=10,
                                                  context=client_context())
            outside.set_tunnel("example.org", 443)
            with self.assertRaises(OSError):
                outside.request("GET", "/")
            outside.close()
            self.assertEqual(len(proxy.refused), 1)

    def test_certificates(self):
        for cert in ("expired", "wronghost", "selfsigned", "untrusted"):
            with HttpsServer(PKI, cert=cert) as server:
                with self.assertRaises(ssl.SSLError, msg=cert):
                    get(server.port, "/")
                self.assertEqual(server.requests, [])

    def test_tls10_only(self):
        with tempfile.TemporaryDirectory() as root:
            http_file(Path(root) / "page.http", b"old protocol")
            with Tls10Server(PKI, root) as server:
                context = client_context(ssl.TLSVersion.TLSv1)
                context.maximum_version = ssl.TLSVersion.TLSv1
                self.assertEqual(get(server.port, "/page.http", context)[2], b"old protocol")
                with self.assertRaises(ssl.SSLError):
                    get(server.port, "/page.http")

    def test_connection_counter(self):
        import socket
        with ConnectionCounter() as counter:
            socket.create_connection(("127.0.0.1", counter.port)).close()
            socket.create_connection(("127.0.0.1", counter.port)).close()
        self.assertEqual(counter.count, 2)


if __name__ == "__main__":
    unittest.main()
