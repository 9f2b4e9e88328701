#!/usr/bin/env python3
"""Peak memory of a full-archive update of about 200 MB against the largest entry it holds:
run_auto_patch in update_tool.exe under Wine against the harness's HTTPS patch server, in paired,
interleaved rounds of two cases:

  - full: the update downloads the archive, hashes it, reads its version and extracts it, all
    from the file;
  - floor (the peer): the same process doing the same update of a small client, which costs the
    process, WinHTTP, TLS and zlib and nothing that grows with the archive.

Each round installs the old client afresh and reads the tool's peak working set. Figures: the
median and spread of each case's peak, and of the paired growth (full minus floor of the same
round) against the largest entry. Goal: the growth's median within the largest entry + 8 MiB.

Runs on a harness (display, prefixes, certificate authority) of its own below the build tree,
torn down at the end.

With --files N the full case is instead a client of N small files (0.2 to 2 KB, a web client's
chunks), and the goal is the growth per entry: the growth's median at most 8 MiB at 50,000 files
(0.15 KiB an entry over what the floor holds).

Usage: bench/full_update_memory_bench.py [--build build/win] [--rounds 7] [--mb 200] [--files N]"""
import random
import statistics
import subprocess
import sys

from bench_common import fixture, serve_patch_list, spread, start_harness, stop_harness, \
    wine_arguments

MIB = 1 << 20


def big_client(uf, patch_url, total_mb):
    """A client of about `total_mb` MiB: a 32 MiB deflated entry that deflate cannot shrink (the
    largest), 4 MiB deflated ones and 8 MiB stored ones, and the small files of a client."""
    files = uf.client_files(1005, server_json=uf.manifest(patch_url), extra_files=40)
    noise = random.Random(1005)
    files["assets/largest.data"] = noise.randbytes(32 * MIB)
    left = total_mb - 32
    for i in range(10):
        files["assets/music%02d.ogg" % i] = noise.randbytes(4 * MIB)
    left -= 40
    for i in range(max(0, left // 8)):
        files["assets/pack%02d.bin" % i] = noise.randbytes(8 * MIB)
    return files


def small_files_client(uf, patch_url, count):
    """A client of `count` small files in 500 folders, as a bundler splits a web client."""
    files = uf.client_files(1005, server_json=uf.manifest(patch_url), extra_files=40)
    noise = random.Random(count)
    for i in range(count - len(files)):
        files["chunks/%03d/part-%05d.js" % (i % 500, i)] = noise.randbytes(noise.randrange(200, 2000))
    return files


def main():
    parser = wine_arguments(__doc__, rounds=7)
    parser.add_argument("--mb", type=int, default=200)
    parser.add_argument("--files", type=int)
    args = parser.parse_args()
    build = args.build.resolve()
    harness = start_harness(build, "full-memory-bench-harness")
    uf = fixture("updater", "update_fixture")
    tool = build / "tests" / "updater" / "update_tool.exe"
    root = harness / "artifacts" / "full-memory"
    served = serve_patch_list(root / "served", "1005.zip")
    peaks = {"full": [], "floor": []}
    server = uf.PatchServer(served).start()
    try:
        patch_url = server.url("/win/patches.txt")
        clients = {"full": small_files_client(uf, patch_url, args.files) if args.files else
                   big_client(uf, patch_url, args.mb),
                   "floor": uf.client_files(1005, server_json=uf.manifest(patch_url),
                                            extra_files=40)}
        archives = {case: uf.zip_bytes(files) for case, files in clients.items()}
        largest = max(len(v) for v in clients["full"].values())
        old_files = uf.client_files(1003, server_json=uf.manifest(patch_url))
        for round_number in range(args.rounds):
            order = ["full", "floor"] if round_number % 2 == 0 else ["floor", "full"]
            for case in order:
                data = root / "data"
                subprocess.run(["rm", "-rf", str(data)], check=True)
                uf.install(data / "dist", old_files)
                server.routes["/win/1005.zip"] = uf.Route(body=archives[case])
                run = uf.run_tool(tool, data, timeout=600)
                if run.result != "updated" or run.peak_ws is None:
                    raise RuntimeError("round %d, %s: the update was not installed" %
                                       (round_number, case))
                peaks[case].append(run.peak_ws / MIB)
            subprocess.run(["rm", "-rf", str(root / "data")], check=True)
    finally:
        server.stop()
        stop_harness(harness)
    growth = [full - floor for full, floor in zip(peaks["full"], peaks["floor"])]
    goal = largest / MIB + 8
    if args.files:
        goal = 8 * args.files / 50000
        entries = len(clients["full"]) - len(clients["floor"])
        print("%d files; growth per entry over the floor: %s" % (
            len(clients["full"]), spread([g * 1024 / entries for g in growth], "%.3f KiB")))
    print("archive %.1f MiB, largest entry %.1f MiB, %d rounds" % (
        len(archives["full"]) / MIB, largest / MIB, args.rounds))
    print("peak working set, full:  " + spread(peaks["full"], "%.1f MiB"))
    print("peak working set, floor: " + spread(peaks["floor"], "%.1f MiB"))
    print("growth over the floor:   " + spread(growth, "%.1f MiB"))
    verdict = statistics.median(growth) <= goal
    print("goal (growth within %s = %.1f MiB): %s" % (
        "8 MiB at 50,000 files" if args.files else "the largest entry + 8 MiB", goal,
        "met" if verdict else "NOT met"))
    return 0 if verdict else 1


if __name__ == "__main__":
    sys.exit(main())
