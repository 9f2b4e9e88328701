#!/usr/bin/env python3
"""The start that goes back to the previous client, against a plain start, under Wine with a
client of 50 MB. The rollback is two renames (the failed client aside, the previous one in), the
held mark, and the failed client's deletion while the splash shows its notice for a second; the
goal is that such a start reaches the main window within 1.3 x a plain start's time plus that
second.

Each round runs both starts once, in an order that alternates from round to round, from data
folders laid out afresh: for the plain start a 50 MB client installed (newer than the embedded
one, nothing newer offered); for the rollback the same client on trial after two failed starts,
with the 50 MB client it replaced in dist_prev. Each is timed from the process start to the main
window being shown (the web view made visible after the navigation, in the stand-in runtime's
transcript). Figures are the median and the spread over the rounds; the ratio
(rollback - 1 s) / plain is taken within each round.

The launcher is the start-up benchmark's (bench/launcher), with the stand-in runtime beside a
private copy of it, in a Wine prefix of its own on a harness of its own below the build tree.

Usage: bench/rollback_bench.py [--build build/win] [--rounds 11] [--mb 50]"""
import os
import random
import shutil
import subprocess
import sys
import time

from bench_common import cache_value, close_launcher, fixture, main_window_shown, \
    serve_patch_list, spread, start_harness, stop_harness, wine_arguments

NOTICE_S = 1.0
GOAL = 1.3


def lay_client(folder, version, megabytes, patch_url, host):
    """A complete client of about `megabytes` MB: the files the completeness check asks for and
    assets of 256 KiB each."""
    folder.mkdir(parents=True)
    (folder / "index.html").write_text("<html><head></head><body>v%d</body></html>" % version)
    (folder / "varnholt-client-3f9a2c1b.js").write_text("// main bundle v%d\n" % version)
    (folder / "varnholt_client_bg.wasm").write_bytes(b"\0asm\1\0\0\0")
    (folder / "version.txt").write_text("%d\n" % version)
    (folder / "server.json").write_text('{"server_host": "%s", "realm": "Varnholt", '
                                        '"win_patch_url": "%s"}\n' % (host, patch_url))
    assets = folder / "assets"
    assets.mkdir()
    rng = random.Random(version)
    piece = 256 * 1024
    for i in range(megabytes * 1024 * 1024 // piece):
        (assets / ("a%04d.bin" % i)).write_bytes(rng.randbytes(piece))


def main():
    parser = wine_arguments(__doc__, rounds=11)
    parser.add_argument("--mb", type=int, default=50)
    args = parser.parse_args()
    build = args.build.resolve()
    harness = start_harness(build, "bench-harness")
    rf = fixture("e2e", "road_fixture")
    wh = rf.wh
    port = int(cache_value(build, "VARNHOLT_E2E_PORT"))
    exe = build / "bench" / "launcher" / "VarnholtDesktop.exe"
    served = serve_patch_list(harness / "artifacts" / "served", "1003.zip")
    patch_url = "https://localhost:%d/win/patches.txt" % port
    host = "localhost:%d" % port
    templates = harness / "artifacts" / "rollback-clients"
    shutil.rmtree(templates, ignore_errors=True)
    lay_client(templates / "trial", 1005, args.mb, patch_url, host)
    lay_client(templates / "previous", 1004, args.mb, patch_url, host)
    results = {"plain": [], "rollback": []}
    server = None
    try:
        rf.make_prefix(build / "tests")
        server = rf.HttpsServer(pki=harness / "pki", root=served, port=port).start()

        def lay_out(kind):
            data = wh.data_root()
            for name in ("dist", "dist_prev", "dist_old", "probation.txt", "held_versions.txt",
                         "launcher.log"):
                path = data / name
                if path.is_dir():
                    shutil.rmtree(path)
                elif path.exists():
                    path.unlink()
            data.mkdir(parents=True, exist_ok=True)
            shutil.copytree(templates / "trial", data / "dist")
            if kind == "rollback":
                shutil.copytree(templates / "previous", data / "dist_prev")
                (data / "probation.txt").write_text("version=1005\nprevious=1004\n"
                                                    "failed_starts=2\nstart_open=0\ncommitted=0\n")
            subprocess.run(["sync"], check=True)

        def one(kind, i):
            lay_out(kind)
            run = rf.Launch(exe, build / "standin", build / "tests", "%s-%02d" % (kind, i))
            run.start()
            deadline = time.monotonic() + 90
            while True:
                if time.monotonic() > deadline:
                    raise RuntimeError("no main window; log %r" % wh.log_messages())
                if main_window_shown(run.transcript_lines()):
                    shown = time.monotonic() - run.started
                    break
                time.sleep(0.001)
            close_launcher(rf, run)
            log = wh.log_messages()
            rolled = "patch_worker: rolled back version=1005 to=1004" in log
            if rolled != (kind == "rollback"):
                raise RuntimeError("%s start, log %r" % (kind, log))
            results[kind].append(shown)

        # A first start of each, not measured: the prefix's and the runtime's first costs.
        one("plain", 0)
        one("rollback", 0)
        results = {"plain": [], "rollback": []}
        for i in range(args.rounds):
            order = ["plain", "rollback"] if i % 2 == 0 else ["rollback", "plain"]
            for kind in order:
                one(kind, i + 1)
    finally:
        if server:
            server.stop()
        rf.stop_prefix()
        stop_harness(harness)
        shutil.rmtree(templates, ignore_errors=True)

    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    load = os.getloadavg()
    print("rollback_bench: %d MB client, %d paired rounds, %s, load average %.1f %.1f %.1f on %d "
          "cores" % (args.mb, args.rounds, wine, *load, os.cpu_count()))
    print("  plain start to main window      " + spread([x * 1000 for x in results["plain"]],
                                                      "%7.1f ms"))
    print("  rollback start to main window   " + spread([x * 1000 for x in results["rollback"]],
                                                      "%7.1f ms"))
    ratios = [(r - NOTICE_S) / p for r, p in zip(results["rollback"], results["plain"])]
    print("  (rollback - %.0f s notice) / plain " % NOTICE_S + spread(ratios, "%5.2f x")
          + "  goal <= %.1f" % GOAL)
    median = sorted(ratios)[len(ratios) // 2]
    print("  goal: median %.2f x %s" % (median, "met" if median <= GOAL else "MISSED"))
    return 0 if median <= GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
