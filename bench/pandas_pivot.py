#!/usr/bin/python3
"""The tabulome-cli job done with pandas, the way a lab script would do it.

Finds the tables under ROOT (file-name glob, case-insensitive), reads only
the identifier and value columns of each, drops samples with a negative
value (failed quantification), pivots to samples x identifiers with 0 for
missing, and writes ";"-separated CSV with decimal commas and CRLF.

Usage: pandas_pivot.py ROOT OUTPUT [--pattern GLOB] [--id COL] [--value COL]
"""

import argparse
import fnmatch
import os
import sys

import pandas as pd


def find_tables(root, pattern):
    pattern = pattern.lower()
    found = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if fnmatch.fnmatchcase(name.lower(), pattern):
                found.append(os.path.join(folder, name))
    return found


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("output")
    ap.add_argument("--pattern", default="*final_protein.csv")
    ap.add_argument("--id", default="protein.name")
    ap.add_argument("--value", default="protein.fmolOnColumn")
    args = ap.parse_args(argv)

    frames = []
    for path in find_tables(args.root, args.pattern):
        df = pd.read_csv(path, usecols=[args.id, args.value],
                         dtype={args.id: str, args.value: "float64"})
        if (df[args.value] < 0).any():
            continue
        df["sample"] = os.path.basename(path)[: -len(".csv")]
        frames.append(df)

    long = pd.concat(frames, ignore_index=True)
    matrix = long.pivot(index="sample", columns=args.id, values=args.value)
    matrix = matrix.fillna(0)
    matrix.to_csv(args.output, sep=";", decimal=",", lineterminator="\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
