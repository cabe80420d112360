#!/usr/bin/env python3
"""Writes wide protein exports with a three-line header, as a label-free
quantification program (Progenesis QI) exports its protein measurements:
line 1 names the groups of columns ("Normalised abundance", "Raw abundance"),
line 2 the conditions, line 3 the column names; then a record per protein
with one column per sample in each group. One comma-separated table per
experiment, OUT/<experiment>_proteins.csv. Every value is invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

SAMPLES = ["S1", "S2", "S3", "S4"]
FIXED = ["Accession", "Peptide count", "Unique peptides", "Confidence score", "Anova (p)",
         "Max fold change", "Description"]
EXPERIMENTS = ["batch1", "batch2"]
PROTEINS = ["P02768", "P01024", "P02647", "P68871"]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(19)
    os.makedirs(out, exist_ok=True)
    blanks = [""] * len(FIXED)
    for experiment in EXPERIMENTS:
        lines = [
            ",".join(blanks + ["Normalised abundance", "", "", "", "Raw abundance", "", "", ""]),
            ",".join(blanks + ["Control", "", "Treated", "", "Control", "", "Treated", ""]),
            ",".join(FIXED + SAMPLES + SAMPLES),
        ]
        for p, accession in enumerate(PROTEINS):
            raw = ["%.1f" % (1e5 + 1e7 * rng.random()) for _ in SAMPLES]
            normalised = ["%.1f" % (float(v) * 1.1) for v in raw]
            lines.append(",".join([accession, str(3 + p), str(2 + p), "%.2f" % (20 + 300 * rng.random()),
                                   "%.4f" % rng.random(), "%.2f" % (1 + 3 * rng.random()),
                                   '"Synthetic protein %d, isoform 1"' % (p + 1)] + normalised + raw))
        with open(os.path.join(out, experiment + "_proteins.csv"), "w", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
