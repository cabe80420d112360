#!/usr/bin/env python3
"""Writes a DIA-style precursor matrix: a Precursor.Id column and one column
per run, named by the run's file path; about a fifth of the cells empty.

    make_wide_matrix.py OUT.tsv RUNS PRECURSORS [SEED]
"""
import random
import sys


def main():
    out, runs, precursors = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 11)
    letters = "ACDEFGHIKLMNPQRSTVWY"
    with open(out, "w", encoding="utf-8") as f:
        f.write("Precursor.Id\t" + "\t".join(f"/data/dia/run_{r:04d}.mzML" for r in range(runs)) + "\n")
        # The values are drawn once and reused by rows in turn: Python's
        # formatting would take most of the time otherwise.
        pool = [f"{rng.lognormvariate(12, 2):.6g}" for _ in range(4096)] + [""] * 1024
        for p in range(precursors):
            sequence = "".join(rng.choice(letters) for _ in range(8 + p % 9)) + "K"
            start = rng.randrange(len(pool))
            cells = [pool[(start + 7 * r) % len(pool)] for r in range(runs)]
            f.write(f"{sequence}{1 + p % 4}_{p}\t" + "\t".join(cells) + "\n")


if __name__ == "__main__":
    main()
