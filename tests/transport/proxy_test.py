#!/usr/bin/env python3
"""The downloader and the system's proxy: a prefix of its own (a copy of the main one, so that no
other test's traffic meets the proxy) whose Internet Settings name the harness's CONNECT proxy on
127.0.0.1, and fetch_tool.exe fetching from the HTTPS test server through http_download, before
and while the proxy is set.

Usage: proxy_test.py <fetch_tool.exe> <folder of trust_ca.exe>"""
import os
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[0] / "harness"))
sys.path.insert(0, str(HERE.parents[0] / "e2e"))
import road_fixture as rf  # noqa: E402
import winharness as wh  # noqa: E402
from connect_proxy import ConnectProxy  # noqa: E402
from https_server import HttpsServer, Route  # noqa: E402

FETCH, TOOLS = sys.argv[1], sys.argv[2]
INTERNET_SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
BODY = b"through the proxy\n"


def reg(*args):
    done = wh.run("reg", list(args))
    if done.returncode != 0:
        raise RuntimeError("reg %s failed: %s" % (args, done.stderr.decode(errors="replace")))


class SystemProxy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.environ["VARNHOLT_PREFIX"] = "proxy"
        rf.make_prefix(TOOLS)

    @classmethod
    def tearDownClass(cls):
        rf.stop_prefix()

    def fetch(self, server):
        done = wh.run(FETCH, [server.url("/hello")], timeout=60)
        return done.stdout.decode("utf-8", "replace").strip()

    def test_fetch_with_a_proxy_in_the_internet_settings(self):
        with HttpsServer(wh.harness_dir() / "pki", routes={"/hello": Route(body=BODY)}) as server, \
                ConnectProxy() as proxy:
            # No proxy set: straight to the server.
            self.assertEqual(self.fetch(server), "ok %d" % len(BODY))
            self.assertEqual(proxy.tunnels, [])
            reg("add", INTERNET_SETTINGS, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "1", "/f")
            reg("add", INTERNET_SETTINGS, "/v", "ProxyServer", "/t", "REG_SZ", "/d",
                "127.0.0.1:%d" % proxy.port, "/f")
            try:
                self.assertEqual(self.fetch(server), "ok %d" % len(BODY))
            finally:
                reg("add", INTERNET_SETTINGS, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "0",
                    "/f")
            # Wine 8 opens the session with the automatic access type but takes no proxy from
            # these settings, so the request may go straight to the server; where the settings
            # are honoured, it goes through one tunnel to the server. Either way it arrives.
            seen = [t["target"] for t in proxy.tunnels]
            sys.stderr.write("proxy tunnels: %s, refused: %s\n" % (seen, proxy.refused))
            self.assertIn(seen, ([], ["localhost:%d" % server.port]))
            self.assertEqual(proxy.refused, [])
            self.assertEqual(len(server.requests), 2)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
