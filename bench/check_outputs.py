#!/usr/bin/env python3
"""Checks that the benchmarked tools produced the same matrix, so that the
timings compare equal work.

Usage: check_outputs.py CLI_CSV OTHER_CSV...

CLI_CSV is tabulome-cli's output: leading "Sample" and "ID" columns and a
delimiter after every cell. Each OTHER_CSV has one leading sample column and
no trailing delimiter. All use ";" and decimal commas. Compared: the row
count, the field count of every row, the set of identifiers, and each
identifier's column total (this catches values put in the wrong column or
lost). Rows are not matched by name since each tool names samples its own way.
"""

import csv
import math
import sys


def read_matrix(path, leading, trailing_delimiter):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=";"))
    if not rows:
        raise SystemExit("%s: empty output" % path)
    width = len(rows[0])
    for n, row in enumerate(rows, 1):
        if len(row) != width:
            raise SystemExit("%s: line %d has %d fields, the header %d"
                             % (path, n, len(row), width))
        if trailing_delimiter and row[-1] != "":
            raise SystemExit("%s: line %d does not end with the delimiter" % (path, n))
    if trailing_delimiter:
        rows = [row[:-1] for row in rows]
    # A merged column is named by all its identifiers joined by "«!»"; the
    # other tools name it by the first.
    ids = [name.split("«!»")[0] for name in rows[0][leading:]]
    totals = [0.0] * len(ids)
    for row in rows[1:]:
        for i, cell in enumerate(row[leading:]):
            totals[i] += float(cell.replace(",", "."))
    return len(rows) - 1, dict(zip(ids, totals))


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    samples, totals = read_matrix(argv[0], 2, True)
    print("%s: %d samples x %d identifiers" % (argv[0], samples, len(totals)))
    failed = False
    for path in argv[1:]:
        other_samples, other_totals = read_matrix(path, 1, False)
        problems = []
        if other_samples != samples:
            problems.append("%d samples, tabulome-cli %d" % (other_samples, samples))
        if set(other_totals) != set(totals):
            only_cli = len(set(totals) - set(other_totals))
            only_other = len(set(other_totals) - set(totals))
            problems.append("identifiers differ (%d only in tabulome-cli, %d only here)"
                            % (only_cli, only_other))
        else:
            off = [k for k, v in totals.items()
                   if not math.isclose(v, other_totals[k], rel_tol=1e-9, abs_tol=1e-6)]
            if off:
                problems.append("%d identifier column totals differ, e.g. %s"
                                % (len(off), off[0]))
        if problems:
            failed = True
            print("%s: MISMATCH: %s" % (path, "; ".join(problems)))
        else:
            print("%s: same shape, identifiers and column totals" % path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
