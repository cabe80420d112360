#!/usr/bin/env python3
"""Writes per-sample peak tables as a peak picker exports them (the columns
of enviPick's peak table: m/z, var_m/z, max_int, sum_int, RT, minRT, maxRT,
peak#, EIC#, Score): one comma-separated table per sample,
OUT/<sample>_peaks.csv, its numbers right-aligned with padding spaces as
fixed-width writers leave them. The same compound has the same m/z text in
every sample. Every value is invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

HEADER = ["m/z", "var_m/z", "max_int", "sum_int", "RT", "minRT", "maxRT", "peak#", "EIC#", "Score"]
SAMPLES = ["urine_01", "urine_02"]
MZ = ["133.0972", "166.0863", "195.0877", "283.1084", "309.1055"]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(17)
    os.makedirs(out, exist_ok=True)
    for s, sample in enumerate(SAMPLES):
        lines = [",".join(HEADER)]
        for k, mz in enumerate(MZ):
            if s == 1 and k == 3:
                continue  # not picked in this sample
            rt = 60 + 600 * rng.random()
            max_int = 0 if s == 1 and k == 4 else 1e4 + 1e6 * rng.random()
            cells = [mz, "%.5f" % (1e-4 * rng.random()), "%.1f" % max_int, "%.1f" % (max_int * 12.5),
                     "%.1f" % rt, "%.1f" % (rt - 6), "%.1f" % (rt + 7), str(k + 1), str(k + 1), "NA"]
            lines.append(",".join("%12s" % c for c in cells))
        with open(os.path.join(out, sample + "_peaks.csv"), "w", newline="") as f:
            f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
