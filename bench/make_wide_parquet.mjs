// Writes a wide tab-separated table again as Parquet (ZSTD) with DuckDB,
// its run columns as the doubles a program writes.
//
// Usage: node make_wide_parquet.mjs TABLE.tsv OUT.parquet
import { DuckDBInstance } from '@duckdb/node-api';

const [table, out] = process.argv.slice(2);
if (!table || !out) {
  console.error('usage: node make_wide_parquet.mjs TABLE.tsv OUT.parquet');
  process.exit(2);
}
const literal = (s) => "'" + s.replaceAll("'", "''") + "'";
const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
await con.run(
  `COPY (SELECT * FROM read_csv(${literal(table)}, header = true, delim = '\t')) ` +
    `TO ${literal(out)} (FORMAT parquet, COMPRESSION zstd)`,
);
con.closeSync();
