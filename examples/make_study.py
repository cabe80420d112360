#!/usr/bin/env python3
"""Writes a synthetic proteomics study laid out like an instrument's result tree.

Every sample gets one comma-separated protein table,
    OUT/<Condition>/<Condition>_rep<k>/<Condition>_rep<k>_final_protein.csv
with a PLGS-like header, double-quoted free-text descriptions (some with
commas), period decimals and CRLF line ends, as the Windows acquisition PCs
write them. Identifiers (PRT00042_SYNTH) and all numbers are invented.

The output depends only on the arguments: one seeded generator, no clock,
and only random.Random.random() is used so that other Python versions give
byte-identical files.

Usage:
    make_study.py OUT [--conditions N] [--replicates N] [--records N]
                      [--pool N] [--seed N] [--description-words N]
                      [--failed-sample] [--header-only-sample]
"""

import argparse
import math
import os
import random
import sys

HEADER = [
    "protein.key",
    "protein.Entry",
    "protein.Accession",
    "protein.Description",
    "protein.name",
    "protein.score",
    "protein.falsePositiveRate",
    "protein.avgMass",
    "protein.matchedProducts",
    "protein.matchedPeptides",
    "protein.coverage",
    "protein.fmolOnColumn",
    "protein.ngramOnColumn",
]

CONDITION_NAMES = ["Control", "TreatA", "TreatB", "TreatC", "TreatD", "TreatE"]

# Made-up vocabulary: descriptions only need the shape of real ones
# (several words, sometimes a comma), not their content.
FAMILIES = [
    "kinase", "phosphatase", "transporter", "receptor", "synthase",
    "reductase", "dehydrogenase", "ligase", "isomerase", "hydrolase",
    "chaperone", "protease", "transferase", "oxidase", "binding protein",
]
QUALIFIERS = [
    "alpha", "beta", "gamma", "delta", "regulatory", "catalytic",
    "mitochondrial", "cytoplasmic", "membrane-associated", "nuclear",
    "putative", "probable", "small", "large", "accessory",
]
PARTS = ["subunit", "domain", "chain", "component", "isoform", "fragment"]


class Rng:
    """Thin wrapper so every draw goes through random() and stays stable."""

    def __init__(self, seed):
        self._r = random.Random(seed)

    def uniform(self):
        return self._r.random()

    def below(self, n):
        return min(int(self._r.random() * n), n - 1)

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def normal(self):
        # Box-Muller; 1 - u keeps log() away from zero.
        u1 = 1.0 - self._r.random()
        u2 = self._r.random()
        return math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)


def make_description(rng, index, words):
    parts = [rng.pick(FAMILIES), str(index % 97 + 1)]
    while len(parts) < words:
        parts.append(rng.pick(QUALIFIERS))
    text = " ".join(parts[:words])
    # About a third get a comma clause, as in "Kinase 12, regulatory subunit".
    if rng.uniform() < 0.35:
        text += ", " + rng.pick(QUALIFIERS) + " " + rng.pick(PARTS)
    return text[0].upper() + text[1:]


def make_pool(rng, size, words):
    pool = []
    for i in range(size):
        entry = "PRT%05d_SYNTH" % (i + 1)
        mass = 8000.0 + math.exp(10.3 + 0.6 * rng.normal())
        pool.append({
            "key": i + 1,
            "name": entry,
            "entry": "SYN|S%05d|%s" % (i + 1, entry),
            "accession": "S%05d" % (i + 1),
            "description": make_description(rng, i, words),
            "mass": min(mass, 600000.0),
            # Typical lab spread: most proteins low, a few very abundant.
            "base_fmol": math.exp(math.log(15.0) + 1.4 * rng.normal()),
            "coverage_cap": 15.0 + 70.0 * rng.uniform(),
        })
    return pool


def condition_factors(rng, pool_size, first):
    """Per-protein fold change: the reference condition is 1, others
    regulate about a fifth of the proteins."""
    if first:
        return [1.0] * pool_size
    out = []
    for _ in range(pool_size):
        if rng.uniform() < 0.2:
            out.append(math.exp(1.0 * rng.normal()))
        else:
            out.append(1.0)
    return out


def sample_records(rng, pool, factors, count):
    """Picks `count` distinct proteins, abundant ones more likely
    (weighted sampling without replacement: largest u^(1/w))."""
    keyed = []
    for p, f in zip(pool, factors):
        amount = p["base_fmol"] * f
        weight = math.sqrt(amount) + 0.05
        u = 1.0 - rng.uniform()
        keyed.append((math.log(u) / weight, p["key"], p, amount))
    keyed.sort(key=lambda t: (-t[0], t[1]))
    return [(p, amount) for _, _, p, amount in keyed[:count]]


def fmt(value, decimals):
    text = "%.*f" % (decimals, value)
    if text.startswith("-") and float(text) == 0.0:
        text = text[1:]
    return text


def record_fields(rng, p, amount, negative):
    fmol = amount * math.exp(0.12 * rng.normal())
    if negative:
        # What a failed quantification reports: a negative amount.
        fmol = -(0.01 + 2.0 * rng.uniform())
    ng = fmol * p["mass"] * 1e-6
    score = 150.0 + 180.0 * math.log10(1.0 + abs(fmol)) * (0.6 + 0.8 * rng.uniform())
    peptides = 1 + int(abs(fmol) ** 0.35 * (1.0 + 2.0 * rng.uniform()))
    products = peptides * (3 + rng.below(9))
    coverage = min(p["coverage_cap"], 2.0 + peptides * (1.5 + 3.0 * rng.uniform()))
    fpr = "0" if rng.uniform() < 0.9 else fmt(0.5 + 4.0 * rng.uniform(), 1)
    return [
        str(p["key"]),
        p["entry"],
        p["accession"],
        '"' + p["description"] + '"',
        p["name"],
        fmt(score, 2),
        fpr,
        fmt(p["mass"], 1),
        str(products),
        str(peptides),
        fmt(coverage, 1),
        fmt(fmol, 4),
        fmt(ng, 4),
    ]


def write_table(path, rows):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write(",".join(HEADER) + "\r\n")
        for row in rows:
            f.write(",".join(row) + "\r\n")


def sample_rows(rng, pool, factors, records, negative_share=0.0):
    chosen = sample_records(rng, pool, factors, records)
    rows = []
    negatives = 0
    for i, (p, amount) in enumerate(chosen):
        neg = rng.uniform() < negative_share
        # A failed sample must show at least one negative value.
        if negative_share > 0.0 and i == len(chosen) - 1 and negatives == 0:
            neg = True
        negatives += neg
        fields = record_fields(rng, p, amount, neg)
        rows.append((float(fields[5]), p["key"], fields))
    # Instruments list proteins best score first.
    rows.sort(key=lambda t: (-t[0], t[1]))
    return [r[2] for r in rows]


def condition_name(i, total):
    if total <= len(CONDITION_NAMES):
        return CONDITION_NAMES[i]
    return "Cond%03d" % (i + 1)


def table_path(out, folder, sample):
    return os.path.join(out, folder, sample, sample + "_final_protein.csv")


def main(argv):
    ap = argparse.ArgumentParser(description="Write a synthetic protein study tree.")
    ap.add_argument("out", help="output folder (created)")
    ap.add_argument("--conditions", type=int, default=4)
    ap.add_argument("--replicates", type=int, default=3, help="per condition")
    ap.add_argument("--records", type=int, default=300, help="proteins per file")
    ap.add_argument("--pool", type=int, default=400, help="distinct identifiers")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--description-words", type=int, default=5,
                    help="words per description; sets the record width")
    ap.add_argument("--failed-sample", action="store_true",
                    help="add a sample whose quantification failed (negative values)")
    ap.add_argument("--header-only-sample", action="store_true",
                    help="add a sample file holding the header line only")
    args = ap.parse_args(argv)

    if args.conditions < 1 or args.replicates < 1 or args.pool < 1:
        ap.error("conditions, replicates and pool must be at least 1")
    if not 0 <= args.records <= args.pool:
        ap.error("records must be between 0 and pool")
    if args.description_words < 2:
        ap.error("description-words must be at least 2")

    rng = Rng(args.seed)
    pool = make_pool(rng, args.pool, args.description_words)
    files = 0
    first_factors = None
    for c in range(args.conditions):
        cond = condition_name(c, args.conditions)
        factors = condition_factors(rng, len(pool), c == 0)
        if first_factors is None:
            first_factors = factors
        for k in range(1, args.replicates + 1):
            sample = "%s_rep%d" % (cond, k)
            write_table(table_path(args.out, cond, sample),
                        sample_rows(rng, pool, factors, args.records))
            files += 1

    if args.failed_sample:
        sample = "QuantFailed_rep1"
        write_table(table_path(args.out, "QuantFailed", sample),
                    sample_rows(rng, pool, first_factors, args.records, 0.05))
        files += 1
    if args.header_only_sample:
        sample = "HeaderOnly_rep1"
        write_table(table_path(args.out, "HeaderOnly", sample), [])
        files += 1

    print("wrote %d files to %s" % (files, args.out), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
