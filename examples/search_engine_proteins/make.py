#!/usr/bin/env python3
"""Writes per-sample protein tables as a search engine's pipeline writes them
(Philosopher's protein.tsv in FragPipe): one tab-separated table per
experiment, OUT/<experiment>/protein.tsv, whose header names hold spaces
("Protein ID", "Razor Spectral Count", "Total Intensity"). The column names
follow the program's documented protein report; every value is invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

HEADER = ["Group", "SubGroup", "Protein", "Protein ID", "Entry Name", "Gene", "Length",
          "Protein Description", "Protein Probability", "Total Peptides", "Unique Peptides",
          "Total Spectral Count", "Unique Spectral Count", "Razor Spectral Count",
          "Total Intensity", "Unique Intensity", "Razor Intensity", "Indistinguishable Proteins"]
EXPERIMENTS = ["exp_A1", "exp_A2", "exp_B1"]
GENES = ["ALBU", "KRT1", "HSPA1", "MYG", "ACTB", "GAPDH", "TBA1A", "ENO1"]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(7)
    for e, experiment in enumerate(EXPERIMENTS):
        lines = ["\t".join(HEADER)]
        for g, gene in enumerate(GENES):
            if e == 2 and g == 3:
                continue  # not found in this experiment
            accession = "Q%05d" % (g + 1)
            spectra = 1 + int(40 * rng.random())
            intensity = "%.1f" % (1e5 + 9e6 * rng.random())
            row = [str(g + 1), "%da" % (g + 1), "sp|%s|%s_SYNTH" % (accession, gene), accession,
                   gene + "_SYNTH", gene, str(300 + int(500 * rng.random())),
                   "Heat shock 70 kDa like %d" % g if gene == "HSPA1" else "Synthetic protein %d" % g,
                   "1.0000", str(2 + spectra // 4), str(1 + spectra // 5), str(spectra),
                   str(spectra - 1), str(spectra), intensity, intensity, intensity, ""]
            lines.append("\t".join(row))
        folder = os.path.join(out, experiment)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "protein.tsv"), "w", newline="") as f:
            f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
