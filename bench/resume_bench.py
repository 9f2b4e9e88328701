#!/usr/bin/env python3
"""Bytes the patch server sends for one update whose first download attempt is cut after half
the archive, against the archive's size: run_auto_patch in update_tool.exe under Wine against the
harness's HTTPS patch server, in paired, interleaved rounds of two cases:

  - resumed: the server honours Range with If-Range, so the second attempt asks for the rest;
  - restarted (the peer): the server ignores Range and answers the whole archive again, which is
    what every second attempt cost before downloads resumed.

Each round installs the old client afresh, serves the same archive (a client with a large stored
asset), and counts the body bytes the server wrote. Figures: median and spread (min to max) of
sent / archive size per case, and the median time of the update tool's run. Goal: resumed at most
1.05 x.

Runs on a harness (display, prefixes, certificate authority) of its own below the build tree,
torn down at the end.

Usage: bench/resume_bench.py [--build build/win] [--rounds 7] [--mb 24]"""
import statistics
import sys
import time

from bench_common import fixture, serve_patch_list, start_harness, stop_harness, wine_arguments

ARCHIVE = "/win/1005.zip"
TAG = {"ETag": '"1005-bench"'}


def main():
    parser = wine_arguments(__doc__, rounds=7)
    parser.add_argument("--mb", type=int, default=24)
    args = parser.parse_args()
    build = args.build.resolve()
    harness = start_harness(build, "resume-bench-harness")
    uf = fixture("updater", "update_fixture")
    tool = build / "tests" / "updater" / "update_tool.exe"
    root = harness / "artifacts" / "resume"
    served = serve_patch_list(root / "served", "1005.zip")
    results = {"resumed": [], "restarted": []}
    seconds = {"resumed": [], "restarted": []}
    server = uf.PatchServer(served).start()
    try:
        patch_url = server.url("/win/patches.txt")
        new_files = uf.client_files(1005, server_json=uf.manifest(patch_url), extra_files=40,
                                    big_asset=args.mb << 20)
        archive = uf.zip_bytes(new_files)
        old_files = uf.client_files(1003, server_json=uf.manifest(patch_url))
        for round_number in range(args.rounds):
            order = ["resumed", "restarted"] if round_number % 2 == 0 else ["restarted", "resumed"]
            for case in order:
                data = root / "data"
                uf.install(data / "dist", old_files)
                server.requests.clear()
                server.routes[ARCHIVE] = uf.Route(body=archive, headers=TAG,
                                                  close_after=len(archive) // 2)
                server.then[ARCHIVE] = uf.Route(body=archive, headers=TAG,
                                                ranges="honour" if case == "resumed" else None)
                started = time.monotonic()
                run = uf.run_tool(tool, data, timeout=300)
                seconds[case].append(time.monotonic() - started)
                if run.result != "updated" or uf.tree(data / "dist") != new_files:
                    raise RuntimeError("round %d, %s: the update was not installed" %
                                       (round_number, case))
                results[case].append(server.sent(ARCHIVE) / len(archive))
    finally:
        server.stop()
        stop_harness(harness)
    print("archive %.1f MB, first attempt cut at 50 %%, %d rounds" % (len(archive) / 1e6,
                                                                     args.rounds))
    for case in ("resumed", "restarted"):
        ratios = results[case]
        print("%-9s sent/archive median %.3f x (min %.3f, max %.3f); update run median %.2f s" %
              (case, statistics.median(ratios), min(ratios), max(ratios),
               statistics.median(seconds[case])))
    verdict = statistics.median(results["resumed"]) <= 1.05
    print("goal (resumed at most 1.05 x): %s" % ("met" if verdict else "NOT met"))
    return 0 if verdict else 1


if __name__ == "__main__":
    sys.exit(main())
