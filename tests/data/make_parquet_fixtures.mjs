// Writes the Parquet fixtures of tests/parquet_table_test.cpp with DuckDB
// (npm @duckdb/node-api, pinned in bench/package.json; install it there with
// `npm ci`). Run from anywhere: node tests/data/make_parquet_fixtures.mjs
// The tests read the files written here and never need Node.
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../bench/package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();

// Seven records: every flat type the reader turns into text, nulls in
// several columns, and one nested column of each kind to be refused.
await con.run(`CREATE TABLE t (id VARCHAR, i32 INTEGER, i64 BIGINT, f FLOAT, d DOUBLE, b BOOLEAN,
  dec9 DECIMAL(9,2), dec18 DECIMAL(18,3), dec30 DECIMAL(30,4), u32 UINTEGER, list INTEGER[], rec STRUCT(a INTEGER))`);
await con.run(`INSERT INTO t VALUES
  ('P1', 1, 10000000000, 128010.65, 0.1, true, 12.34, -1.5, 123456789012345678901234.5678, 4000000000, [1, 2], {'a': 1}),
  ('P2', -2, -1, -0.5, 1e300, false, -0.05, 0.001, -0.0001, 0, [], {'a': 2}),
  ('P1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  ('Q ä', 2147483647, 9223372036854775807, 3.4028235e38, 5e-324, true, 0, 0, 0, 1, [3], {'a': 3}),
  (NULL, -2147483648, -9223372036854775808, 1e-45, -2.5, false, 9999999.99, 123.456, 1, 2, NULL, NULL),
  ('', 7, 7, 1, 100, true, 1, 1, 1, 3, [4], {'a': 4}),
  ('P2', 8, 8, 16777216, 0.30000000000000004, NULL, -1, -1, -1, 4, [5], {'a': 5})
`);

const out = (name) => "'" + path.join(here, name).replaceAll("'", "''") + "'";
async function copy(name, options, query = 'SELECT * FROM t') {
  await con.run(`COPY (${query}) TO ${out(name)} (FORMAT parquet, ${options})`);
}

// One file per codec, data pages v1, in one row group.
for (const codec of ['uncompressed', 'snappy', 'gzip', 'zstd', 'lz4_raw'])
  await copy(`types_${codec}_v1.parquet`, `COMPRESSION ${codec}`);
// Data pages v2: levels ahead of the compressed values.
for (const codec of ['uncompressed', 'snappy', 'zstd'])
  await copy(`types_${codec}_v2.parquet`, `COMPRESSION ${codec}, PARQUET_VERSION V2`);
// 3000 records in two row groups (DuckDB's smallest is 2048 records): 40
// distinct texts (dictionary pages), 3000 distinct ones, numbers from 0 and a
// decimal of scale 1 with nulls.
const many = `SELECT 'G' || (i % 40) AS grp, 'U' || i AS uniq, i::INTEGER AS n,
          CASE WHEN i % 3 = 0 THEN NULL ELSE i * 0.5 END AS half
   FROM range(3000) r(i)`;
await copy('many_records.parquet', 'COMPRESSION zstd, ROW_GROUP_SIZE 2048', many);
await copy('many_records_v2.parquet', 'COMPRESSION snappy, ROW_GROUP_SIZE 2048, PARQUET_VERSION V2', many);
