#!/usr/bin/env python3
"""The launcher's downloader (http_download, under Wine) against curl, on the same loopback HTTPS
server (the harness's https_server.py with the run's certificate authority) and a 50 MiB file,
each writing the file to disk, in one run.

Rounds are paired and interleaved: each round downloads once with each program, in an order that
rotates from round to round, and the figures are the median and the spread (the 25th to 75th
percentile, and the extremes) over the rounds; the ratio is taken within each round. The
downloader runs in one process for all rounds (download_bench.exe: its first, small download takes
the process's first TLS connection out of the figures); each curl is a process of its own, timed
from its start to its end. Peak memory: the downloader's peak working set over its working set
before the first timed download, and its Linux process's and curl's maximum resident set, as GNU
time reports it (a process started straight from Python would count the pages it shared with
this one, which holds the server's 50 MiB body, before its exec).

With --peer another build of download_bench.exe (an older downloader, say) runs in the same rounds.

Usage: bench/download_bench.py [--build build/win] [--rounds 9] [--peer OTHER/download_bench.exe]"""
import argparse
import os
import subprocess
import sys
import time
from pathlib import Path

from bench_common import ROOT, spread, start_harness

SIZE = 50 << 20




class Downloader:
    """One download_bench.exe process, asked for one download per line."""

    def __init__(self, wh, exe, url, warm_url, target):
        self.target = target
        self.rss_file = target.with_suffix(".rss")
        self.proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", str(self.rss_file),
                                      str(wh.WINE_RUN), str(exe), url, warm_url,
                                      wh.windows_path(target)], env=wh.environment(),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def once(self):
        self.proc.stdin.write("go\n")
        self.proc.stdin.flush()
        fields = self.proc.stdout.readline().split()
        if len(fields) != 3 or fields[0] != "ok" or int(fields[2]) != SIZE:
            raise RuntimeError("download_bench: %r" % fields)
        return float(fields[1]) / 1000.0

    def finish(self):
        self.proc.stdin.close()
        rest = self.proc.stdout.read().split()
        if self.proc.wait(60) != 0:
            raise RuntimeError("download_bench ended with %d" % self.proc.returncode)
        growth = float(rest[rest.index("peak-growth-mb") + 1])
        return growth, max_rss_mb(self.rss_file)


def max_rss_mb(path):
    """GNU time's %M (kilobytes), the last line of its output file."""
    return int(path.read_text().split()[-1]) / 1024.0


def curl_once(url, ca, target):
    rss_file = target.with_suffix(".rss")
    begin = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(rss_file), "curl", "-sS",
                           "--fail", "--cacert", str(ca), "-o", str(target), url])
    took = time.monotonic() - begin
    if done.returncode != 0 or target.stat().st_size != SIZE:
        raise RuntimeError("curl failed with %d" % done.returncode)
    target.unlink()
    return took, max_rss_mb(rss_file)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "win")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--peer", type=Path, help="another build of download_bench.exe")
    args = parser.parse_args()
    build = args.build.resolve()
    harness = start_harness(build, "bench-harness-download")
    sys.path.insert(0, str(ROOT / "tests" / "harness"))
    import winharness as wh
    from https_server import HttpsServer, Route, pattern_bytes
    work = harness / "artifacts"
    work.mkdir(parents=True, exist_ok=True)
    server = HttpsServer(harness / "pki", "server",
                         routes={"/big": Route(body=pattern_bytes(SIZE)),
                                 "/warm": Route(body=b"warm")}).start()
    programs = ["ours", "curl"] + (["peer"] if args.peer else [])
    times = {p: [] for p in programs}
    memory = {}
    downloaders = {}
    try:
        url, warm = server.url("/big"), server.url("/warm")
        downloaders["ours"] = Downloader(wh, build / "tests" / "transport" / "download_bench.exe",
                                         url, warm, work / "ours.bin")
        if args.peer:
            downloaders["peer"] = Downloader(wh, args.peer, url, warm, work / "peer.bin")
        curl_rss = []
        for i in range(args.rounds):
            shift = i % len(programs)
            for program in programs[shift:] + programs[:shift]:
                if program == "curl":
                    took, rss = curl_once(url, harness / "pki" / "ca.pem", work / "curl.bin")
                    times["curl"].append(took)
                    curl_rss.append(rss)
                else:
                    times[program].append(downloaders[program].once())
        for name, downloader in downloaders.items():
            memory[name] = downloader.finish()
        downloaders.clear()
    finally:
        for downloader in downloaders.values():
            downloader.proc.kill()
        server.stop()
        subprocess.run([str(ROOT / "tests" / "harness" / "teardown.sh"), str(harness)])

    mib = SIZE / 1048576.0
    load = os.getloadavg()
    print("download_bench: 50 MiB over loopback HTTPS into a file, %d paired rounds, load average "
          "%.1f %.1f %.1f on %d cores" % (args.rounds, *load, os.cpu_count()))
    for program in programs:
        rates = [mib / t for t in times[program]]
        print("  %-5s %s   %s" % (program, spread([t * 1000 for t in times[program]], "%7.1f ms"),
                                   spread(rates, "%6.1f MiB/s")))
    for program in [p for p in programs if p != "curl"]:
        ratios = [o / c for o, c in zip(times[program], times["curl"])]
        print("  %s / curl time: %s" % (program, spread(ratios, "%5.2f")))
        growth, rss = memory[program]
        print("  %s memory: peak working set %+.1f MB over its start; process max RSS %.1f MB"
              % (program, growth, rss))
    if args.peer:
        ratios = [o / p for o, p in zip(times["ours"], times["peer"])]
        print("  ours / peer time: %s" % spread(ratios, "%5.2f"))
    print("  curl memory: max RSS %s" % spread(curl_rss, "%.1f MB"))


if __name__ == "__main__":
    main()
