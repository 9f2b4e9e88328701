#!/usr/bin/env python3
"""Peak memory of a differential update whose changed entries share requests of up to 8 MiB:
run_auto_patch in update_tool.exe under Wine against Debian's nginx (a real static host, the
harness's certificate), in paired, interleaved rounds of two cases on the same 40 MB client:

  - shared: 40 changed neighbours of 512 KiB (that deflate cannot shrink), fetched in requests of
    up to 8 MiB, each carrying several entries;
  - floor (the peer): the same update with one changed 512 KiB entry, which costs the process,
    WinHTTP, TLS, zlib, the file list and the hashing of the kept files, and nothing that grows
    with a request's size.

Each round installs the old client afresh and reads the tool's peak working set. Figures: the
median and spread of each case's peak, and of the paired growth (shared minus floor of the same
round). Goal: the growth's median within 2 MiB, a quarter of one request: a request's body goes
to the staged files as it arrives, neither the request nor an entry is held whole.

Runs on a harness of its own below the build tree, torn down at the end.

Usage: bench/delta_memory_bench.py [--build build/win] [--rounds 5]"""
import random
import statistics
import subprocess
import sys

from bench_common import ROOT, fixture, spread, start_harness, stop_harness, wine_arguments

MIB = 1 << 20
KIB = 1 << 10
CHANGED = 40


def client(config, version, changed):
    files = {"index.html": b"<html>bench</html>", "varnholt-client-3f9a2c1b.js": b"main",
             "varnholt_client_bg.wasm": b"\0asm\1\0\0\0", "server.json": config.encode(),
             "version.txt": b"%d\n" % version}
    for i in range(80):
        seed = 100000 * version + i if i < changed else i
        files["assets/piece%02d.bin" % i] = random.Random(seed).randbytes(512 * KIB)
    return files


def main():
    args = wine_arguments(__doc__, rounds=5).parse_args()
    build = args.build.resolve()
    harness = start_harness(build, "delta-memory-bench-harness")
    uf = fixture("updater", "update_fixture")
    NginxServer = fixture("harness", "nginx_server").NginxServer
    tool = build / "tests" / "updater" / "update_tool.exe"
    root = harness / "artifacts" / "delta-memory"
    peaks = {"shared": [], "floor": []}
    try:
        cases = {}
        for case, changed in (("shared", CHANGED), ("floor", 1)):
            served = root / case
            win = served / "win"
            win.mkdir(parents=True, exist_ok=True)
            host = NginxServer(harness / "pki", served, work=root / ("nginx-" + case)).start()
            config = uf.manifest(host.url("/win/patches.txt"))
            old = client(config, 1005, changed)
            for version, files in ((1005, old), (1006, client(config, 1006, changed))):
                folder = root / ("client-%s-%d" % (case, version))
                uf.install(folder, files)
                subprocess.run([sys.executable, str(ROOT / "tools" / "publish_patch.py"),
                                str(folder), "--version", str(version), "--out", str(win)],
                               check=True, capture_output=True)
            cases[case] = (host, old)
        try:
            for round_number in range(args.rounds):
                order = ["shared", "floor"] if round_number % 2 == 0 else ["floor", "shared"]
                for case in order:
                    host, old = cases[case]
                    data = root / "data"
                    subprocess.run(["rm", "-rf", str(data)], check=True)
                    uf.install(data / "dist", old)
                    run = uf.run_tool(tool, data, timeout=600, log=True)
                    log = (data / "launcher.log").read_text(errors="replace")
                    if run.result != "updated" or run.peak_ws is None or \
                            "patch_worker: delta name=1006.zip" not in log:
                        raise RuntimeError("round %d, %s: no differential update was installed"
                                           % (round_number, case))
                    peaks[case].append(run.peak_ws / MIB)
        finally:
            for host, _ in cases.values():
                host.stop()
            subprocess.run(["rm", "-rf", str(root / "data")], check=True)
    finally:
        stop_harness(harness)
    growth = [shared - floor for shared, floor in zip(peaks["shared"], peaks["floor"])]
    goal = 2.0
    print("%d changed entries of 512 KiB in requests of up to 8 MiB, %d rounds" % (
        CHANGED, args.rounds))
    print("peak working set, shared: " + spread(peaks["shared"], "%.1f MiB"))
    print("peak working set, floor:  " + spread(peaks["floor"], "%.1f MiB"))
    print("growth over the floor:    " + spread(growth, "%.1f MiB"))
    verdict = statistics.median(growth) <= goal
    print("goal (growth within %.1f MiB): %s" % (goal, "met" if verdict else "NOT met"))
    return 0 if verdict else 1


if __name__ == "__main__":
    sys.exit(main())
