#!/usr/bin/env python3
"""Start-up time of the whole launcher under Wine on the keep path: the client installed and
complete, the patch server up and offering nothing newer. For each start it measures, from the
process start:

  - to the worker's "patch_worker: after sync" line in the log (the embedded client checked);
  - to its "patch_worker: auto_patch=" line (the update check done);
  - to the browser start's "webview2: CreateEnv" line (the environment asked for);
  - to the main window being shown (the web view's resize that showing the window brings, after
    the navigation, in the stand-in runtime's transcript);
  - to the first request of the start page (the stand-in raising WebResourceRequested for it).

The launcher embeds a client of a real one's size (bench/bulk_client.py: an 8 MiB module, 250
files, 4.8 MB deflated). It is started with the stand-in runtime's start latencies off, and on
(environment and controller, --env-ms and --controller-ms; the defaults are a model of a real
runtime's cold start, not a measurement). Its peer is the window floor: a program with the
launcher's own imports that creates and shows a window and exits (startup_floor.exe); it marks
the moment its window was shown with a file, polled as the launcher's transcript is. With --peer
another build of the launcher (an older commit's, say) runs in the same rounds, latencies off and
on, and the figures of the two builds are compared round by round.

Every round runs each program once, in an order that rotates from round to round, so that a
change in the machine's load falls on all of them alike. Figures are the median and the spread
(the 25th to 75th percentile, and the extremes) over the rounds; ratios are taken within each
round and then summarised the same way.

Goals printed at the end:
  - first request of the start page, latencies on, at most 1.15 x the larger of (start to
    "auto_patch=") and (start to "CreateEnv" plus the two latencies);
  - main window shown, latencies off, at most 2.0 x the window floor.

The launcher is run the way the end-to-end tests run it: a private copy with the stand-in runtime
beside it, in a Wine prefix of its own, on a harness (display, prefixes, certificate authority) of
its own below the build tree, which is torn down at the end.

Usage: bench/startup_bench.py [--build build/win] [--rounds 21] [--env-ms 400]
                              [--controller-ms 150] [--peer OTHER/VarnholtDesktop.exe]"""
import os
import statistics
import subprocess
import time
from pathlib import Path

from bench_common import cache_value, close_launcher, fixture, main_window_shown, quantile, \
    serve_patch_list, spread, start_harness, stop_harness, wine_arguments




def summary(values, scale=1000.0, unit="ms"):
    return spread([x * scale for x in values], "%7.1f " + unit)


def ratio_summary(values):
    return spread(values, "%5.2f x")


EVENTS = ["after sync", "auto_patch=", "CreateEnv", "window shown", "first request"]


def main():
    parser = wine_arguments(__doc__, rounds=21)
    parser.add_argument("--env-ms", type=int, default=400)
    parser.add_argument("--controller-ms", type=int, default=150)
    parser.add_argument("--peer", type=Path, help="another launcher build, run the same ways")
    args = parser.parse_args()
    build = args.build.resolve()
    harness = start_harness(build, "bench-harness")
    rf = fixture("e2e", "road_fixture")
    wh = rf.wh
    port = int(cache_value(build, "VARNHOLT_E2E_PORT"))
    exe = build / "bench" / "launcher" / "VarnholtDesktop.exe"
    floor_exe = build / "bench" / "startup_floor.exe"
    served = serve_patch_list(harness / "artifacts" / "served", "1003.zip")
    latencies = {"VARNHOLT_STANDIN_ENV_LATENCY_MS": str(args.env_ms),
                 "VARNHOLT_STANDIN_CONTROLLER_LATENCY_MS": str(args.controller_ms)}
    server = None
    programs = ["floor", "off", "on"] + (["peer-off", "peer-on"] if args.peer else [])
    results = {p: {e: [] for e in EVENTS + ["floor"]} for p in programs}
    try:
        rf.make_prefix(build / "tests")
        server = rf.HttpsServer(pki=harness / "pki", root=served, port=port).start()

        def start_launcher(program, name, env):
            run = rf.Launch(program, build / "standin", build / "tests", name)
            run.env.update(env)
            run.start()
            return run

        def watch(run):
            """Polls the log and the transcript until every event was seen; their times from the
            process start."""
            seen = {}
            deadline = time.monotonic() + 60
            while len(seen) < len(EVENTS):
                if time.monotonic() > deadline:
                    raise RuntimeError("timed out; seen %r" % sorted(seen))
                now = time.monotonic()
                log = wh.log_messages()
                for event, prefix in (("after sync", "patch_worker: after sync "),
                                      ("auto_patch=", "patch_worker: auto_patch=noop "),
                                      ("CreateEnv", "webview2: CreateEnv ")):
                    if event not in seen and any(m.startswith(prefix) for m in log):
                        seen[event] = now
                if "window shown" not in seen or "first request" not in seen:
                    lines = run.transcript_lines()
                    if main_window_shown(lines):
                        seen.setdefault("window shown", now)
                    if any(l.startswith("raise WebResourceRequested n=1 ") for l in lines):
                        seen.setdefault("first request", now)
                time.sleep(0.001)
            return {event: seen[event] - run.started for event in EVENTS}

        def one_floor(i):
            marker = harness / ("floor-%02d.mark" % i)
            marker.unlink(missing_ok=True)
            begin = time.monotonic()
            proc = subprocess.Popen([str(wh.WINE_RUN), str(floor_exe), wh.windows_path(marker)],
                                    env=wh.environment(), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL)
            while not marker.exists():
                if proc.poll() is not None and not marker.exists():
                    raise RuntimeError("the floor ended with %d unmarked" % proc.returncode)
                time.sleep(0.001)
            results["floor"]["floor"].append(time.monotonic() - begin)
            proc.wait(30)

        def one_launcher(program, i):
            # The last run's log stays until the new process empties it.
            (wh.data_root() / "launcher.log").unlink(missing_ok=True)
            target = args.peer if program.startswith("peer") else exe
            run = start_launcher(target, "%s-%02d" % (program, i),
                                 latencies if program.endswith("on") else {})
            times = watch(run)
            close_launcher(rf, run)
            if "patch_worker: after sync version=1003 index=1 stamp=1" not in wh.log_messages():
                raise RuntimeError("not the keep path: %r" % wh.log_messages())
            for event, value in times.items():
                results[program][event].append(value)

        # The first start installs the embedded client; it is not measured.
        run = start_launcher(exe, "install", {})
        watch(run)
        close_launcher(rf, run)

        for i in range(args.rounds):
            shift = i % len(programs)
            for program in programs[shift:] + programs[:shift]:
                if program == "floor":
                    one_floor(i)
                else:
                    one_launcher(program, i)
    finally:
        if server:
            server.stop()
        rf.stop_prefix()
        stop_harness(harness)

    floor = results["floor"]["floor"]
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    load = os.getloadavg()
    print("startup_bench: keep path, %d paired rounds, %s, load average %.1f %.1f %.1f on %d cores"
          % (args.rounds, wine, *load, os.cpu_count()))
    print("  window floor (imports, window shown)     " + summary(floor))
    names = {"off": "latencies off", "on": "latencies %d+%d ms" % (args.env_ms, args.controller_ms)}
    names["peer-off"] = "peer, " + names["off"]
    names["peer-on"] = "peer, " + names["on"]
    for program in programs[1:]:
        print("  launcher, %s:" % names[program])
        for event in EVENTS:
            print("    start to %-14s               %s" % (event, summary(results[program][event])))
        shown = [s / f for s, f in zip(results[program]["window shown"], floor)]
        print("    window shown / floor                   " + ratio_summary(shown))
    latency = (args.env_ms + args.controller_ms) / 1000.0
    for program in [p for p in programs if p.endswith("on")]:
        r = results[program]
        bound = [max(p, e + latency) for p, e in zip(r["auto_patch="], r["CreateEnv"])]
        goal = [f / b for f, b in zip(r["first request"], bound)]
        series = [f / (p + latency) for f, p in zip(r["first request"], r["auto_patch="])]
        print("  %s: first request / max(auto_patch=, CreateEnv + %d ms)  %s  goal <= 1.15"
              % (names[program], latency * 1000, ratio_summary(goal)))
        print("  %s: first request / (auto_patch= + %d ms), the series sum  %s"
              % (names[program], latency * 1000, ratio_summary(series)))
    if args.peer:
        print("  this build / peer (%s), round by round:" % args.peer)
        for mode in ("off", "on"):
            for event in EVENTS:
                ratios = [o / p for o, p in zip(results[mode][event],
                                                 results["peer-" + mode][event])]
                deltas = [(o - p) * 1000 for o, p in zip(results[mode][event],
                                                          results["peer-" + mode][event])]
                print("    %-13s %-14s %s   difference median %+6.1f ms (p25 %+6.1f, p75 %+6.1f)"
                      % (names[mode], event, ratio_summary(ratios), statistics.median(deltas),
                         quantile(deltas, 0.25), quantile(deltas, 0.75)))
    shown_off = [s / f for s, f in zip(results["off"]["window shown"], floor)]
    print("  goal: window shown (latencies off) / floor median %.2f x, goal <= 2.0"
          % statistics.median(shown_off))


if __name__ == "__main__":
    main()
