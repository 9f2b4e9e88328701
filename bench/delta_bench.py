#!/usr/bin/env python3
"""What a differential update costs against the full update it replaces: run_auto_patch in
update_tool.exe under Wine against Debian's nginx (a real static host, the harness's certificate),
in paired, interleaved rounds, on clients of the file counts of real web clients with one file
changed:

  - web-600: a 50 MB client of about 600 files (24 packs of 2 MB, the rest small chunks), one
    2 MB pack changed;
  - small-1000, small-10000, small-50000: clients of that many small files (0.2 to 2 KB, the
    chunks of a bundler's output), one of them changed.

Three cases per round, each on the old client installed afresh:

  - delta: the archive's file list is published and the installed client carries the record a
    differential update leaves (`installed.record`: what the next update takes without reading);
  - delta-unrecorded: the same without the record (the first differential update after a full
    one), so every held file of a listed size is hashed;
  - full (the peer): the same archive without its list, so the whole archive is fetched.

Each round reads from nginx's access log the body bytes it sent and the requests it answered.
Time is the update tool's "after_list_ms": from the record announcing the download (posted once
the patch list has been read) to the client installed. The rounds run twice: with nginx limited
to 10 MB/s per answer (a fast home link) and on loopback without a limit.

Goals: delta's bytes on the wire at most 1.05 x (the fetched entries' spans + the file list) plus
2 KiB per request, with one request per merged span; web-600: delta at most 0.15 x full at
10 MB/s; the small clients: delta at most 0.5 x full at 10 MB/s and at most 1.0 x on loopback.

Runs on a harness of its own below the build tree, torn down at the end.

Usage: bench/delta_bench.py [--build build/win] [--rounds 5] [--clients web-600,small-1000,...]"""
import hashlib
import random
import shutil
import statistics
import subprocess
import sys

from bench_common import ROOT, fixture, spread, start_harness, stop_harness, wine_arguments

MB = 1000 * 1000
MIB = 1024 * 1024
CLIENTS = ("web-600", "small-1000", "small-10000", "small-50000")


def client(shape, config, version, changed_seed):
    """name -> bytes, and the name of the one file that differs between the two versions."""
    rng = random.Random(7)
    files = {"index.html": b"<html>bench</html>", "varnholt-client-3f9a2c1b.js": b"main",
             "varnholt_client_bg.wasm": b"\0asm\1\0\0\0", "server.json": config.encode(),
             "version.txt": b"%d\n" % version}
    if shape == "web-600":
        for i in range(24):
            files["assets/pack%02d.bin" % i] = rng.randbytes(2 * MIB + i)
        for i in range(571):
            files["chunks/%02d/chunk-%03d.js" % (i % 20, i)] = rng.randbytes(rng.randrange(200, 4000))
        changed = "assets/pack11.bin"
        files[changed] = random.Random(changed_seed).randbytes(2 * MIB)
    else:
        count = int(shape.split("-")[1]) - len(files)
        for i in range(count):
            files["chunks/%03d/part-%05d.js" % (i % 500, i)] = rng.randbytes(rng.randrange(200, 2000))
        changed = "chunks/%03d/part-%05d.js" % (7 % 500, 7)
        files[changed] = random.Random(changed_seed).randbytes(1000)
    return files, changed


def installed_record(dist, version):
    """The record a differential update that installed `dist` leaves (every file but server.json,
    at its size and last-write time as a Windows FILETIME)."""
    lines = ["varnholt-installed 1", "version %d" % version]
    for encoded, path in sorted((p.relative_to(dist).as_posix().encode(), p)
                                for p in dist.rglob("*") if p.is_file()):
        if encoded == b"server.json":
            continue
        st = path.stat()
        lines.append("file %s %d %d %s" % (hashlib.sha256(path.read_bytes()).hexdigest(),
                                          st.st_size, st.st_mtime_ns // 100 + 116444736000000000,
                                          encoded.decode()))
    return ("\n".join(lines) + "\n").encode()


def main():
    parser = wine_arguments(__doc__, rounds=5)
    parser.add_argument("--clients", default=",".join(CLIENTS))
    args = parser.parse_args()
    build = args.build.resolve()
    harness = start_harness(build, "delta-bench-harness")
    uf = fixture("updater", "update_fixture")
    NginxServer = fixture("harness", "nginx_server").NginxServer
    tool = build / "tests" / "updater" / "update_tool.exe"
    root = harness / "artifacts" / "delta"
    verdicts = []
    cases = ("delta", "delta-unrecorded", "full")
    try:
        for shape in args.clients.split(","):
            for rate in (10 * MB, None):
                served = root / "served"
                shutil.rmtree(served, ignore_errors=True)
                win = served / "win"
                win.mkdir(parents=True)
                (win / "patches.txt").write_text("1006.zip\n")
                host = NginxServer(harness / "pki", served, work=root / "nginx", rate=rate).start()
                try:
                    config = uf.manifest(host.url("/win/patches.txt"))
                    old, _ = client(shape, config, 1005, 1)
                    new, changed = client(shape, config, 1006, 2)
                    folder = root / "client1006"
                    uf.install(folder, new)
                    subprocess.run([sys.executable, str(ROOT / "tools" / "publish_patch.py"),
                                    str(folder), "--version", "1006", "--out", str(win)],
                                   check=True, stdout=subprocess.DEVNULL)
                    (win / "patches.txt").write_text("1006.zip\n")
                    listing = (win / "1006.zip.files").read_bytes()
                    spans = {}
                    for line in listing.decode().splitlines()[3:]:
                        _, _, _, offset, length, name = line.split(" ", 5)
                        spans[name] = int(length)
                    fetched = spans[changed] + spans["version.txt"]
                    archive = (win / "1006.zip").stat().st_size
                    times = {case: [] for case in cases}
                    wire = {case: [] for case in cases}
                    requests = []
                    for round_number in range(args.rounds):
                        order = list(cases) if round_number % 2 == 0 else list(reversed(cases))
                        for case in order:
                            hidden = win / "1006.zip.files.hidden"
                            if case == "full":
                                (win / "1006.zip.files").rename(hidden)
                            data = root / "data"
                            shutil.rmtree(data, ignore_errors=True)
                            uf.install(data / "dist", old)
                            if case == "delta":
                                (data / "installed.record").write_bytes(
                                    installed_record(data / "dist", 1005))
                            host.clear_log()
                            run = uf.run_tool(tool, data, timeout=600)
                            if case == "full":
                                hidden.rename(win / "1006.zip.files")
                            if run.result != "updated" or uf.tree(data / "dist") != new:
                                raise RuntimeError("%s, round %d, %s: not installed"
                                                   % (shape, round_number, case))
                            answered = [r for r in host.requests()
                                        if r["path"] != "/win/patches.txt"]
                            times[case].append(run.after_list_ms / 1000)
                            wire[case].append(sum(r["sent"] for r in answered))
                            if case == "delta":
                                requests.append(len(answered))
                finally:
                    host.stop()
                label = "10 MB/s" if rate else "loopback"
                print("%s, %s: %d files, archive %.1f MB, changed spans %d bytes, list %d bytes, "
                      "%d rounds" % (shape, label, len(new), archive / 1e6, fetched, len(listing),
                                     args.rounds))
                for case in cases:
                    print("  %-16s time after the list %s; bytes on the wire %s" %
                          (case, spread(times[case], "%.3f s"), spread(wire[case], "%.0f")))
                for case in ("delta", "delta-unrecorded"):
                    ratios = [d / f for d, f in zip(times[case], times["full"])]
                    print("  %s/full time, paired rounds: %s" % (case, spread(ratios, "%.3f")))
                ratios = [d / f for d, f in zip(times["delta"], times["full"])]
                goal = 1.05 * (fetched + len(listing)) + 2048 * max(requests)
                bytes_met = max(wire["delta"]) <= goal and max(requests) <= 3
                print("  goal bytes (at most %.0f, %d requests incl. the list): %s" %
                      (goal, max(requests), "met" if bytes_met else "NOT met"))
                verdicts.append(bytes_met)
                limit = (0.15 if shape == "web-600" else 0.5) if rate else \
                    (None if shape == "web-600" else 1.0)
                if limit is not None:
                    time_met = statistics.median(ratios) <= limit
                    print("  goal time (delta at most %.2f x full): %s" %
                          (limit, "met" if time_met else "NOT met"))
                    verdicts.append(time_met)
    finally:
        stop_harness(harness)
    return 0 if all(verdicts) else 1


if __name__ == "__main__":
    sys.exit(main())
