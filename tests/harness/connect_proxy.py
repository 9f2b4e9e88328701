"""A small HTTP CONNECT proxy on 127.0.0.1 for the Windows tests: it tunnels to loopback ports
only and records each CONNECT target ("host:port") and the request's headers.

    with ConnectProxy() as proxy:
        ... "127.0.0.1:%d" % proxy.port ...
        proxy.tunnels   # [{"target": "localhost:443", "headers": {...}}, ...]

Anything but CONNECT is answered 405; a target off this machine is answered 403."""
import select
import socket
import threading

LOOPBACK_HOSTS = ("localhost", "127.0.0.1")


class ConnectProxy:
    def __init__(self):
        self.tunnels = []
        self.refused = []
        self._lock = threading.Lock()
        self._sock = socket.socket()
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.bind(("127.0.0.1", 0))
        self._sock.listen(32)
        self.port = self._sock.getsockname()[1]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(5)
        self._sock.close()

    def _serve(self):
        while not self._stop.is_set():
            ready, _, _ = select.select([self._sock], [], [], 0.1)
            if ready:
                client, _ = self._sock.accept()
                threading.Thread(target=self._handle, args=(client,), daemon=True).start()

    def _handle(self, client):
        with client:
            head = b""
            while b"\r\n\r\n" not in head and len(head) < 65536:
                chunk = client.recv(4096)
                if not chunk:
                    return
                head += chunk
            lines = head.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
            method, target = (lines[0].split(" ") + ["", ""])[:2]
            headers = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
            host, _, port = target.rpartition(":")
            if method != "CONNECT":
                with self._lock:
                    self.refused.append({"request": lines[0], "headers": headers})
                client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                return
            if host not in LOOPBACK_HOSTS or not port.isdigit():
                with self._lock:
                    self.refused.append({"request": lines[0], "headers": headers})
                client.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                return
            with self._lock:
                self.tunnels.append({"target": target, "headers": headers})
            try:
                upstream = socket.create_connection(("127.0.0.1", int(port)), 10)
            except OSError:
                client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
                return
            with upstream:
                client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                self._pipe(client, upstream)

    def _pipe(self, a, b):
        peers = {a: b, b: a}
        while not self._stop.is_set():
            ready, _, _ = select.select(list(peers), [], [], 0.2)
            for sock in ready:
                data = sock.recv(65536)
                if not data:
                    return
                peers[sock].sendall(data)
