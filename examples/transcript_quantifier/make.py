#!/usr/bin/env python3
"""Writes a transcript quantifier's tables (salmon's quant.sf): one
tab-separated table per sample, OUT/<sample>/quant.sf, with the columns
Name, Length, EffectiveLength, TPM and NumReads as its documentation gives
them; the third sample's table is gzip-compressed (quant.sf.gz), as some
pipelines keep them. Every value is invented; the output depends only on the
seed (gzip without a time stamp).

Usage: make.py [OUT]   (default: the folder of this script)
"""

import gzip
import os
import random
import sys

SAMPLES = ["liver_1", "liver_2", "liver_3"]


def main(argv):
    out = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(11)
    for s, sample in enumerate(SAMPLES):
        lines = ["Name\tLength\tEffectiveLength\tTPM\tNumReads"]
        for t in range(10):
            length = 500 + int(3000 * rng.random())
            tpm = 0.0 if t == 9 else 1000 * rng.random()
            lines.append("ENST%011d.1\t%d\t%.3f\t%.6f\t%.3f" % (t + 1, length, length - 180.5, tpm, tpm * 3.7))
        data = ("\n".join(lines) + "\n").encode()
        folder = os.path.join(out, sample)
        os.makedirs(folder, exist_ok=True)
        if s == 2:
            with open(os.path.join(folder, "quant.sf.gz"), "wb") as f:
                f.write(gzip.compress(data, mtime=0))
        else:
            with open(os.path.join(folder, "quant.sf"), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
