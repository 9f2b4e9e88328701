#!/usr/bin/env python3
"""Start-up time of the whole launcher under Wine on the keep path: the client installed and
complete, the patch server up and offering nothing newer. For each start it measures, from the
process start:

  - to the worker's "patch_worker: after sync" line in the log (the embedded client checked);
  - to its "patch_worker: auto_patch=" line (the update check done);
  - to the main window being shown (the web view's resize that showing the window brings, after
    the navigation, in the stand-in runtime's transcript).

Next to it, in the same run and interleaved with it, the floor: the time Wine takes to start and
end a GUI program that returns at once (startup_floor.exe). Figures are medians over the runs.

The launcher is the end-to-end tests' build (tests/e2e), run the way those tests run it: a private
copy with the stand-in runtime beside it, in a Wine prefix of its own, on a harness (display,
prefixes, certificate authority) of its own below the build tree, which is torn down at the end.

Seen on a machine of this project's kind (Debian 12, Wine 8.0, 15 cores, 21 runs): floor 51 ms;
after sync 182 ms (3.6 x floor); auto_patch= 442 ms (8.7 x); main window shown 471 ms (9.3 x).
The launcher's own log puts about 40 ms between its start-up line and the after-sync line, so
most of the first figure lies before that line (process start, libraries, COM, common
controls); the step to the auto_patch line is the one HTTPS request for the patch list (WinHTTP's
first TLS connection in the process).

Usage: bench/startup_bench.py [--build build/win] [--runs 15]"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def cache_value(build, key):
    text = (build / "CMakeCache.txt").read_text()
    match = re.search(r"^%s:[A-Z]+=(.*)$" % key, text, re.M)
    if not match:
        raise SystemExit("no %s in %s/CMakeCache.txt (build the win tree first)" % (key, build))
    return match.group(1)


def poll(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return time.monotonic()
        time.sleep(0.001)
    raise RuntimeError("timed out waiting for " + what)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "win")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    build = args.build.resolve()
    harness = build / "bench-harness"
    os.environ["VARNHOLT_HARNESS"] = str(harness)
    os.environ["VARNHOLT_ARTIFACTS"] = str(harness / "artifacts")
    subprocess.run([str(ROOT / "tests" / "harness" / "setup.sh"), str(harness),
                    str(build / "tests")], check=True, stdout=subprocess.DEVNULL)
    sys.path.insert(0, str(ROOT / "tests" / "e2e"))
    import road_fixture as rf
    wh = rf.wh
    port = int(cache_value(build, "VARNHOLT_E2E_PORT"))
    exe = build / "tests" / "e2e" / "launcher" / "VarnholtDesktop.exe"
    floor_exe = build / "bench" / "startup_floor.exe"
    served = harness / "artifacts" / "served"
    (served / "win").mkdir(parents=True, exist_ok=True)
    (served / "win" / "patches.txt").write_text("1003.zip\n")
    server = None
    try:
        rf.make_prefix(build / "tests")
        server = rf.HttpsServer(pki=harness / "pki", root=served, port=port).start()

        def start_launcher(name):
            run = rf.Launch(exe, build / "standin", build / "tests", name)
            run.start()
            return run

        def finish(run):
            wh.wait_for(lambda: run.close(rf.MAIN_CLASS), 30, interval=0.1, what="the close")
            if run.wait(30) != 0:
                raise RuntimeError("the launcher did not exit with 0")

        def shown(run):
            lines = run.transcript_lines()
            navigated = next((i for i, l in enumerate(lines) if l.startswith("WebView.Navigate ")),
                             None)
            return navigated is not None and "Controller.put_IsVisible 1" in lines[navigated:]

        # The first start installs the embedded client; it is not measured.
        run = start_launcher("install")
        poll(lambda: shown(run), 120, "the first start's main window")
        finish(run)

        sync_done, patch_done, window_shown, floor = [], [], [], []
        for i in range(args.runs):
            begin = time.monotonic()
            subprocess.run([str(wh.WINE_RUN), str(floor_exe)], env=wh.environment(), check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            floor.append(time.monotonic() - begin)

            # The last run's log stays until the new process empties it.
            (wh.data_root() / "launcher.log").unlink()
            run = start_launcher("keep-%02d" % i)
            synced = poll(lambda: any(m.startswith("patch_worker: after sync ")
                                      for m in wh.log_messages()), 60, "the after-sync line")
            logged = poll(lambda: any(m.startswith("patch_worker: auto_patch=noop ")
                                      for m in wh.log_messages()), 60, "the auto_patch line")
            visible = poll(lambda: shown(run), 60, "the main window")
            sync_done.append(synced - run.started)
            patch_done.append(logged - run.started)
            window_shown.append(visible - run.started)
            finish(run)
            if "patch_worker: after sync version=1003 index=1 stamp=1" not in wh.log_messages():
                raise RuntimeError("not the keep path: %r" % wh.log_messages())
    finally:
        if server:
            server.stop()
        rf.stop_prefix()
        subprocess.run([str(ROOT / "tests" / "harness" / "teardown.sh"), str(harness)])

    def ms(values):
        return "median %7.1f ms  (min %7.1f, max %7.1f)" % (
            statistics.median(values) * 1000, min(values) * 1000, max(values) * 1000)

    floor_median = statistics.median(floor)
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    print("startup_bench: keep path, %d runs, %s" % (args.runs, wine))
    print("  floor: trivial GUI exe, start to exit       " + ms(floor))
    print("  launcher: start to patch_worker after sync  " + ms(sync_done) +
          "  = %.2f x floor" % (statistics.median(sync_done) / floor_median))
    print("  launcher: start to patch_worker auto_patch= " + ms(patch_done) +
          "  = %.2f x floor" % (statistics.median(patch_done) / floor_median))
    print("  launcher: start to main window shown        " + ms(window_shown) +
          "  = %.2f x floor" % (statistics.median(window_shown) / floor_median))


if __name__ == "__main__":
    main()
