#!/usr/bin/env python3
"""Writes the instrument's own peptide tables as its package ships them:
one comma-separated table per sample, gzip-compressed,
    OUT/<sample>/<sample>_final_peptide.csv.gz
with a PLGS-like peptide header. One header name holds a space
("peptide.(X)-P Bond"), and the tables of the later samples have two columns
more in the middle, as a newer acquisition software writes them. Every value
is invented; the output depends only on the seed (gzip without a time stamp).

Usage: make.py [OUT]   (default: the folder of this script)
"""

import gzip
import os
import random
import sys

BASE = ["protein.Entry", "protein.Accession", "peptide.seq", "peptide.(X)-P Bond",
        "precursor.mhp", "precursor.fwhm", "precursor.inten"]
NEWER = BASE[:4] + ["peptide.score", "peptide.MatchType"] + BASE[4:]
SAMPLES = ["Ctrl_1", "Ctrl_2", "Heat_1", "Heat_2"]
AMINO = "ACDEFGHIKLMNPQRSTVWY"


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(23)
    peptides = ["".join(AMINO[int(rng.random() * 20)] for _ in range(8)) + "K" for _ in range(12)]
    for s, sample in enumerate(SAMPLES):
        header = BASE if s < 2 else NEWER
        lines = [",".join(header)]
        for p, seq in enumerate(peptides):
            if rng.random() < 0.2:
                continue  # not seen in this sample
            row = {
                "protein.Entry": "PRT%05d_SYNTH" % (p // 3 + 1),
                "protein.Accession": "P%05d" % (p // 3 + 1),
                "peptide.seq": seq,
                "peptide.(X)-P Bond": "",
                "peptide.score": "%.2f" % (5 + 10 * rng.random()),
                "peptide.MatchType": "PepFrag1",
                "precursor.mhp": "%.4f" % (800 + 1200 * rng.random()),
                "precursor.fwhm": "%.3f" % (0.1 + rng.random()),
                "precursor.inten": "%d" % (1000 + int(99000 * rng.random())),
            }
            lines.append(",".join(row[name] for name in header))
        data = ("\r\n".join(lines) + "\r\n").encode()
        folder = os.path.join(out, sample)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, sample + "_final_peptide.csv.gz"), "wb") as f:
            f.write(gzip.compress(data, mtime=0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
