#!/usr/bin/env python3
"""Writes a search engine's protein groups as MaxQuant's proteinGroups.txt
names its columns: one wide tab-separated table, OUT/proteinGroups.txt, a row
per protein group and, for each sample, the columns "Intensity <sample>" and
"LFQ intensity <sample>". Three groups are flagged "+" (the column empty
otherwise) in "Reverse", "Potential contaminant" and "Only identified by
site"; an LFQ intensity that could not be computed is 0. Every value is
invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

SAMPLES = ["ctrl_1", "ctrl_2", "treat_1", "treat_2"]
HEADER = (["Protein IDs", "Majority protein IDs", "Protein names", "Gene names", "Fasta headers",
           "Number of proteins", "Peptides", "Razor + unique peptides", "Unique peptides",
           "Sequence coverage [%]", "Mol. weight [kDa]", "Q-value", "Score", "Intensity"]
          + ["Intensity " + s for s in SAMPLES] + ["LFQ intensity " + s for s in SAMPLES]
          + ["MS/MS count", "Only identified by site", "Reverse", "Potential contaminant", "id"])
# Protein IDs, majority protein IDs, name, gene, flag ("" or the flag column's name).
GROUPS = [("P60709;P63261", "P60709;P63261", "Actin, cytoplasmic 1", "ACTB", ""),
          ("P04406", "P04406", "Glyceraldehyde-3-phosphate dehydrogenase", "GAPDH", ""),
          ("P68363;Q71U36", "P68363", "Tubulin alpha-1B chain", "TUBA1B", ""),
          ("REV__Q8N1N4", "REV__Q8N1N4", "", "", "Reverse"),
          ("P07437", "P07437", "Tubulin beta chain", "TUBB", ""),
          ("CON__P02769", "CON__P02769", "Serum albumin", "ALB", "Potential contaminant"),
          ("P11142", "P11142", "Heat shock cognate 71 kDa protein", "HSPA8", ""),
          ("Q9Y6K9", "Q9Y6K9", "NF-kappa-B essential modulator", "IKBKG", "Only identified by site")]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(11)
    lines = ["\t".join(HEADER)]
    for n, (ids, majority, name, gene, flag) in enumerate(GROUPS):
        intensities = [int(1e6 + 9e8 * rng.random()) for _ in SAMPLES]
        # The LFQ intensity needs peptides shared with other samples: the
        # tubulin beta chain has none in treat_2.
        lfq = [0 if (gene == "TUBB" and s == "treat_2") else int(v * (0.8 + 0.4 * rng.random()))
               for v, s in zip(intensities, SAMPLES)]
        peptides = rng.randint(2, 30)
        lines.append("\t".join(
            [ids, majority, name, gene, ">" + majority.split(";")[0], str(ids.count(";") + 1), str(peptides),
             str(peptides), str(peptides - 1), "%.1f" % (5 + 60 * rng.random()),
             "%.3f" % (20 + 80 * rng.random()), "0", "%.3f" % (10 + 300 * rng.random()), str(sum(intensities))]
            + [str(v) for v in intensities] + [str(v) for v in lfq]
            + [str(rng.randint(1, 90))]
            + ["+" if flag == column else "" for column in
               ("Only identified by site", "Reverse", "Potential contaminant")]
            + [str(n)]))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "proteinGroups.txt"), "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
