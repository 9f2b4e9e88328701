"""Pieces of the end-to-end tests and the start-up benchmark: a Wine prefix of their own, demo
client archives packed by tools/pack_client.py, the patch server on the launcher's built-in port,
and one start of a private copy of the launcher with the stand-in runtime beside it.

The prefix is a copy of the harness's 96-dpi prefix (so the run's certificate authority is trusted
in it) with its own wineserver: the launcher's data folder, its windows and its processes are then
out of reach of every other test of the run, and window_tool.exe finds only this launcher's
windows. The system folder is hard-linked, the rest copied."""
import io
import os
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "harness"))
os.environ["VARNHOLT_PREFIX"] = "e2e"

import winharness as wh  # noqa: E402
from https_server import HttpsServer, Route  # noqa: E402,F401

SPLASH_CLASS = "VarnholtSplashWindowClass"
MAIN_CLASS = "VarnholtDesktopWindowClass"


def _wine_env():
    return wh.environment()


# What Wine lays out in a prefix's drive C; anything else there is a test's own.
_PREFIX_FOLDERS = {"Program Files", "Program Files (x86)", "ProgramData", "users", "windows"}


def _passing_work(folder, names):
    """What not to copy of a profile in use: the temporary folders' contents (the folders stay)
    and the launcher's data folder."""
    if Path(folder).name == "Temp":
        return names
    return [n for n in names if n == "VarnholtDesktop"]


def _copy_if_still_there(source, target):
    try:
        shutil.copy2(source, target)
    except FileNotFoundError:
        pass


def _copy_entry(flags, source, target):
    """cp with `flags`; an entry that went away meanwhile (the server's registry saves go through
    a temporary file that is then renamed) is no loss."""
    done = subprocess.run(["cp", flags, str(source), str(target)])
    if done.returncode != 0 and source.exists():
        raise RuntimeError("cp %s %s failed with %d" % (flags, source, done.returncode))


def _start_server():
    """The prefix's persistent server; it goes away by itself a minute after the last process,
    should the run end without stop_prefix."""
    subprocess.Popen(["setsid", "wineserver", "-p60"], env=_wine_env(), stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).wait(30)


def make_prefix(tools):
    """Lays out prefix-e2e afresh from prefix-main, starts its wineserver and trusts the run's
    certificate authority in it (prefix-main's server may not have saved that to disk yet).
    `tools` is the folder with the harness's trust_ca.exe."""
    source = wh.harness_dir() / "prefix-main"
    target = wh.prefix_dir()
    if target.exists():
        stop_prefix()
        shutil.rmtree(target)
    target.mkdir()
    for entry in source.iterdir():
        if entry.name == "wineserver":
            continue
        if entry.name == "drive_c":
            continue
        _copy_entry("-a", entry, target / entry.name)
    (target / "drive_c").mkdir()
    for entry in (source / "drive_c").iterdir():
        if entry.name not in _PREFIX_FOLDERS:
            # Scratch folders of tests running in prefix-main meanwhile: they come and go while
            # this copy runs, and belong to their test alone.
            continue
        if entry.name == "users":
            # Other tests work in prefix-main's profile meanwhile: their temporary folders and
            # the launcher's data folder come and go, and are of no use here.
            try:
                shutil.copytree(entry, target / "drive_c" / entry.name, symlinks=True,
                                ignore=_passing_work,
                                copy_function=_copy_if_still_there)
            except shutil.Error as error:
                # A folder that went away while it was being copied is no loss either.
                lost = [e for e in error.args[0] if "No such file" not in e[2]]
                if lost:
                    raise
            continue
        # The system folder is large and only read; profile files in it are written in place,
        # so those are real copies.
        flags = "-al" if entry.name == "windows" else "-a"
        _copy_entry(flags, entry, target / "drive_c" / entry.name)
    for ini in (target / "drive_c" / "windows").glob("*.ini"):
        data = ini.read_bytes()
        ini.unlink()
        ini.write_bytes(data)
    shutil.rmtree(wh.data_root(), ignore_errors=True)
    # A persistent server for the whole run.
    _start_server()
    # The first program starts the prefix's own system processes, which live on with the server:
    # they must not inherit a pipe that a later caller waits on, so its output goes nowhere.
    trusted = subprocess.run([str(wh.WINE_RUN), str(Path(tools) / "trust_ca.exe"),
                              wh.windows_path(wh.harness_dir() / "pki" / "ca.der")],
                             env=_wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, timeout=120)
    if trusted.returncode != 0:
        raise RuntimeError("trust_ca.exe failed with %d" % trusted.returncode)


def restart_prefix(tools, work_area):
    """Starts the prefix's server and its system processes again with `work_area` (x, y, width,
    height) set on the display, or with none: Wine's desktop process takes the work area from
    the display only when it starts. Only tests holding the display lock may do this, and they
    set it back before they end."""
    stop_prefix()
    wh.set_root_work_area(work_area)
    _start_server()
    # As in make_prefix: the first program starts the system processes with no pipe open.
    subprocess.run([str(wh.WINE_RUN), str(Path(tools) / "window_tool.exe"), "info", "none"],
                   env=_wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)


def stop_prefix():
    subprocess.run(["wineserver", "-k"], env=_wine_env(), stdin=subprocess.DEVNULL,
                   capture_output=True, timeout=60)


# The patch server -------------------------------------------------------------------------------

def start_patch_server(root, routes, port):
    """The harness's HTTPS server on the launcher's built-in port, serving `routes` and the files
    below `root`."""
    server = HttpsServer(pki=wh.harness_dir() / "pki", root=root, routes=routes, port=port)
    deadline = time.monotonic() + 60
    while True:
        try:
            return server.start()
        except OSError:
            # The port is this tree's own; a run still closing may hold it for a moment.
            if time.monotonic() > deadline:
                raise
            time.sleep(0.5)


# Demo client archives -------------------------------------------------------------------------

def pack_client(out, version, patch_url, server_host, realm="Varnholt", extra=None):
    """Packs democlient/ (plus `extra`: relative name -> bytes) as the build packs it."""
    src = out.parent / (out.stem + "-src")
    shutil.rmtree(src, ignore_errors=True)
    shutil.copytree(SOURCE / "democlient", src)
    for name, data in (extra or {}).items():
        path = src / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    subprocess.run([sys.executable, str(SOURCE / "tools" / "pack_client.py"), "--src", str(src),
                    "--out", str(out), "--version", str(version), "--server-host", server_host,
                    "--realm", realm, "--patch-url", patch_url], check=True, capture_output=True)
    shutil.rmtree(src)
    return out


def archive_files(archive):
    """name -> bytes of a client archive, as its installed folder holds them."""
    data = archive if isinstance(archive, bytes) else Path(archive).read_bytes()
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return {i.filename: z.read(i) for i in z.infolist() if not i.is_dir()}


tree = wh.read_tree
write_tree = wh.write_tree
names = wh.data_names


def incompressible(size, seed):
    """`size` bytes that deflate cannot shrink (a simple LCG), the same for the same seed."""
    out = bytearray(size)
    x = seed or 1
    for i in range(size):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def trial_record(version, previous, failed, start_open, committed=0):
    """probation.txt as the launcher writes it."""
    return ("version=%d\nprevious=%d\nfailed_starts=%d\nstart_open=%d\ncommitted=%d\n"
            % (version, previous, failed, start_open, committed)).encode()


# One start of the launcher ----------------------------------------------------------------------

class Launch:
    """A private copy of the launcher with the stand-in runtime beside it, its transcript, scenario
    and output folder kept in the test's artefacts."""

    def __init__(self, exe, standin, tools, name, scenario="", args=()):
        self.folder, self.exe = wh.private_launcher(name, exe, standin)
        self.window_tool = Path(tools) / "window_tool.exe"
        self.transcript = self.folder / "transcript.txt"
        self.out = self.folder / "out"
        scenario_file = self.folder / "scenario.txt"
        scenario_file.write_text(scenario)
        self.env = {"VARNHOLT_STANDIN_TRANSCRIPT": wh.windows_path(self.transcript),
                    "VARNHOLT_STANDIN_SCENARIO": wh.windows_path(scenario_file),
                    "VARNHOLT_STANDIN_OUT": wh.windows_path(self.out)}
        self.args = list(args)
        self.proc = None
        self.started = None

    def start(self):
        self.started = time.monotonic()
        self.proc = wh.start(self.exe, self.args, extra_env=self.env, cwd=str(self.folder))
        return self

    def log(self):
        return wh.log_messages()

    def wait_log(self, prefix, timeout=60):
        """Waits for a log line starting with `prefix`; returns it."""
        def seen():
            self.check_running()
            return next((m for m in self.log() if m.startswith(prefix)), None)
        return wh.wait_for(seen, timeout, interval=0.02, what="log line " + prefix)

    def check_running(self):
        if self.proc.poll() is not None:
            raise AssertionError("the launcher ended early with %d; log: %r"
                                 % (self.proc.returncode, self.log()))

    def tool(self, *args):
        return wh.run(self.window_tool, list(args), timeout=60)

    def window(self, cls):
        """(visible, x, y, width, height, title) of the window of that class, or None."""
        result = self.tool("info", cls)
        if result.returncode != 0:
            return None
        fields = result.stdout.decode("utf-8", "replace").rstrip("\r\n").split(" ", 5)
        return (fields[0] == "1", *[int(v) for v in fields[1:5]],
                fields[5] if len(fields) > 5 else "")

    def wait_main_shown(self, timeout=60):
        def shown():
            self.check_running()
            info = self.window(MAIN_CLASS)
            return info if info and info[0] else None
        return wh.wait_for(shown, timeout, interval=0.1, what="the main window")

    def close(self, cls):
        return self.tool("close", cls).returncode == 0

    def wait(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the launcher did not end within %d s" % timeout)

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(30)

    def transcript_lines(self):
        return wh.text_lines(self.transcript)

    def answered(self, n):
        """The output folder's record of request n: its fields and its body."""
        base = self.out / ("request-%03d" % n)
        fields = dict(line.split("=", 1) for line in
                      (base.parent / (base.name + ".txt")).read_text().splitlines() if "=" in line)
        body = base.parent / (base.name + ".body")
        return fields, body.read_bytes() if body.exists() else None
