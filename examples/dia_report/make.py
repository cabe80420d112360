#!/usr/bin/env python3
"""Writes a DIA report as DIA-NN's main report names its columns: one long
tab-separated table, OUT/report.tsv, a record per precursor and run; the
protein group's MaxLFQ amount repeats on each of its precursors. Every value
is invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

HEADER = ["File.Name", "Run", "Protein.Group", "Protein.Ids", "Protein.Names", "Genes",
          "PG.Quantity", "PG.Normalised", "PG.MaxLFQ", "Modified.Sequence", "Stripped.Sequence",
          "Precursor.Id", "Precursor.Charge", "Q.Value", "PG.Q.Value", "Precursor.Quantity",
          "Precursor.Normalised"]
RUNS = ["plasma_01", "plasma_02", "plasma_03"]
PEPTIDES = [("P02768", "ALBU_HUMAN", "ALB", "LVNEVTEFAK"), ("P02768", "ALBU_HUMAN", "ALB", "AEFAEVSK"),
            ("P01024", "CO3_HUMAN", "C3", "TGLQEVEVK"), ("P02647", "APOA1_HUMAN", "APOA1", "DLATVYVDVLK"),
            ("P02647", "APOA1_HUMAN", "APOA1", "VQPYLDDFQK")]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(5)
    lines = ["\t".join(HEADER)]
    for run in RUNS:
        maxlfq = {}
        for group, name, gene, seq in PEPTIDES:
            if run == "plasma_03" and group == "P01024":
                continue  # not quantified in this run
            maxlfq.setdefault(group, "%.1f" % (1e6 + 5e7 * rng.random()))
            quantity = "%.1f" % (1e5 + 5e6 * rng.random())
            lines.append("\t".join([
                "D:\\raw\\" + run + ".raw", run, group, group, name, gene, maxlfq[group], maxlfq[group],
                maxlfq[group], seq, seq, seq + "2", "2", "%.6f" % (0.01 * rng.random()), "0.000100",
                quantity, quantity]))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "report.tsv"), "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
