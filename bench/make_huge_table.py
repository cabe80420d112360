#!/usr/bin/python3
"""Writes the benchmark's long tables again as one tab-separated long table
of a given size, for the larger-than-memory figure: the records are written
over and over, each round under run names of one of four sets (RUN_0 ..
RUN_3), so the table grows without bound while its matrix stays at four
times the study's samples, every cell named again in later rounds (as a
precursor-level report names its protein group again). Also writes one round
alone, the table whose throughput the large one is measured against.

Usage: make_huge_table.py LONG_FOLDER ONE_ROUND_OUTPUT OUTPUT GIGABYTES
"""

import csv
import glob
import os
import sys

ROUND_SETS = 4


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    folder, one_round, output, gigabytes = argv[0], argv[1], argv[2], float(argv[3])
    tables = sorted(glob.glob(os.path.join(folder, "report*.csv")))
    if not tables:
        print("no long tables in " + folder, file=sys.stderr)
        return 1
    header = None
    rounds = [[] for _ in range(ROUND_SETS)]
    for path in tables:
        with open(path, newline="", encoding="utf-8") as table:
            rows = csv.reader(table)
            first = next(rows)
            header = header or ("\t".join(first) + "\n").encode()
            for row in rows:
                if any("\t" in field for field in row):
                    print("a tab inside a field of " + path, file=sys.stderr)
                    return 1
                rest = ("\t" + "\t".join(row[1:]) + "\n").encode()
                run = row[0].encode()
                for s in range(ROUND_SETS):
                    rounds[s].append(run + b"_%d" % s + rest)
    blocks = [b"".join(lines) for lines in rounds]
    with open(one_round, "wb") as out:
        out.write(header)
        out.write(blocks[0])
    target = int(gigabytes * 1e9)
    written = 0
    with open(output, "wb") as out:
        out.write(header)
        written += len(header)
        k = 0
        while written < target:
            block = blocks[k % ROUND_SETS]
            out.write(block)
            written += len(block)
            k += 1
    print("%d bytes in %d rounds; one round %d bytes" % (written, k, len(header) + len(blocks[0])), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
