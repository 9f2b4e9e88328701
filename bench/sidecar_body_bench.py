#!/usr/bin/env python3
"""Time for a response body to reach the page through the stand-in runtime's browser sidecar,
against its size: the runtime's side of the sidecar's socket spoken from here, Debian's Chromium
behind it, in paired, interleaved rounds of two cases for each size:

  - stand-in: the page's fetch is answered with a `fulfill` frame carrying the whole body, as the
    stand-in runtime answers with the launcher's response;
  - network (the peer): the same fetch continued to a plain HTTP server on this machine holding
    the same bytes, which is Chromium's own cost of taking in a body of that size.

The page hashes what it received (SHA-256) and the hash is checked. Figures per size: median and
spread of the seconds of each case, the stand-in's milliseconds per MiB, and the ratio of the two
cases round by round. Goal: linear, i.e. the stand-in's time per MiB at the largest size at most
1.3 x that at the smallest.

Usage: bench/sidecar_body_bench.py [--rounds 5] [--sizes 32,64,96,128] (MiB)"""
import argparse
import hashlib
import http.server
import json
import os
import socket
import statistics
import subprocess
import threading
import time

from bench_common import ROOT, spread

ORIGIN = "http://localhost:47996"
PAGE = b'<!DOCTYPE html><script>chrome.webview.postMessage("ready")</script>'
FETCH = """(async () => {
  const r = await fetch(%s);
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', await r.arrayBuffer()));
  chrome.webview.postMessage('hash ' + Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join(''));
})()"""


class Link:
    """The runtime's end of one connection: frames out, frames in (pictures skipped)."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.buffer = bytearray()

    def send(self, header, payload=b""):
        if payload:
            header = dict(header, bytes=len(payload))
        self.sock.sendall(json.dumps(header).encode() + b"\n" + payload)

    def _fill(self):
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            raise RuntimeError("the sidecar closed the connection")
        self.buffer += chunk

    def frame(self):
        while b"\n" not in self.buffer:
            self._fill()
        end = self.buffer.index(b"\n")
        header = json.loads(self.buffer[:end])
        size = header.get("bytes", 0)
        while len(self.buffer) < end + 1 + size:
            self._fill()
        del self.buffer[:end + 1 + size]
        return header

    def wait(self, wanted):
        while True:
            header = self.frame()
            if wanted(header):
                return header


def start_sidecar():
    child = subprocess.Popen([str(ROOT / "scripts" / "browser-sidecar.sh"), "--port", "0"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = child.stdout.readline()
    if not line.startswith("listening 127.0.0.1:"):
        child.kill()
        raise SystemExit("the sidecar did not start: %r" % line)
    return child, int(line.rsplit(":", 1)[1])


def start_peer(bodies):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = bodies[self.path]
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def one_fetch(link, url, answer):
    """Seconds from the page's fetch to its hash message; answer(request header) replies."""
    started = time.perf_counter()
    link.send({"type": "execute"}, (FETCH % json.dumps(url)).encode())
    request = link.wait(lambda h: h["type"] == "request" and h["url"].endswith(url.rsplit("/", 1)[1]))
    answer(request)
    message = link.wait(lambda h: h["type"] == "message" and h["text"].startswith("hash "))
    return time.perf_counter() - started, message["text"][5:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--sizes", default="32,64,96,128")
    args = parser.parse_args()
    sizes = [int(v) for v in args.sizes.split(",")]
    bodies = {"/peer/%d" % mib: os.urandom(mib << 20) for mib in sizes}
    digests = {mib: hashlib.sha256(bodies["/peer/%d" % mib]).hexdigest() for mib in sizes}
    peer = start_peer(bodies)
    child, port = start_sidecar()
    seconds = {(mib, case): [] for mib in sizes for case in ("stand-in", "network")}
    ratios = {mib: [] for mib in sizes}
    try:
        link = Link(port)
        link.send({"type": "open", "width": 320, "height": 200, "scale": 1})
        link.send({"type": "navigate", "url": ORIGIN + "/index.html"})
        page = link.wait(lambda h: h["type"] == "request")
        link.send({"type": "fulfill", "id": page["id"], "status": 200, "reason": "OK",
                   "headers": "Content-Type: text/html"}, PAGE)
        link.wait(lambda h: h["type"] == "message" and h["text"] == "ready")
        for round_number in range(args.rounds):
            for mib in sizes:
                body = bodies["/peer/%d" % mib]
                cases = {
                    "stand-in": ("%s/client/%d-%d.wasm" % (ORIGIN, mib, round_number),
                                 lambda r, body=body: link.send(
                                     {"type": "fulfill", "id": r["id"], "status": 200,
                                      "reason": "OK",
                                      "headers": "Content-Type: application/wasm"}, body)),
                    "network": ("http://127.0.0.1:%d/peer/%d" % (peer.server_port, mib),
                                lambda r: link.send({"type": "continue", "id": r["id"]})),
                }
                order = ["stand-in", "network"] if round_number % 2 == 0 else ["network", "stand-in"]
                taken = {}
                for case in order:
                    url, answer = cases[case]
                    taken[case], digest = one_fetch(link, url, answer)
                    if digest != digests[mib]:
                        raise SystemExit("%s %d MiB: the page saw another body" % (case, mib))
                    seconds[(mib, case)].append(taken[case])
                ratios[mib].append(taken["stand-in"] / taken["network"])
        link.send({"type": "close"})
    finally:
        child.terminate()
        child.wait(30)
        peer.shutdown()

    per_mib = {}
    for mib in sizes:
        stand_in = seconds[(mib, "stand-in")]
        per_mib[mib] = statistics.median(stand_in) * 1000 / mib
        print("%4d MiB  stand-in %s s" % (mib, spread(stand_in, "%.3f")))
        print("          network  %s s" % spread(seconds[(mib, "network")], "%.3f"))
        print("          stand-in per MiB %.1f ms; stand-in / network %s"
              % (per_mib[mib], spread(ratios[mib], "%.2f")))
    growth = per_mib[sizes[-1]] / per_mib[sizes[0]]
    print("time per MiB at %d MiB / at %d MiB: %.2f (goal at most 1.3: %s)"
          % (sizes[-1], sizes[0], growth, "met" if growth <= 1.3 else "missed"))


if __name__ == "__main__":
    main()
