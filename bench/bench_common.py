"""What the benchmarks under Wine share: their options, a harness of their own for one build tree,
the patch list they serve, the test fixtures they drive, and the median and spread of a series of
paired rounds."""

import argparse
import importlib
import os
import re
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def wine_arguments(doc, rounds):
    """The options of a benchmark under Wine: --build (the win tree) and --rounds; the caller adds
    its own and parses."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "win")
    parser.add_argument("--rounds", type=int, default=rounds)
    return parser


def cache_value(build, key):
    text = (build / "CMakeCache.txt").read_text()
    match = re.search(r"^%s:[A-Z]+=(.*)$" % key, text, re.M)
    if not match:
        raise SystemExit("no %s in %s/CMakeCache.txt (build the win tree first)" % (key, build))
    return match.group(1)


def start_harness(build, name):
    """Sets up (once) and points this process at the harness folder `name` of the build tree: its
    own Wine prefixes, Xvfb display and certificate authority, apart from the tests'."""
    harness = build / name
    os.environ["VARNHOLT_HARNESS"] = str(harness)
    os.environ["VARNHOLT_ARTIFACTS"] = str(harness / "artifacts")
    subprocess.run([str(ROOT / "tests" / "harness" / "setup.sh"), str(harness),
                    str(build / "tests")], check=True, stdout=subprocess.DEVNULL)
    return harness


def stop_harness(harness):
    subprocess.run([str(ROOT / "tests" / "harness" / "teardown.sh"), str(harness)])


def fixture(folder, name):
    """The test fixture module `name` from tests/`folder` (the benchmarks drive what the tests
    do)."""
    sys.path.insert(0, str(ROOT / "tests" / folder))
    return importlib.import_module(name)


def serve_patch_list(served, offered):
    """A server root `served` whose win/patches.txt offers the one archive `offered`."""
    (served / "win").mkdir(parents=True, exist_ok=True)
    (served / "win" / "patches.txt").write_text(offered + "\n")
    return served


def main_window_shown(transcript_lines):
    """Whether the stand-in runtime's transcript shows the launcher's main window: the web view
    made visible after the navigation; a visibility set before the navigation does not count."""
    navigated = next((n for n, line in enumerate(transcript_lines)
                      if line.startswith("WebView.Navigate ")), None)
    return navigated is not None and "Controller.put_IsVisible 1" in transcript_lines[navigated:]


def close_launcher(rf, run):
    """Closes the main window of a tests/e2e/road_fixture launch and requires exit code 0."""
    rf.wh.wait_for(lambda: run.close(rf.MAIN_CLASS), 30, interval=0.1, what="the close")
    if run.wait(30) != 0:
        raise RuntimeError("the launcher did not exit with 0")


def quantile(values, q):
    ordered = sorted(values)
    position = (len(ordered) - 1) * q
    low = int(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def spread(values, fmt):
    """The median with the quartiles and the extremes, each written with `fmt`."""
    return ("median " + fmt + "  (p25 " + fmt + ", p75 " + fmt + "; min " + fmt + ", max " + fmt
            + ")") % (statistics.median(values), quantile(values, 0.25), quantile(values, 0.75),
                      min(values), max(values))
