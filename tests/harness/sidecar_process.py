"""The browser-backed stand-in's sidecar (scripts/browser-sidecar.sh) as a test starts it: on a
free port, with its log among the test's artefacts."""
import json
import os
import socket
import subprocess
import threading

import winharness as wh


class Sidecar:
    """The browser sidecar on a free port, with its log among the test's artefacts."""

    def __init__(self, name, script):
        self.log = wh.artifacts_dir() / (name + "-sidecar.log")
        self.log.unlink(missing_ok=True)
        self.proc = subprocess.Popen([str(script), "--port", "0", "--log", str(self.log)],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True,
                                     start_new_session=True)
        ready = {}
        reader = threading.Thread(target=lambda: ready.update(line=self.proc.stdout.readline()),
                                  daemon=True)
        reader.start()
        reader.join(240)  # a first start installs the node modules
        line = ready.get("line", "")
        if not line.startswith("listening 127.0.0.1:"):
            self.stop()
            raise AssertionError("sidecar did not start: %r (log %s)" % (line, self.log))
        self.port = int(line.strip().rsplit(":", 1)[1])

    def inspect(self, expression):
        """Evaluates an expression in the newest page; (ok, value)."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=20) as s:
            s.sendall(json.dumps({"type": "inspect", "expression": expression}).encode() + b"\n")
            answer = json.loads(s.makefile("rb").readline())
        return answer.get("ok", False), answer.get("value")

    def value(self, expression):
        ok, value = self.inspect(expression)
        return value if ok else None

    def log_text(self):
        try:
            return self.log.read_text("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def stop(self):
        self.proc.stdout.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, 9)
                self.proc.wait()
