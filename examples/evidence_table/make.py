#!/usr/bin/env python3
"""Writes a search engine's evidence table as MaxQuant's evidence.txt names
its columns: one long tab-separated table, OUT/evidence.txt, a record per
peptide feature and raw file, whose header names hold spaces ("Raw file",
"Leading razor protein", "Modified sequence"). An evidence identified by
MS/MS only has an empty Intensity. Every value is invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

HEADER = ["Sequence", "Length", "Modifications", "Modified sequence", "Proteins",
          "Leading razor protein", "Gene names", "Type", "Raw file", "Experiment", "Charge", "m/z",
          "Retention time", "PEP", "Score", "Intensity", "Reverse", "Potential contaminant", "id"]
RAW_FILES = ["20260105_QE_HeLa_01", "20260105_QE_HeLa_02"]
PEPTIDES = [("AGFAGDDAPR", "P60709", "ACTB"), ("VAPEEHPVLLTEAPLNPK", "P60709", "ACTB"),
            ("GALQNIIPASTGAAK", "P04406", "GAPDH"), ("AVGKVIPELNGK", "P04406", "GAPDH"),
            ("IGGIGTVPVGR", "P68363", "TUBA1B")]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(3)
    lines = ["\t".join(HEADER)]
    n = 0
    for r, raw in enumerate(RAW_FILES):
        for p, (seq, protein, gene) in enumerate(PEPTIDES):
            msms_only = r == 1 and p == 4
            lines.append("\t".join([
                seq, str(len(seq)), "Unmodified", "_%s_" % seq, protein, protein, gene,
                "MSMS" if msms_only else "MULTI-MSMS", raw, "HeLa_%d" % (r + 1), "2",
                "%.5f" % (400 + 600 * rng.random()), "%.3f" % (10 + 80 * rng.random()),
                "%.3g" % (1e-4 * rng.random()), "%.2f" % (50 + 150 * rng.random()),
                "" if msms_only else "%d" % (1e6 + int(9e8 * rng.random())), "", "", str(n)]))
            n += 1
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "evidence.txt"), "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
