#!/usr/bin/env python3
"""What a careful pandas user writes for a wide table: every cell read as a
string (no float parsing), the sample columns turned into rows and named by
the last part of their paths, the matrix written with the bytes
tabulome-cli writes (';', a running number, decimal commas, "0" for none).

    pandas_wide.py TABLE.tsv[.gz] ID_COLUMN OUT.csv
"""
import sys

import pandas as pd


def main():
    table, id_column, out = sys.argv[1:4]
    frame = pd.read_csv(table, sep="\t", dtype=str, keep_default_na=False, index_col=id_column)
    frame.columns = [name.rsplit("/", 1)[-1] for name in frame.columns]
    frame = frame.apply(lambda column: column.str.replace(".", ",", regex=False))
    matrix = frame.replace("", "0").T
    matrix.index.name = "Sample"
    matrix.insert(0, "ID", range(1, len(matrix) + 1))
    # Each line ends in ';', as tabulome-cli's do.
    matrix[""] = ""
    matrix.to_csv(out, sep=";", lineterminator="\r\n")


if __name__ == "__main__":
    main()
