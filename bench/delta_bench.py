#!/usr/bin/env python3
"""What a differential update costs against the full update it replaces: run_auto_patch in
update_tool.exe under Wine against Debian's nginx (a real static host, the harness's certificate),
in paired, interleaved rounds of two cases on the same 50 MB client with one changed 2 MB file:

  - delta: the archive's file list is published, so only the changed entries are fetched;
  - full (the peer): the same archive without its list, so the whole archive is fetched.

Each round installs the old client afresh and reads from nginx's access log the body bytes it
sent and the requests it answered. Time is the update tool's "after_list_ms": from the record
announcing the download (posted once the patch list has been read) to the client installed.
The rounds run twice: with nginx limited to 10 MB/s per answer (a fast home link) and on
loopback without a limit (where hashing the kept files dominates).

Goals: delta's bytes on the wire at most 1.05 x (the fetched entries' spans + the file list) plus
2 KiB per request, with one request per merged span; delta's time at 10 MB/s at most 0.15 x the
full update's.

Runs on a harness of its own below the build tree, torn down at the end.

Usage: bench/delta_bench.py [--build build/win] [--rounds 5]"""
import random
import statistics
import subprocess
import sys

from bench_common import ROOT, fixture, spread, start_harness, stop_harness, wine_arguments

MB = 1000 * 1000
MIB = 1024 * 1024


def client(config, version, changed_seed):
    rng = random.Random(7)
    files = {"index.html": b"<html>bench</html>", "varnholt-client-3f9a2c1b.js": b"main",
             "varnholt_client_bg.wasm": b"\0asm\1\0\0\0", "server.json": config.encode(),
             "version.txt": b"%d\n" % version}
    for i in range(24):
        files["assets/pack%02d.bin" % i] = rng.randbytes(2 * MIB + i)
    files["assets/pack11.bin"] = random.Random(changed_seed).randbytes(2 * MIB)
    return files


def main():
    args = wine_arguments(__doc__, rounds=5).parse_args()
    build = args.build.resolve()
    harness = start_harness(build, "delta-bench-harness")
    uf = fixture("updater", "update_fixture")
    NginxServer = fixture("harness", "nginx_server").NginxServer
    tool = build / "tests" / "updater" / "update_tool.exe"
    root = harness / "artifacts" / "delta"
    served = root / "served"
    win = served / "win"
    win.mkdir(parents=True, exist_ok=True)
    verdicts = []
    try:
        for rate in (10 * MB, None):
            host = NginxServer(harness / "pki", served, work=root / "nginx", rate=rate).start()
            try:
                config = uf.manifest(host.url("/win/patches.txt"))
                old = client(config, 1005, 1)
                new = client(config, 1006, 2)
                for version, files in ((1005, old), (1006, new)):
                    folder = root / ("client%d" % version)
                    uf.install(folder, files)
                    subprocess.run([sys.executable, str(ROOT / "tools" / "publish_patch.py"),
                                    str(folder), "--version", str(version), "--out", str(win)],
                                   check=True)
                listing = (win / "1006.zip.files").read_bytes()
                spans = {}
                for line in listing.decode().splitlines()[3:]:
                    _, _, _, offset, length, name = line.split(" ", 5)
                    spans[name] = int(length)
                fetched = spans["assets/pack11.bin"] + spans["version.txt"]
                archive = (win / "1006.zip").stat().st_size
                times = {"delta": [], "full": []}
                wire = {"delta": [], "full": []}
                requests = []
                for round_number in range(args.rounds):
                    order = ["delta", "full"] if round_number % 2 == 0 else ["full", "delta"]
                    for case in order:
                        hidden = win / "1006.zip.files.hidden"
                        if case == "full":
                            (win / "1006.zip.files").rename(hidden)
                        data = root / "data"
                        uf.install(data / "dist", old)
                        host.clear_log()
                        run = uf.run_tool(tool, data, timeout=300)
                        if case == "full":
                            hidden.rename(win / "1006.zip.files")
                        if run.result != "updated" or uf.tree(data / "dist") != new:
                            raise RuntimeError("round %d, %s: not installed" % (round_number, case))
                        answered = [r for r in host.requests() if r["path"] != "/win/patches.txt"]
                        times[case].append(run.after_list_ms / 1000)
                        wire[case].append(sum(r["sent"] for r in answered))
                        if case == "delta":
                            requests.append(len(answered))
            finally:
                host.stop()
            label = "10 MB/s" if rate else "loopback"
            print("%s: archive %.1f MB, changed spans %d bytes, list %d bytes, %d rounds" %
                  (label, archive / 1e6, fetched, len(listing), args.rounds))
            for case in ("delta", "full"):
                print("  %-5s time after the list %s; bytes on the wire %s" %
                      (case, spread(times[case], "%.3f s"), spread(wire[case], "%.0f")))
            ratios = [d / f for d, f in zip(times["delta"], times["full"])]
            print("  delta/full time, paired rounds: %s" % spread(ratios, "%.3f"))
            goal = 1.05 * (fetched + len(listing)) + 2048 * max(requests)
            bytes_met = max(wire["delta"]) <= goal and max(requests) <= 3
            print("  goal bytes (at most %.0f, %d requests incl. the list): %s" %
                  (goal, max(requests), "met" if bytes_met else "NOT met"))
            verdicts.append(bytes_met)
            if rate:
                time_met = statistics.median(ratios) <= 0.15
                print("  goal time (delta at most 0.15 x full): %s" %
                      ("met" if time_met else "NOT met"))
                verdicts.append(time_met)
    finally:
        stop_harness(harness)
    return 0 if all(verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
