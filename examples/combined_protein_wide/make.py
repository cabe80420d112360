#!/usr/bin/env python3
"""Writes a search engine's combined protein table as FragPipe's
combined_protein.tsv names its columns: one wide tab-separated table,
OUT/combined_protein.tsv, a row per protein and, for each sample, the
columns "<sample> Spectral Count", "<sample> Intensity" and "<sample> MaxLFQ
Intensity" (0 where the protein was not quantified in the sample). Every
value is invented.

Usage: make.py [OUT]   (default: the folder of this script)
"""

import os
import random
import sys

SAMPLES = ["liver_1", "liver_2", "kidney_1"]
KINDS = ["Spectral Count", "Unique Spectral Count", "Total Spectral Count", "Intensity", "MaxLFQ Intensity"]
HEADER = (["Protein", "Protein ID", "Entry Name", "Gene", "Protein Length", "Organism", "Protein Existence",
           "Description", "Protein Probability", "Top Peptide Probability", "Combined Total Peptides",
           "Combined Spectral Count", "Combined Unique Spectral Count", "Combined Total Spectral Count"]
          + ["%s %s" % (s, kind) for kind in KINDS for s in SAMPLES] + ["Indistinguishable Proteins"])
PROTEINS = [("P02768", "ALBU_HUMAN", "ALB", "Albumin", 609), ("P00738", "HPT_HUMAN", "HP", "Haptoglobin", 406),
            ("P02787", "TRFE_HUMAN", "TF", "Serotransferrin", 698),
            ("P0DOX5", "IGG1_HUMAN", "", "Immunoglobulin gamma-1 heavy chain", 449),
            ("P01009", "A1AT_HUMAN", "SERPINA1", "Alpha-1-antitrypsin", 418)]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(13)
    lines = ["\t".join(HEADER)]
    for accession, entry, gene, description, length in PROTEINS:
        counts = [rng.randint(1, 60) for _ in SAMPLES]
        intensity = [1e5 + 1e9 * rng.random() for _ in SAMPLES]
        # The immunoglobulin is not quantified in the kidney.
        maxlfq = [0.0 if (entry == "IGG1_HUMAN" and s == "kidney_1") else v * (0.7 + 0.6 * rng.random())
                  for v, s in zip(intensity, SAMPLES)]
        if entry == "IGG1_HUMAN":
            counts[2] = 0
        header = "sp|%s|%s" % (accession, entry)
        lines.append("\t".join(
            [header, accession, entry, gene, str(length), "Homo sapiens OX=9606", "1:Experimental evidence at "
             "protein level", description, "1.000", "0.999", str(max(counts) // 2 + 1), str(sum(counts)),
             str(sum(counts) - 1), str(sum(counts) + 2)]
            + [str(c) for c in counts] + [str(max(c - 1, 0)) for c in counts] + [str(c + 1) for c in counts]
            + ["%.1f" % v for v in intensity] + ["%.1f" % v for v in maxlfq] + [""]))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "combined_protein.tsv"), "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
