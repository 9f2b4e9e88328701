"""What the benchmarks under Wine share: a harness of their own for one build tree, and the median
and spread of a series of paired rounds."""

import os
import statistics
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def start_harness(build, name):
    """Sets up (once) and points this process at the harness folder `name` of the build tree: its
    own Wine prefixes, Xvfb display and certificate authority, apart from the tests'."""
    harness = build / name
    os.environ["VARNHOLT_HARNESS"] = str(harness)
    os.environ["VARNHOLT_ARTIFACTS"] = str(harness / "artifacts")
    subprocess.run([str(ROOT / "tests" / "harness" / "setup.sh"), str(harness),
                    str(build / "tests")], check=True, stdout=subprocess.DEVNULL)
    return harness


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
