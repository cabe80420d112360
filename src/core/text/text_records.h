#pragma once
// A text table's records: the whole table, or a piece of a long one, read,
// checked and split line by line into the records of a ParsedTable, with the
// header line found where a piece does not hold it. TableReader reads its
// text parts here, as it reads Parquet ones through parquet/parquet_records.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/identifier_index.h"
#include "core/table_reader.h"
#include "core/text/record_splitting.h"
#include "core/text/text_file.h"

namespace tabulome {

// Which part of a table parse_table reads: the whole table, a piece
// [begin, end) of a plain one read through `file`, or a packed one's piece
// already unpacked into the table's buffer. A piece's first line is the
// header only where the table begins.
struct PieceOfTable {
    const TableFile* file = nullptr;
    std::uint64_t begin = 0, end = 0;
    bool unpacked = false;
    bool first = true, last = true;
    const std::string* header = nullptr;  // a packed table's header line, for a later piece
};

// Line `header_line` (from 1) of a table's first text, carriage returns and
// a byte-order mark removed; nothing when the text ends before it.
std::optional<std::string> line_of(std::string_view head, std::size_t header_line);

// Reads `part` of the table at `path` into `table` and splits it into
// records by `layout`: the identifier and value of each record line (the
// value in the matrix's form), numbered by `keys`; with `keep_lines` every
// line's cells too. `first_piece_end`: where the table's first piece ends,
// for a later piece whose header line is read from the file. `copied_from`
// is the table's own (which only TableReader reaches). Throws FileError, and
// NeedsWholeTables for a piece that only reading the whole table handles.
// With `parquet`, a whole table that is Parquet is left unread, *parquet set.
void parse_table(const std::string& path, const TableLayout& layout, bool keep_lines, RecordSplitter& splitter,
                 IdentifierIndex& keys, ParsedTable& table, std::size_t& copied_from, PieceOfTable part,
                 std::uint64_t first_piece_end, bool* parquet = nullptr);

}  // namespace tabulome
