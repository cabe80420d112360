// The tabulome-cli job done with DuckDB, as a lab with SQL at hand would do it:
// read every table under a glob, drop samples with a negative amount,
// pivot to samples x identifiers (0 where missing), write ";"-CSV with
// decimal commas.
//
// Usage: node duckdb_pivot.mjs GLOB OUTPUT [ID_COLUMN] [VALUE_COLUMN] [SAMPLE_COLUMN] [DELIMITER]
//   GLOB e.g. 'work/study/**/*final_protein.csv'; with SAMPLE_COLUMN the
//   tables hold many samples, each record naming its own. A GLOB ending in
//   .parquet reads Parquet files.
import { DuckDBInstance } from '@duckdb/node-api';

const [glob, output, idCol = 'protein.name', valueCol = 'protein.fmolOnColumn', sampleCol, delim = ','] =
  process.argv.slice(2);
if (!glob || !output) {
  console.error('usage: node duckdb_pivot.mjs GLOB OUTPUT [ID_COLUMN] [VALUE_COLUMN] [SAMPLE_COLUMN]');
  process.exit(2);
}

// Names and paths come from the command line, so they are quoted here
// rather than pasted into SQL; the glob goes in as a bound parameter.
const ident = (s) => '"' + s.replaceAll('"', '""') + '"';
const literal = (s) => "'" + s.replaceAll("'", "''") + "'";

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
// DUCKDB_MEMORY_LIMIT (e.g. 2GB): DuckDB's own limit, past which it spills
// to disk; an address-space limit (ulimit -v) stops it at once instead.
if (process.env.DUCKDB_MEMORY_LIMIT) {
  await con.run(`SET memory_limit = ${literal(process.env.DUCKDB_MEMORY_LIMIT)}`);
}

// all_varchar skips type sniffing; the value column is cast once here.
await con.run(
  `CREATE TEMP TABLE long AS
     SELECT ${sampleCol ? ident(sampleCol) : 'filename'} AS sample, ${ident(idCol)} AS id,
            CAST(${ident(valueCol)} AS DOUBLE) AS v
     FROM ${glob.endsWith('.parquet')
       ? 'read_parquet($glob, filename = true)'
       : `read_csv($glob, filename = true, header = true, delim = $delim, quote = '"', all_varchar = true)`}`,
  glob.endsWith('.parquet') ? { glob } : { glob, delim },
);
await con.run(
  `DELETE FROM long WHERE sample IN (SELECT sample FROM long WHERE v < 0)`,
);
// Pivoting doubles is faster than pivoting text; the decimal comma is put in
// afterwards since the CSV writer has no option for it.
await con.run(
  `COPY (
     SELECT sample, replace(CAST(COLUMNS(* EXCLUDE (sample)) AS VARCHAR), '.', ',')
     FROM (PIVOT long ON id USING first(v) GROUP BY sample)
     ORDER BY sample
   ) TO ${literal(output)} (FORMAT csv, DELIMITER ';', NULLSTR '0', HEADER)`,
);
con.closeSync();
