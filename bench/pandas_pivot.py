#!/usr/bin/python3
"""The tabulome-cli job done with pandas, the way a lab script would do it.

Finds the tables under ROOT (file-name glob, case-insensitive), reads only
the identifier and value columns of each, drops samples with a negative
value (failed quantification), pivots to samples x identifiers with 0 for
missing, and writes ";"-separated CSV with decimal commas and CRLF.

With --filters it then applies the three filters the way tabulome-cli's
--threshold 10 --rep-threshold 10 --merge does (threshold 10 for 80 % of the
samples; a replicate group, named by the sample name before "_rep", keeps a
column when 66 % of its members exceed 10; identical columns merged), and
prints the seconds the filters took on standard error, and before them the
seconds the same steps take in numpy on a float32 array of the matrix.

With --sample-column COL the tables hold many samples (long tables): the
three columns are read, a later record of a sample and identifier replaces
an earlier one (drop_duplicates), and the frame is pivoted by COL.

Usage: pandas_pivot.py ROOT OUTPUT [--pattern GLOB] [--id COL] [--value COL] [--filters]
       [--sample-column COL [--separator S] [--strings]]
                       [--sample-column COL] [--separator SEP]
"""

import argparse
import os
import sys
import time

import numpy as np
import pandas as pd

from study_tables import find_tables


def half_away(x):
    return np.floor(np.abs(x) + 0.5) * np.sign(x)


def apply_filters(matrix, threshold=10.0, percentage=20.0, rep_threshold=10.0, rep_percent=66.0):
    samples = len(matrix.index)
    # Absolute threshold: at most A samples below the threshold.
    allowed = half_away((1.0 - percentage / 100.0) * samples)
    keep_threshold = (matrix < threshold).sum(axis=0) <= allowed
    # Replicate threshold: some group with enough members above it.
    groups = matrix.index.str.split("_rep").str[0]
    above = (matrix > rep_threshold).groupby(groups).sum()
    needed = half_away(rep_percent * pd.Series(groups).value_counts() / 100.0)
    keep_replicate = above.ge(needed.reindex(above.index), axis=0).any(axis=0)
    # Merging: a column identical to an earlier one goes.
    keep_unique = ~matrix.T.duplicated()
    return matrix.loc[:, keep_threshold & keep_replicate & keep_unique]


def numpy_filters(values, groups, threshold=10.0, percentage=20.0, rep_threshold=10.0, rep_percent=66.0):
    """The same three filters on a float32 array (samples x identifiers)."""
    samples = values.shape[0]
    allowed = half_away((1.0 - percentage / 100.0) * samples)
    keep = (values < threshold).sum(axis=0) <= allowed
    kept_by_group = np.zeros(values.shape[1], dtype=bool)
    for rows in groups:
        needed = half_away(rep_percent * len(rows) / 100.0)
        kept_by_group |= (values[rows] > rep_threshold).sum(axis=0) >= needed
    keep &= kept_by_group
    # Merging: the first column of every distinct column stays, found by a
    # hash of each column's bits (a collision is taken as equal).
    weights = np.random.default_rng(1).integers(1, 2**62, size=samples, dtype=np.int64)
    hashes = weights @ values.view(np.int32).astype(np.int64)
    _, first = np.unique(hashes, return_index=True)
    unique = np.zeros(values.shape[1], dtype=bool)
    unique[first] = True
    return values[:, keep & unique]


def long_tables(args):
    """Tables holding many samples: a sample column beside identifier and value."""
    columns = [args.sample_column, args.id, args.value]
    frames = [pd.read_csv(path, sep=args.separator, usecols=columns,
                          dtype={args.sample_column: str, args.id: str, args.value: "float64"})
              for path in find_tables(args.root, args.pattern)]
    long = pd.concat(frames, ignore_index=True)
    long = long.drop_duplicates(subset=[args.sample_column, args.id], keep="last")
    failed = long.loc[long[args.value] < 0, args.sample_column].unique()
    long = long[~long[args.sample_column].isin(failed)]
    matrix = long.pivot(index=args.sample_column, columns=args.id, values=args.value).fillna(0)
    matrix.index.name = "sample"
    matrix.to_csv(args.output, sep=";", decimal=",", lineterminator="\r\n")
    return 0


def long_tables_as_strings(args):
    """The long tables as a careful pandas user converts them: every column
    read as a string (no float parsing), pivoted, the samples and
    identifiers in the order first met, written with tabulome-cli's bytes."""
    columns = [args.sample_column, args.id, args.value]
    frames = [pd.read_csv(path, sep=args.separator, usecols=columns, dtype=str, keep_default_na=False)
              for path in find_tables(args.root, args.pattern)]
    long = pd.concat(frames, ignore_index=True)
    identifiers = pd.unique(long[args.id])
    long = long.drop_duplicates(subset=[args.sample_column, args.id], keep="last")
    # A value below zero: a minus and a digit other than 0 after it.
    failed = long.loc[long[args.value].str.match(r"-[0.,]*[1-9]"), args.sample_column].unique()
    long = long[~long[args.sample_column].isin(failed)]
    samples = pd.unique(long[args.sample_column])
    long[args.value] = long[args.value].str.replace(".", ",", regex=False)
    matrix = long.pivot(index=args.sample_column, columns=args.id, values=args.value)
    matrix = matrix.reindex(index=samples, columns=identifiers).fillna("0")
    matrix.index.name = "Sample"
    # The running numbers before, an empty column after (each line ends in ';').
    numbers = pd.Series(range(1, len(matrix) + 1), index=matrix.index, name="ID")
    ends = pd.Series("", index=matrix.index, name="")
    pd.concat([numbers, matrix, ends], axis=1).to_csv(args.output, sep=";", lineterminator="\r\n")
    return 0


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("output")
    ap.add_argument("--pattern", default="*final_protein.csv")
    ap.add_argument("--id", default="protein.name")
    ap.add_argument("--value", default="protein.fmolOnColumn")
    ap.add_argument("--filters", action="store_true")
    ap.add_argument("--sample-column", help="long tables: the column naming each record's sample")
    ap.add_argument("--separator", default=",", help="of the long tables' columns")
    ap.add_argument("--strings", action="store_true",
                    help="long tables: read as strings and written with tabulome-cli's bytes")
    args = ap.parse_args(argv)

    if args.sample_column:
        return long_tables_as_strings(args) if args.strings else long_tables(args)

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
    if args.filters:
        # numpy on a float array made beforehand, as the floor of a script.
        values = matrix.to_numpy(dtype=np.float32)
        labels = matrix.index.str.split("_rep").str[0]
        groups = [np.flatnonzero(labels == g) for g in pd.unique(labels)]
        started = time.perf_counter()
        numpy_filters(values, groups)
        print("numpy filter seconds %.4f" % (time.perf_counter() - started), file=sys.stderr)
        started = time.perf_counter()
        matrix = apply_filters(matrix)
        print("filter seconds %.4f" % (time.perf_counter() - started), file=sys.stderr)
    matrix.to_csv(args.output, sep=";", decimal=",", lineterminator="\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
