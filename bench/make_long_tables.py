#!/usr/bin/python3
"""Writes a study of per-sample tables again as a few long tables, the form
of most current search engines' reports: every record gets a leading "run"
column naming its sample (the table's file name without ".csv"), and the
samples are dealt out in their search order, the same number to each table.

Usage: make_long_tables.py STUDY OUTPUT_FOLDER [--tables N] [--pattern GLOB]
"""

import argparse
import os
import sys

from study_tables import find_tables


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("study")
    ap.add_argument("output")
    ap.add_argument("--tables", type=int, default=4)
    ap.add_argument("--pattern", default="*final_protein.csv")
    args = ap.parse_args(argv)

    tables = find_tables(args.study, args.pattern)
    if not tables:
        print("no tables under " + args.study, file=sys.stderr)
        return 1
    os.makedirs(args.output, exist_ok=True)
    per_table = -(-len(tables) // args.tables)
    for t in range(args.tables):
        part = tables[t * per_table:(t + 1) * per_table]
        if not part:
            break
        with open(os.path.join(args.output, "report%d.csv" % (t + 1)), "wb") as out:
            for i, path in enumerate(part):
                run = os.path.basename(path)[: -len(".csv")].encode()
                with open(path, "rb") as table:
                    header = table.readline()
                    if i == 0:
                        out.write(b"run," + header)
                    for line in table:
                        out.write(run + b"," + line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
