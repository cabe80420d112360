#pragma once
// A Parquet table's row groups as the records of a ParsedTable: the chosen
// columns' texts as the record rule of text tables leaves them, dictionary
// entries copied and numbered once per row group, DOUBLE values written
// straight into the matrix's form. TableReader reads its Parquet parts here.

#include <cstddef>

#include "core/identifier_index.h"
#include "core/parquet/parquet_table.h"
#include "core/table_reader.h"

namespace tabulome {

// Reads row groups [first, end) of a Parquet table into `table`: only the
// chosen columns are read, and their texts are the records' fields as the
// record rule of text tables leaves them; with `keep_lines` the read buffer
// shows the chosen columns in their places. Every field is a copy:
// `copied_from` (the table's own, which only TableReader reaches) is set to 0.
// Throws FileError.
void parse_parquet(const ParquetTable& parquet, std::size_t first, std::size_t end, const TableLayout& layout,
                   bool keep_lines, IdentifierIndex& keys, ParsedTable& table, std::size_t& copied_from);

}  // namespace tabulome
