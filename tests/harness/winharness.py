"""Helpers for tests that drive Windows programs from the Linux side: running them in the harness
prefix, finding the launcher's data folder, taking screenshots and reading their pixels.

Only the standard library is used; screenshots go through xwd and ImageMagick's convert."""
import glob
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
WINE_RUN = HERE / "wine-run"


def harness_dir():
    return Path(os.environ["VARNHOLT_HARNESS"])


def prefix_dir():
    return harness_dir() / ("prefix-" + os.environ.get("VARNHOLT_PREFIX", "main"))


def environment(extra=None):
    env = dict(os.environ)
    env_file = harness_dir() / "env"
    if env_file.exists():
        for line in env_file.read_text().splitlines():
            if line.startswith("export ") and "=" in line:
                key, value = line[len("export "):].split("=", 1)
                env[key] = value
    env["WINEPREFIX"] = str(prefix_dir())
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    if extra:
        env.update(extra)
    return env


def local_appdata():
    """The prefix's %LOCALAPPDATA% as a Linux path."""
    users = [p for p in glob.glob(str(prefix_dir() / "drive_c" / "users" / "*"))
             if os.path.basename(p) not in ("Public", "public")]
    if not users:
        raise RuntimeError("no user profile in the prefix")
    return Path(users[0]) / "AppData" / "Local"


def windows_local_appdata():
    return "C:\\users\\" + local_appdata().parent.parent.name + "\\AppData\\Local"


def data_root():
    return local_appdata() / "VarnholtDesktop"


def windows_path(path):
    """A Linux path as Wine sees it on drive Z:."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def start(program, args=(), extra_env=None, cwd=None):
    """Starts a Windows program under Wine; returns the Popen (its output is dropped)."""
    return subprocess.Popen([str(WINE_RUN), str(program), *args], env=environment(extra_env),
                            cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


class HoldingTool:
    """A Windows tool of the tests that holds something (a file, a hook) from the line `ready` it
    prints once it has it until release() closes its standard input."""

    def __init__(self, exe, args, ready):
        self.proc = subprocess.Popen([str(WINE_RUN), str(exe), *args], env=environment(),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        line = self.proc.stdout.readline()
        if line.strip() != ready:
            self.release()
            raise RuntimeError("%s: %r" % (Path(exe).name, line))

    def release(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(30)
        self.proc.stdout.close()


def wait_or_kill(proc, timeout):
    """The exit code of a started program; one still running after timeout seconds is killed
    (and the wait's TimeoutExpired goes on to the caller)."""
    try:
        return proc.wait(timeout)
    finally:
        if proc.poll() is None:
            proc.kill()


def run(program, args=(), extra_env=None, timeout=60):
    """Runs a Windows program under Wine to its end; returns the CompletedProcess.

    Wine can fail to start a process when a randomised mapping lies where it maps its shared
    user data: the process ends with 1 and writes nothing. wine-run turns randomisation off
    where the system allows it (wine_command.sh); where it does not, this is the guard. The
    harness's tools never end with 1 and the test programs print whenever they fail, so that
    outcome is taken as Wine's and the program is started again (at most twice)."""
    for attempt in range(3):
        done = subprocess.run([str(WINE_RUN), str(program), *args], env=environment(extra_env),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        if done.returncode != 1 or done.stdout or done.stderr:
            return done
        sys.stderr.write("winharness: %s ended with 1 and no output; started again\n"
                         % Path(program).name)
    return done


def private_launcher(name, exe, standin=None, exe_name="VarnholtDesktop.exe", home=""):
    """A fresh folder `name` among the test's artefacts with a private copy of the launcher in it
    (in its subfolder `home` when given), and the stand-in WebView2Loader.dll from the folder
    `standin` beside the copy when given. Returns (folder, path of the copy)."""
    folder = artifacts_dir() / name
    shutil.rmtree(folder, ignore_errors=True)
    target = folder / home
    target.mkdir(parents=True)
    shutil.copy2(exe, target / exe_name)
    if standin is not None:
        shutil.copy2(Path(standin) / "WebView2Loader.dll", target / "WebView2Loader.dll")
    return folder, target / exe_name


def text_lines(path):
    """The lines of a text file that a program under test writes; none while it is missing."""
    try:
        return Path(path).read_text("utf-8", "replace").splitlines()
    except FileNotFoundError:
        return []


def read_tree(folder):
    """relative path (with "/") -> bytes, for every file below the folder."""
    out = {}
    folder = Path(folder)
    for path in sorted(folder.rglob("*")):
        if path.is_file():
            out[path.relative_to(folder).as_posix()] = path.read_bytes()
    return out


def write_tree(folder, files):
    """Replaces the folder with exactly these files (relative path with "/" -> bytes)."""
    shutil.rmtree(folder, ignore_errors=True)
    for name, data in files.items():
        path = Path(folder) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def entry_names(folder):
    """The sorted names directly in the folder; empty when it does not exist."""
    return sorted(p.name for p in Path(folder).iterdir()) if Path(folder).exists() else []


# Every data folder keeps its install id from its first answered update check on; the tests of
# what an update leaves in the data folder leave it out (the rollout tests read it).
INSTALL_ID = "install_id.txt"


def data_names(folder):
    """entry_names of a data folder without its install id."""
    return [name for name in entry_names(folder) if name != INSTALL_ID]


def wait_for(predicate, timeout=20.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out waiting for " + what)


def read_log(root=None):
    path = (root or data_root()) / "launcher.log"
    try:
        return path.read_bytes().decode("utf-8", "replace")
    except FileNotFoundError:
        return ""


def log_messages(root=None):
    """The log's entries without their time prefix."""
    return [line[15:] for line in read_log(root).split("\r\n") if line]


def artifacts_dir():
    d = Path(os.environ.get("VARNHOLT_ARTIFACTS", "/tmp/varnholt-artifacts"))
    d.mkdir(parents=True, exist_ok=True)
    return d


class Image:
    """An RGB image read from a PPM file."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, rect, colour, tolerance=0):
        left, top, right, bottom = rect
        n = 0
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                p = self.pixel(x, y)
                if all(abs(a - b) <= tolerance for a, b in zip(p, colour)):
                    n += 1
        return n


def _read_ppm(raw):
    parts = []
    pos = 0
    while len(parts) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos) + 1
            continue
        end = pos
        while not raw[end:end + 1].isspace():
            end += 1
        parts.append(raw[pos:end])
        pos = end
    pos += 1
    assert parts[0] == b"P6" and parts[3] == b"255"
    return Image(int(parts[1]), int(parts[2]), raw[pos:])


def screenshot(name, window_id=None):
    """Takes a screenshot of the display (or one X window), keeps it as <name>.png among the test's
    artefacts and returns it as an Image."""
    env = environment()
    target = ["-id", str(window_id)] if window_id else ["-root"]
    # xwd can fail now and then while other programs' windows appear and vanish: try again.
    for attempt in range(5):
        xwd = subprocess.run(["xwd", "-silent", *target], env=env, capture_output=True)
        if xwd.returncode == 0 or attempt == 4:
            break
        time.sleep(0.2)
    xwd.check_returncode()
    png = artifacts_dir() / (name + ".png")
    subprocess.run(["convert", "xwd:-", str(png)], input=xwd.stdout, check=True)
    ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd.stdout, capture_output=True,
                         check=True)
    return _read_ppm(ppm.stdout)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=environment(), capture_output=True, text=True)


def set_root_work_area(area):
    """Sets _NET_WORKAREA on the harness display's root window to (x, y, width, height), as a
    window manager with a panel does, or removes it for None. Wine's desktop process reads it
    once, when it starts, for the primary monitor's work area. libX11 through ctypes, so that no
    X utility package is needed."""
    import ctypes
    import ctypes.util
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_void_p, ctypes.c_int]
    x11.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(environment()["DISPLAY"].encode())
    if not display:
        raise RuntimeError("cannot open the harness display")
    try:
        root = x11.XDefaultRootWindow(display)
        atom = x11.XInternAtom(display, b"_NET_WORKAREA", 0)
        if area is None:
            x11.XDeleteProperty(display, root, atom)
        else:
            # Format 32 is passed as C longs; 6 is XA_CARDINAL, 0 PropModeReplace.
            values = (ctypes.c_long * 4)(*area)
            x11.XChangeProperty(display, root, atom, 6, 32, 0, values, 4)
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def find_windows(title, pid=None, timeout=10.0):
    """X windows whose name holds `title` (of process `pid` when given). A search can come back
    empty while other programs' windows come and go, so it is repeated for up to `timeout` s;
    an empty list when none turns up."""
    args = ["search", "--all", "--name", title] if pid is None else \
        ["search", "--all", "--pid", str(pid), "--name", title]

    def found():
        return [int(w) for w in xdotool(*args).stdout.split()]
    try:
        return wait_for(found, timeout, interval=0.2, what="an X window named " + title)
    except AssertionError:
        return []


def focus_window(window, timeout=10.0):
    """Gives the X focus to `window` and waits until the X server reports it there."""
    def focused():
        xdotool("windowfocus", str(window))
        return xdotool("getwindowfocus").stdout.strip() == str(window)
    wait_for(focused, timeout, interval=0.2, what="the X focus on window %d" % window)
