#pragma once
// Turning the selected input tables into the output matrix: a row per sample,
// a column per identifier, the sample's value in each cell.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/chosen_columns.h"
#include "core/output_matrix.h"
#include "core/progress.h"
#include "core/text/record_splitting.h"
#include "core/value_combining.h"

namespace tabulome {

inline constexpr std::size_t kReadingThreadsByMachine = static_cast<std::size_t>(-1);

// How the conversion's warnings name the choice that settles them, in the
// words of the front end that asks (its options, or its controls); empty:
// the warning names no choice.
struct ChoiceHints {
    std::string sample_names;
    std::string combine;
};

struct ConversionRequest {
    // Full paths; their order is the order of the samples.
    std::vector<std::string> files;
    // The number of names in the column list: the width of the read buffer,
    // beyond which record fields are dropped.
    std::size_t column_count = 0;
    // The chosen columns' positions, in every table; a column that also has
    // a name below is found by that name in each table's own header instead
    // (its first column of that name), and a table whose header lacks it stops
    // the conversion (FileError "no column NAME (its columns: …)"). For a
    // column kept by position, a table whose header names it otherwise than
    // the first table's gets a warning.
    std::size_t identifier_position = 0;
    std::size_t value_position = 1;
    std::optional<std::string> identifier_name{}, value_name{}, sample_name{};
    // Further identifier columns: a record's identifier is its fields in
    // these columns, the first one's first, joined by "/".
    std::vector<ChosenColumn> more_identifiers{};
    // Records are kept only where every condition holds on its column's
    // field; a table's records left out are told per condition
    // (records_left_out_message), each by the first condition it fails.
    std::vector<ColumnCondition> conditions{};
    // The header is this line of each table (from 1); the lines above it are
    // skipped, and a table with fewer lines has no records.
    std::size_t header_line = 1;
    SeparatorOptions separators;
    // The memory the matrix may take, in bytes; 0: what the process can have.
    std::uint64_t memory_limit = 0;
    // The threads that read the tables ahead; by default one per core, at
    // most two, and none on a single core. 0 reads each table when it is due.
    std::size_t reading_threads = kReadingThreadsByMachine;
    // Tables that hold many samples: the column naming each record's sample
    // (never the value column). Each distinct sample text is then a row, in
    // the order samples first appear over the tables and their records.
    std::optional<std::size_t> sample_position;
    // Wide tables: each record gives a value in every column of its own
    // table's header that matches one of these patterns (find_sample_columns,
    // leaving out the identifier columns and those of `conditions`), and each
    // such column is a row, in table order, then column order. The value
    // column is then not read. Empty: the tables are not wide.
    std::vector<std::string> sample_patterns{};
    // A sample column named by a path keeps the whole path as its name.
    bool whole_path_sample_names = false;
    // Such tables larger than twice this are read in pieces of about this
    // many bytes on every reader, never held whole; 0 reads them whole.
    std::uint64_t piece_bytes = std::uint64_t{1} << 20;
    // The last table's lines for `read_buffer` are kept whole up to this size
    // of its file; of a larger long table, only those of its first piece.
    std::uint64_t kept_lines_bytes = std::uint64_t{256} << 20;
    // Tables that each hold one sample: their samples' names, one per file;
    // empty: the file names. Names shared by several tables get a warning.
    std::vector<std::string> sample_names{};
    // A sample's records that name one identifier again (under the
    // identifier rule): their cell's text, or how their numbers are combined.
    // With `last`, each table holding such records gets a warning.
    Combining combining = Combining::last;
    // A decimal mark the tables' values may have besides the point and the
    // comma (put_in_matrix_form); the matrix writes every number with a comma.
    std::string decimal_separator = ",";
    ChoiceHints hints{};
};

// Whether the request reads tables of many samples: a sample column, or
// sample columns (wide tables).
inline bool holds_many_samples(const ConversionRequest& request) {
    return request.sample_position || !request.sample_patterns.empty();
}

// The conversion found no record with a sample (tables holding many samples).
class NoSamplesError : public std::runtime_error {
public:
    NoSamplesError() : std::runtime_error("No samples found.") {}
};

// Shown when the column chosen for the samples is the value column.
inline constexpr std::string_view kValueColumnNamesSamplesMessage =
    "The column of the values cannot also name the samples.";

// The warnings about a table's chosen columns: a column kept by position
// that this table names otherwise than the first table; values of which more
// than half do not read as numbers, or none at all; empty identifiers.
std::string other_name_at_position_message(const std::string& path, std::size_t position, std::string_view name,
                                           const std::string& first_path, std::string_view first_name);
std::string values_not_numbers_message(const std::string& path, std::size_t not_numbers, std::size_t values,
                                       std::string_view example);
std::string empty_value_column_message(const std::string& path);
// Values with several points or commas (thousands separators): kept as text.
std::string grouped_values_message(const std::string& path, std::size_t count, std::string_view example);
std::string empty_identifiers_message(const std::string& path, std::size_t count);

// The warning for a table whose records name identifiers again within a
// sample, the last value kept: how many identifiers, the first of them, and
// for a table of many samples the sample; then the choice `hint` names,
// where it names one.
std::string repeated_identifiers_message(const std::string& path, std::size_t count, std::string_view first,
                                         const std::optional<std::string_view>& sample, std::string_view hint);
// The warning for combined cells whose result lies beyond a double's range;
// they keep their last record's text.
std::string combined_out_of_range_message(std::size_t count, std::string_view first, std::string_view sample);

// The warning for the records of a table whose sample field was empty.
std::string records_without_sample_message(const std::string& path, std::size_t count);

// The identifier and value positions from the two selected items of the
// column list (first and second from the top) and the order of items.
struct ColumnChoice {
    std::size_t identifier_position;
    std::size_t value_position;
};
ColumnChoice choose_columns(std::size_t first_selected, std::size_t second_selected, bool value_first);

// "File X is empty."
std::string empty_file_message(std::string_view sample_name);

// Builds the matrix. Records of a sample that name one identifier again are
// kept or combined as `combining` says; a file without records gets the empty-file message (or,
// when its lines end in CR only, cr_only_lines_message) and "0" everywhere. Throws FileError when a file cannot be
// read, and MemoryLimitError, naming samples × identifiers and the bytes needed, before a matrix is built that the
// memory cannot hold; nothing else is changed then. When `read_buffer` is given it receives the last file's lines,
// split into the cells of the record rule. With a sample column, a record whose sample field is empty is skipped (one
// warning per table), a table without records adds no row, and no sample at all throws NoSamplesError.
OutputMatrix convert_files(const ConversionRequest& request, ProgressObserver& observer,
                           StringGrid* read_buffer = nullptr);

}  // namespace tabulome
