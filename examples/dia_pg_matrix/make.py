#!/usr/bin/env python3
"""Writes a DIA protein group matrix as DIA-NN names its columns: one wide
tab-separated table, OUT/report.pg_matrix.tsv, a row per protein group, its
annotation columns, then a column per run headed by the run's file as it was
given, with its folder (/data/dia/2026/plasma_01.mzML). A zero quantity is
left out: its cell is empty. Every value is invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

RUNS = ["/data/dia/2026/plasma_01.mzML", "/data/dia/2026/plasma_02.mzML", "/data/dia/2026/plasma_03.mzML"]
HEADER = ["Protein.Group", "Protein.Ids", "Protein.Names", "Genes", "First.Protein.Description"] + RUNS
GROUPS = [("P02768", "P02768", "ALBU_HUMAN", "ALB", "Albumin"),
          ("P01024", "P01024", "CO3_HUMAN", "C3", "Complement C3"),
          ("P02647", "P02647", "APOA1_HUMAN", "APOA1", "Apolipoprotein A-I"),
          ("P0DOX7;P0DOX8", "P0DOX7;P0DOX8", "IGK_HUMAN;IGL1_HUMAN", "", "Immunoglobulin kappa light chain")]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(17)
    lines = ["\t".join(HEADER)]
    for group, ids, names, genes, description in GROUPS:
        amounts = ["%.1f" % (1e5 + 5e7 * rng.random()) for _ in RUNS]
        # Complement C3 is not quantified in the last run.
        if genes == "C3":
            amounts[2] = ""
        lines.append("\t".join([group, ids, names, genes, description] + amounts))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "report.pg_matrix.tsv"), "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
