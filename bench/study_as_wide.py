#!/usr/bin/env python3
"""Writes a study of per-sample tables as one wide table: a row per
identifier (in the order the tables first name them), a column per table
named by its file name, its value there or an empty cell.

    study_as_wide.py SAMPLE_ORDER STUDY_DIR OUT.tsv ID_COLUMN VALUE_COLUMN

SAMPLE_ORDER is a matrix written by tabulome-cli from the same study: its
first column gives the tables in the order the tool reads them, so that both
roads give the rows in one order. A table naming an identifier twice keeps
its last value, as the tool does by default.
"""
import csv
import os
import sys


def main():
    order_file, study, out, id_column, value_column = sys.argv[1:6]
    paths = {}
    for folder, _, files in os.walk(study):
        for name in files:
            paths[name] = os.path.join(folder, name)
    with open(order_file, newline="", encoding="utf-8") as f:
        samples = [row[0] for row in csv.reader(f, delimiter=";")][1:]
    identifiers = {}  # in the order first named
    columns = []
    for sample in samples:
        values = {}
        with open(paths[sample], newline="", encoding="utf-8") as f:
            reader = csv.reader(f)
            header = next(reader, None)
            if header:
                i, v = header.index(id_column), header.index(value_column)
                for row in reader:
                    if len(row) <= max(i, v):
                        continue
                    identifiers.setdefault(row[i], None)
                    values[row[i]] = row[v]
        columns.append(values)
    with open(out, "w", encoding="utf-8") as f:
        f.write("\t".join([id_column] + samples) + "\n")
        for identifier in identifiers:
            f.write("\t".join([identifier] + [c.get(identifier, "") for c in columns]) + "\n")


if __name__ == "__main__":
    main()
