// Writes the benchmark's long tables again as one DIA-style report, with
// DuckDB: report.parquet (ZSTD), report_snappy.parquet (SNAPPY) and the same
// records as report.tsv, so that the three are timed on the same study.
// Columns keep the types DuckDB reads them with (the amounts as numbers,
// as an analysis program writes them).
//
// Usage: node make_parquet_report.mjs 'LONG/report*.csv' OUTPUT_FOLDER
import { DuckDBInstance } from '@duckdb/node-api';

const [glob, folder] = process.argv.slice(2);
if (!glob || !folder) {
  console.error("usage: node make_parquet_report.mjs 'LONG/report*.csv' OUTPUT_FOLDER");
  process.exit(2);
}
const literal = (s) => "'" + s.replaceAll("'", "''") + "'";
const out = (name) => literal(folder + '/' + name);

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
await con.run(
  `CREATE TEMP TABLE report AS SELECT * FROM read_csv($glob, header = true, delim = ',', quote = '"')`,
  { glob },
);
await con.run(`COPY report TO ${out('report.parquet')} (FORMAT parquet, COMPRESSION zstd)`);
await con.run(`COPY report TO ${out('report_snappy.parquet')} (FORMAT parquet, COMPRESSION snappy)`);
await con.run(`COPY report TO ${out('report.tsv')} (FORMAT csv, DELIMITER '\t', HEADER)`);
con.closeSync();
