#!/usr/bin/env python3
"""Writes an LFQ workflow's MSstats input (as FragPipe's msstats.csv): one
long comma-separated table, OUT/msstats.csv, with the columns MSstats
requires: ProteinName, PeptideSequence, PrecursorCharge, FragmentIon,
ProductCharge, IsotopeLabelType, Condition, BioReplicate, Run, Intensity.
A feature not measured in a run has the Intensity NA. Every value is
invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

HEADER = ["ProteinName", "PeptideSequence", "PrecursorCharge", "FragmentIon", "ProductCharge",
          "IsotopeLabelType", "Condition", "BioReplicate", "Run", "Intensity"]
RUNS = [("Control", 1, "ctrl_01"), ("Control", 2, "ctrl_02"), ("Treated", 3, "trt_01"),
        ("Treated", 4, "trt_02")]
PEPTIDES = [("sp|P02768|ALBU_HUMAN", "LVNEVTEFAK"), ("sp|P02768|ALBU_HUMAN", "AEFAEVSK"),
            ("sp|P01024|CO3_HUMAN", "TGLQEVEVK"), ("sp|P02647|APOA1_HUMAN", "DLATVYVDVLK")]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(13)
    lines = [",".join(HEADER)]
    for condition, replicate, run in RUNS:
        for p, (protein, seq) in enumerate(PEPTIDES):
            missing = run == "trt_02" and p == 2
            intensity = "NA" if missing else "%.1f" % (1e5 + 5e6 * rng.random())
            lines.append(",".join([protein, seq, "2", "NA", "NA", "L", condition, str(replicate), run,
                                   intensity]))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "msstats.csv"), "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
