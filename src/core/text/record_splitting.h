#pragma once
// How a line of an input table becomes fields: the field rule itself, the
// listing of the header's column names, and the preparation of record lines,
// with the two separator options.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabulome {

struct SeparatorOptions {
    // The tables separate their columns by `diff_separator` instead of a comma.
    bool use_column_separator = false;
    std::string diff_separator = ";";
    // Commas in the header line are replaced before it is split.
    bool replace_header_commas = false;
    std::string header_comma_replacer = ".";
    bool operator==(const SeparatorOptions&) const = default;
};

// Stands in for the commas of a record line while it is split at another
// separator.
inline constexpr std::string_view kCommaPlaceholder = "§§§KommaErsetzung§§§";

// The item shown after the names when a header gives fewer than two.
inline constexpr std::string_view kOneColumnHint =
    "\rOnly one column found. Choose the right column separator in Expert options.";

// Comma-delimited fields; blanks (codes 1 to 32) separate fields too, a run
// of them counting once; double quotes quote a field, doubled inside.
std::vector<std::string> split_record(std::string_view line);

// The same rule in place: the fields are views into `line`, whose bytes are
// rewritten where quoted fields lose their quotes. Stops after `max_fields`.
// With `spaces_to_underscores` the line rule of records and headers holds, in
// the same pass: the spaces that pad a field are dropped (a run of spaces at
// the start or end of the line or next to a comma, unless an odd number of
// double quotes stand before it), then the line is split as if every other
// space had been replaced by "_". A field whose bit
// is set in `passed_over` (positions below 64) is only passed: it keeps its
// place, as an empty view, and its bytes are left as they are.
void split_record_in_place(std::span<char> line, std::vector<std::string_view>& fields,
                           std::size_t max_fields = std::numeric_limits<std::size_t>::max(),
                           bool spaces_to_underscores = false, std::uint64_t passed_over = 0);

// The column names of a header line, as the column list shows them: the line
// is prepared as a record line, so that each name keeps its field's place.
std::vector<std::string> list_header_names(std::string_view header_line, const SeparatorOptions& options);

// A column name as a user gives it, read as a header's names are: without
// padding spaces at its ends, its other spaces as "_".
std::string column_name_of(std::string_view given);

// Appends a field's text as the record rule leaves it (a column name, or a
// value of a table that is not split from lines, as Parquet's): without its
// padding spaces, its other spaces as "_".
void append_as_field(std::string_view text, std::string& out);

// The position of the first of `names` that is `name`: exactly, else under the
// a-to-z folding of identifiers.
std::optional<std::size_t> find_column(const std::vector<std::string>& names, std::string_view name);

// The column names of a table's header line, line `header_line` (from 1);
// none when the table has fewer lines. Throws FileError.
std::vector<std::string> read_header_names(const std::string& path, const SeparatorOptions& options,
                                           std::size_t header_line = 1);

// The header the columns are chosen from: that of the first of `paths` whose
// header line is not empty (an empty table has no header). `file` is its
// index, paths.size() when no table has one. Throws the FileError of a table
// that cannot be read on the way.
struct FirstHeader {
    std::size_t file = 0;
    std::vector<std::string> names;
};
FirstHeader read_first_header(const std::vector<std::string>& paths, const SeparatorOptions& options,
                              std::size_t header_line = 1);

// "The first table FILE is empty; the columns are those of OTHER."
std::string empty_first_table_message(std::string_view empty, std::string_view used);
// "The first table FILE is empty, and so is every other table."
std::string all_tables_empty_message(std::string_view first);

// Replaces every occurrence of `from` (when not empty) by `to`, left to right,
// without re-scanning replaced text.
void replace_all(std::string& text, std::string_view from, std::string_view to);

// Splits record lines into the cells of a read-buffer row: an empty field
// becomes " " so that it keeps its place, fields beyond the column count are
// dropped, cells beyond the last field are empty.
class RecordSplitter {
public:
    RecordSplitter(SeparatorOptions options, std::size_t column_count);

    // The row's cells up to the last field (at most `max_cells`, when given,
    // else at most the column count); a cell past
    // the end of the result is empty. The views stay valid until the next call
    // and may point into `line`, which is changed.
    // Fields in `passed_over` (see split_record_in_place) are cells of " ".
    std::span<const std::string_view> split(std::span<char> line,
                                            std::size_t max_cells = std::numeric_limits<std::size_t>::max(),
                                            std::uint64_t passed_over = 0);

private:
    SeparatorOptions options_;
    std::size_t column_count_;
    std::string scratch_;
    std::vector<std::string_view> fields_;
};

// The cell of a split row at a position, empty past its end.
inline std::string_view cell_at(std::span<const std::string_view> cells, std::size_t position) {
    return position < cells.size() ? cells[position] : std::string_view{};
}

}  // namespace tabulome
