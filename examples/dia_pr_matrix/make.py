#!/usr/bin/env python3
"""Writes a DIA precursor matrix as DIA-NN names its columns: one wide
tab-separated table, OUT/report.pr_matrix.tsv, a row per precursor, its
annotation columns (Precursor.Id is the modified sequence and the charge),
then a column per run headed by the run's file as a Windows machine gave it
(D:\\DIA\\plasma_01.raw). A zero quantity is left out: its cell is empty.
Every value is invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import re
import sys

RUNS = ["D:\\DIA\\plasma_01.raw", "D:\\DIA\\plasma_02.raw"]
HEADER = (["Protein.Group", "Protein.Ids", "Protein.Names", "Genes", "First.Protein.Description", "Proteotypic",
           "Stripped.Sequence", "Modified.Sequence", "Precursor.Charge", "Precursor.Id"] + RUNS)
# Protein group, name, gene, modified sequence, charge.
PRECURSORS = [("P02768", "ALBU_HUMAN", "ALB", "LVNEVTEFAK", 2), ("P02768", "ALBU_HUMAN", "ALB", "LVNEVTEFAK", 3),
              ("P02768", "ALBU_HUMAN", "ALB", "YIC(UniMod:4)ENQDSISSK", 2),
              ("P01024", "CO3_HUMAN", "C3", "TGLQEVEVK", 2),
              ("P02647", "APOA1_HUMAN", "APOA1", "DLATVYVDVLK", 2)]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(19)
    lines = ["\t".join(HEADER)]
    for group, name, gene, modified, charge in PRECURSORS:
        amounts = ["%.1f" % (1e4 + 2e6 * rng.random()) for _ in RUNS]
        # The triply charged precursor is not seen in the first run.
        if charge == 3:
            amounts[0] = ""
        stripped = re.sub(r"\(.*?\)", "", modified)
        lines.append("\t".join([group, group, name, gene, "", "1", stripped, modified, str(charge),
                                modified + str(charge)] + amounts))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "report.pr_matrix.tsv"), "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
