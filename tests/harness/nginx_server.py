"""Debian's nginx as a real static HTTPS host for the Windows tests: one private instance on
127.0.0.1 with the harness's server certificate, serving one folder, and its access log read
back (what each request asked for and how many body bytes nginx sent).

    with NginxServer(pki=PKI, root=folder, rate=None) as host:
        url = host.url("/win/patches.txt")          # https://localhost:PORT/win/patches.txt
        host.requests()   # [{"path", "query", "status", "sent", "range", "if_range"}, ...]

`rate` limits each answer to that many bytes per second (nginx's limit_rate); `extra` adds
directives to the server block (such as "max_ranges 0;" or "etag off;"). The patch list is served
with "Cache-Control: no-cache", as a patch host must, and so are the rollout file and its
signature. nginx runs in the foreground as one process (master_process off), so it needs no user
switch and no system folder.
Command use (the run command's static host; prints "PORT <n>" once listening, serves until
SIGTERM or SIGINT):

    nginx_server.py --pki DIR --root DIR --work DIR [--port N] [--rate BYTES_PER_SECOND]

Only the standard library is used."""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import time
import urllib.parse
import urllib.request
from pathlib import Path

from https_server import free_port

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"

CONFIG = """daemon off;
master_process off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log warn;
events {{ worker_connections 64; }}
http {{
    default_type application/octet-stream;
    log_format probe escape=json '{{"request":"$request_uri","status":$status,'
                                 '"sent":$body_bytes_sent,"range":"$http_range",'
                                 '"if_range":"$http_if_range"}}';
    access_log {work}/access.log probe;
    client_body_temp_path {work}/body;
    proxy_temp_path {work}/proxy;
    fastcgi_temp_path {work}/fastcgi;
    uwsgi_temp_path {work}/uwsgi;
    scgi_temp_path {work}/scgi;
    sendfile on;
    keepalive_timeout 30;
    server {{
        listen 127.0.0.1:{port} ssl;
        server_name localhost;
        ssl_certificate {pki}/server.pem;
        ssl_certificate_key {pki}/server.key;
        root {root};
        {rate}
        {extra}
        # A patch list is never kept by a cache: a new version must reach players at once.
        location ~ /patches\.txt$ {{ add_header Cache-Control "no-cache"; }}
        location ~ /rollout\.txt(\.sig)?$ {{ add_header Cache-Control "no-cache"; }}
    }}
    server {{
        listen 127.0.0.1:{status_port};
        access_log off;
        location = /status {{ stub_status; }}
    }}
}}
"""


class NginxServer:
    def __init__(self, pki, root, work=None, rate=None, port=0, extra=""):
        self.pki = Path(pki).resolve()
        self.root = Path(root).resolve()
        self.work = Path(work).resolve() if work else self.root.parent / (self.root.name + ".nginx")
        self.rate = rate
        self.extra = extra
        self.port = None
        self._fixed_port = port
        self._proc = None

    def start(self):
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)
        for _ in range(5):
            self.port = self._fixed_port or free_port()
            self._status_port = free_port()
            rate = "limit_rate %d;" % self.rate if self.rate else ""
            (self.work / "nginx.conf").write_text(CONFIG.format(
                work=self.work, port=self.port, status_port=self._status_port, pki=self.pki,
                root=self.root, rate=rate, extra=self.extra))
            with open(self.work / "stderr.log", "wb") as stderr:
                self._proc = subprocess.Popen([NGINX, "-p", str(self.work), "-c",
                                               str(self.work / "nginx.conf")],
                                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                              stderr=stderr)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and self._proc.poll() is None:
                try:
                    socket.create_connection(("127.0.0.1", self.port), 0.2).close()
                    return self
                except OSError:
                    time.sleep(0.05)
            self.stop()
        raise RuntimeError("nginx did not start: %s" % (self.work / "error.log").read_text()
                           if (self.work / "error.log").exists() else "nginx did not start")

    def stop(self):
        if self._proc is not None:
            self._proc.terminate()
            try:
                self._proc.wait(5)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait()
            self._proc = None

    def url(self, path="/"):
        return "https://localhost:%d%s" % (self.port, path)

    def requests(self, settle=0.2):
        """The access log so far (nginx writes a line as each answer ends)."""
        time.sleep(settle)
        log = self.work / "access.log"
        entries = []
        if log.exists():
            for line in log.read_text().splitlines():
                entry = json.loads(line)
                parsed = urllib.parse.urlsplit(entry["request"])
                entry["path"], entry["query"] = parsed.path, parsed.query
                entries.append(entry)
        return entries

    def wait_idle(self, timeout=30):
        """Waits until nginx holds no client connection but this probe's own. nginx logs a
        request only when its answer ends, and the answer to a client that was killed ends only
        when nginx next tries to send to it (under limit_rate, up to a second later)."""
        deadline = time.monotonic() + timeout
        while True:
            with urllib.request.urlopen("http://127.0.0.1:%d/status" % self._status_port,
                                        timeout=5) as answer:
                active = int(answer.read().split(b"\n")[0].split(b":")[1])
            if active <= 1:
                return
            if time.monotonic() > deadline:
                raise RuntimeError("nginx still holds %d connections" % (active - 1))
            time.sleep(0.1)

    def clear_log(self):
        """Forgets every request so far, the answers still being sent included."""
        self.wait_idle()
        log = self.work / "access.log"
        if log.exists():
            os.truncate(log, 0)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--pki", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--rate", type=int)
    args = parser.parse_args()
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    with NginxServer(args.pki, args.root, args.work, args.rate, args.port) as host:
        print("PORT %d" % host.port, flush=True)
        while not stop:
            time.sleep(0.2)


if __name__ == "__main__":
    main()
