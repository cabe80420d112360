#include "core/conversion.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/cell_number.h"
#include "core/identifier_index.h"
#include "core/input_file_search.h"
#include "core/large_block_allocator.h"
#include "core/memory_limit.h"
#include "core/sample_naming.h"
#include "core/table_reader.h"
#include "core/text/text_file.h"

namespace tabulome {

ColumnChoice choose_columns(std::size_t first_selected, std::size_t second_selected, bool value_first) {
    const std::size_t p1 = std::min(first_selected, second_selected);
    const std::size_t p2 = std::max(first_selected, second_selected);
    return value_first ? ColumnChoice{p2, p1} : ColumnChoice{p1, p2};
}

std::string empty_file_message(std::string_view sample_name) {
    return "File " + std::string(sample_name) + " is empty.";
}

namespace {

constexpr std::uint32_t kUnknownColumn = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kEndOfRow = std::numeric_limits<std::uint32_t>::max();

// The samples' placements lie one after another in one block (huge pages
// where the kernel offers them). While the matrix is built from them, the
// part already placed goes back to the system a few megabytes at a time, so
// that the cells grow into the memory the placements leave.
template <class T>
class PlacementLog {
public:
    using Item = T;
    void set(std::size_t i, const T& item) { items_[i] = item; }
    void push_back(const T& item) { items_.push_back(item); }
    void reserve(std::size_t n) { items_.reserve(n); }
    std::size_t size() const { return items_.size(); }
    std::size_t capacity() const { return items_.capacity(); }
    const T& operator[](std::size_t i) const { return items_[i]; }
    const T* data() const { return items_.data(); }

    // The items before `end` are no longer needed. Given back in whole pages
    // a quarter megabyte or more at a time: the matrix's peak comes as its
    // last rows are built, so what is left over then counts in full.
    void release_before(std::size_t end) {
        constexpr std::size_t kStep = 256u << 10;
        constexpr std::uintptr_t kPage = 4096;
        const auto begin = reinterpret_cast<std::uintptr_t>(items_.data());
        const std::uintptr_t from = (begin + released_ + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t to = (begin + end * sizeof(T)) & ~(kPage - 1);
        if (to <= from || (to < from + kStep && end < items_.size())) return;
        give_back_pages(reinterpret_cast<const void*>(from), reinterpret_cast<const void*>(to));
        released_ = to - begin;
    }

    // No item is added any more: the room past the last one goes back, the
    // rest of the huge page the items end in with it.
    void release_room() { give_back_pages(items_.data() + items_.size(), items_.data() + items_.capacity()); }

private:
    std::vector<T, LargeBlockAllocator<T>> items_;
    std::size_t released_ = 0;  // bytes from the start given back, at most
};

// Every cell costs its 8 bytes whatever it holds, so a study of many distinct
// identifiers can need far more memory than its tables take on disk.
void check_matrix_fits(std::size_t samples, std::size_t identifiers, std::size_t text_bytes, std::uint64_t limit) {
    if (limit == 0) limit = process_memory_limit();
    const long double cells = static_cast<long double>(samples + 1) * (kFirstIdentifierColumn + identifiers);
    const long double needed = cells * sizeof(std::uint64_t) + text_bytes;
    if (needed <= static_cast<long double>(limit)) return;
    throw MemoryLimitError("the matrix of " + std::to_string(samples) + " samples × " + std::to_string(identifiers) +
                           " identifiers needs " + byte_count_text(static_cast<std::uint64_t>(needed)) +
                           "; this process can have " + byte_count_text(limit));
}

std::uint64_t input_bytes(const std::vector<std::string>& files) {
    std::uint64_t bytes = 0;
    for (const std::string& file : files) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0 && info.st_size > 0) bytes += static_cast<std::uint64_t>(info.st_size);
    }
    return bytes;
}

// Room taken before the first record, so that the stored values and the
// placements are not copied again and again as they grow: for values an
// eighth of a text table's bytes and 12 bytes for each record of a Parquet
// table (whose packed bytes say little of its texts), for placements a record
// in every 48 bytes, each at most a sixteenth of the memory the process can
// have. Room costs no memory until written; where the address space is too
// tight for it, they grow as they come.
constexpr std::uint64_t kParquetValueBytes = 12;

void reserve_text_room(StringGrid& matrix, std::uint64_t room, std::uint64_t limit) {
    if (limit == 0) limit = process_memory_limit();
    try {
        matrix.reserve_text(static_cast<std::size_t>(std::min(room, limit / 16)));
    } catch (const std::exception&) {}
}

template <class Placements>
void reserve_room(StringGrid& matrix, Placements& placements, std::uint64_t bytes, std::uint64_t limit) {
    reserve_text_room(matrix, bytes / 8, limit);
    if (limit == 0) limit = process_memory_limit();
    constexpr std::size_t kItem = sizeof(typename Placements::Item);
    try {
        placements.reserve(static_cast<std::size_t>(std::min(bytes / 48 * kItem, limit / 16) / kItem));
    } catch (const std::exception&) {}
}

// A value waiting for its row to be built: its column (identifier number)
// and its stored text.
struct Placement {
    std::uint32_t identifier;
    StringGrid::Text value;
};

// A sample's records that name one identifier again. Each row's placements
// come in record order: the first of an identifier is written; a repeat
// overwrites it (`last`, counted for the warning, and the numeric modes, so
// that a cell without numbers keeps the last text), or is left out (`first`).
// The numeric modes read the repeated cells' values once the row is in.
class RepeatedRecords {
public:
    // table_starts[t]: the first placement of table t, in ascending order.
    RepeatedRecords(const ConversionRequest& request, std::size_t identifiers, std::vector<std::size_t> table_starts)
        : combining_(request.combining),
          row_of_(identifiers, 0),
          table_starts_(std::move(table_starts)),
          told_(table_starts_.size()) {}

    // Whether the placement `at` of row `row` (from 1) goes into its cell.
    bool take(std::size_t row, std::uint32_t identifier, std::size_t at) {
        std::uint32_t& seen = row_of_[identifier];
        if (seen != row) {
            seen = static_cast<std::uint32_t>(row);
            return true;
        }
        if (combining_ == Combining::first) return false;
        if (repeat_row_.empty()) repeat_row_.assign(row_of_.size(), 0);  // the first repeat of the study
        std::uint32_t& listed = repeat_row_[identifier];
        if (listed != row) {
            listed = static_cast<std::uint32_t>(row);
            repeated_.push_back(identifier);
            first_repeat_.push_back(at);
        }
        return true;
    }

    // After the row's placements: the numbers combined into the repeated
    // cells, or the repeats counted for the warning.
    template <class EachOfRow>
    void finish_row(std::size_t row, OutputMatrix& matrix, StringGrid::RowWriter& cells, EachOfRow&& each_of_row) {
        if (repeated_.empty()) return;
        if (!combines_numbers(combining_)) {
            for (std::size_t k = 0; k < repeated_.size(); ++k) {
                Told& told = told_[table_of(first_repeat_[k])];
                if (told.count++ == 0) told = {1, repeated_[k], row};
            }
        } else {
            combiners_.assign(repeated_.size(), NumberCombiner{});
            if (slot_of_.empty()) slot_of_.resize(row_of_.size());
            for (std::size_t k = 0; k < repeated_.size(); ++k) slot_of_[repeated_[k]] = static_cast<std::uint32_t>(k);
            each_of_row(row, [&](const Placement& p, std::size_t) {
                if (repeat_row_[p.identifier] != row) return;
                if (const auto number = read_cell_number(matrix.stored_text(p.value), kMatrixDecimalSeparator))
                    combiners_[slot_of_[p.identifier]].take(static_cast<double>(*number));
            });
            for (std::size_t k = 0; k < repeated_.size(); ++k) {
                const std::optional<double> value = combiners_[k].result(combining_);
                if (!value) continue;  // no number: the last text stays
                if (!std::isfinite(*value)) {
                    if (out_of_range_++ == 0) first_out_of_range_ = {repeated_[k], row};
                    continue;
                }
                cells.set(kFirstIdentifierColumn + repeated_[k], matrix.store_text(shortest_number_text(*value)));
            }
        }
        repeated_.clear();
        first_repeat_.clear();
    }

    // The warnings, in table order; `samples` names the rows (from 1), and
    // for tables of many samples the repeat's warning names its sample.
    void tell(const ConversionRequest& request, const IdentifierIndex& index, const std::vector<std::string>& samples,
              bool many_samples, ProgressObserver& observer) const {
        for (std::size_t t = 0; t < told_.size(); ++t) {
            if (told_[t].count == 0) continue;
            std::optional<std::string_view> sample;
            if (many_samples) sample = samples[told_[t].row - 1];
            observer.warning(repeated_identifiers_message(request.files[t], told_[t].count,
                                                          index.identifier(told_[t].identifier), sample,
                                                          request.hints.combine));
        }
        if (out_of_range_ > 0)
            observer.warning(combined_out_of_range_message(out_of_range_, index.identifier(first_out_of_range_.first),
                                                           samples[first_out_of_range_.second - 1]));
    }

private:
    struct Told {
        std::size_t count = 0;
        std::uint32_t identifier = 0;
        std::size_t row = 0;
    };
    std::size_t table_of(std::size_t at) const {
        return static_cast<std::size_t>(std::upper_bound(table_starts_.begin(), table_starts_.end(), at) -
                                        table_starts_.begin()) -
               1;
    }

    Combining combining_;
    std::vector<std::uint32_t> row_of_;  // by identifier: the row it was last placed in
    std::vector<std::size_t> table_starts_;
    std::vector<Told> told_;                 // by table
    std::vector<std::uint32_t> repeated_;    // this row's repeated identifiers, in order of first repeat
    std::vector<std::size_t> first_repeat_;  // and the placement of each one's first repeat
    std::vector<std::uint32_t> repeat_row_;  // by identifier: the row it was last repeated in
    std::vector<std::uint32_t> slot_of_;     // by identifier: its combiner in this row
    std::vector<NumberCombiner> combiners_;
    std::size_t out_of_range_ = 0;
    std::pair<std::uint32_t, std::size_t> first_out_of_range_{};
};

// Widens the matrix to a column per identifier: the headers in row 0, every
// other cell kMissingValue until fill_row(r, cells) writes sample row r; the
// window may paint after each row. The headers are stored before any value
// is placed: the grid has no dead text yet, and storing reclaims nothing
// anyway, so the stored values stay put. Throws MemoryLimitError.
template <class FillRow>
void widen_to_identifiers(OutputMatrix& matrix, const IdentifierIndex& index, ProgressObserver& observer,
                          FillRow&& fill_row) {
    try {
        std::vector<StringGrid::Text> headers;
        headers.reserve(index.size());
        for (std::size_t k = 0; k < index.size(); ++k) headers.push_back(matrix.store_text(index.identifier(k)));
        const StringGrid::Text missing = matrix.store_text(kMissingValue);
        matrix.give_back_text_room();
        matrix.widen(kFirstIdentifierColumn + index.size(), missing, [&](std::size_t r, StringGrid::RowWriter& cells) {
            if (r == kHeaderRow) {
                for (std::size_t k = 0; k < headers.size(); ++k) cells.set(kFirstIdentifierColumn + k, headers[k]);
                return;
            }
            fill_row(r, cells);
            observer.keep_alive();
        });
    } catch (const std::bad_alloc&) {
        throw MemoryLimitError(out_of_memory_message("building the matrix of " +
                                                     std::to_string(matrix.row_count() - 1) + " samples × " +
                                                     std::to_string(index.size()) + " identifiers"));
    }
}

// The matrix's width is known only after the last table, so the values are
// kept as placements and placed once every row has its final width: no
// column is ever added to a grid of hundreds of rows one at a time.
// `each_of_row(r, place)` calls place(placement, its number) for row r's
// placements in record order, which `repeats` needs; `placed(r)` is told
// once they are in.
template <class EachOfRow, class Placed>
void place_values(OutputMatrix& matrix, const IdentifierIndex& index, RepeatedRecords& repeats, EachOfRow&& each_of_row,
                  Placed&& placed, std::uint64_t memory_limit, ProgressObserver& observer) {
    const std::size_t samples = matrix.row_count() - 1;
    check_matrix_fits(samples, index.size(), matrix.arena_size(), memory_limit);
    widen_to_identifiers(matrix, index, observer, [&](std::size_t r, StringGrid::RowWriter& cells) {
        each_of_row(r, [&](const Placement& p, std::size_t at) {
            if (repeats.take(r, p.identifier, at)) cells.set(kFirstIdentifierColumn + p.identifier, p.value);
        });
        repeats.finish_row(r, matrix, cells, each_of_row);
        placed(r);
    });
}

TableLayout layout_of(const ConversionRequest& request) {
    TableLayout layout{request.column_count, request.identifier_position, request.value_position, request.separators};
    if (request.sample_position) layout.sample_position = *request.sample_position;
    layout.identifier_name = request.identifier_name;
    layout.value_name = request.value_name;
    layout.sample_name = request.sample_name;
    layout.header_line = std::max<std::size_t>(request.header_line, 1);
    layout.decimal_separator = request.decimal_separator;
    layout.more_identifiers = request.more_identifiers;
    layout.sample_patterns = request.sample_patterns;
    layout.whole_path_sample_names = request.whole_path_sample_names;
    layout.conditions = request.conditions;
    return layout;
}

// Gathers each table's warnings: names at the positions kept against the
// first header, and from the reader's counts, values that are no numbers and
// empty identifiers. A table may come in pieces: told once, at its last.
class ColumnWarnings {
public:
    explicit ColumnWarnings(const ConversionRequest& request)
        : conditions_(request.conditions), left_out_(request.conditions.size(), 0) {
        if (!request.identifier_name) positions_.push_back(request.identifier_position);
        // A wide table reads no value column.
        if (!request.value_name && request.sample_patterns.empty()) positions_.push_back(request.value_position);
        if (request.sample_position && !request.sample_name) positions_.push_back(*request.sample_position);
    }

    void take(const ParsedTable& table, const std::string& path) {
        // A table read as one line (CR line ends) has no header to compare.
        if (!table.header.empty() && !table.cr_only_lines && !first_header_) {
            first_header_ = table.header;
            first_path_ = path;
        }
        if (first_header_ && !table.header.empty() && !table.cr_only_lines && first_path_ != path &&
            names_told_ != path) {
            for (const std::size_t p : positions_) {
                const std::string_view here = p < table.header.size() ? std::string_view(table.header[p]) : "";
                const std::string_view first = p < first_header_->size() ? std::string_view((*first_header_)[p]) : "";
                if (here != first) {
                    names_.push_back(other_name_at_position_message(path, p, here, first_path_, first));
                    names_told_ = path;  // one warning per table
                    break;
                }
            }
        }
        const ParsedTable::FieldCounts& counts = table.counts;
        empty_identifiers_ += counts.empty_identifiers;
        values_ += counts.values;
        not_numbers_ += counts.not_numbers;
        if (example_.empty()) example_ = counts.first_not_number;
        grouped_ += counts.grouped;
        if (grouped_example_.empty()) grouped_example_ = counts.first_grouped;
        records_ += table.records.size();
        for (std::size_t k = 0; k < table.left_out.size() && k < left_out_.size(); ++k)
            left_out_[k] += table.left_out[k];
    }

    // At a table's end: its warnings, and a fresh count for the next.
    void tell(const std::string& path, ProgressObserver& observer) {
        for (const std::string& text : names_) observer.warning(text);
        if (records_ > 0 && values_ == 0) observer.warning(empty_value_column_message(path));
        else if (not_numbers_ * 2 > values_)
            observer.warning(values_not_numbers_message(path, not_numbers_, values_, example_));
        if (grouped_ > 0) observer.warning(grouped_values_message(path, grouped_, grouped_example_));
        if (empty_identifiers_ > 0) observer.warning(empty_identifiers_message(path, empty_identifiers_));
        for (std::size_t k = 0; k < left_out_.size(); ++k)
            if (left_out_[k] > 0)
                observer.warning(records_left_out_message(path, left_out_[k], conditions_[k].condition));
        std::fill(left_out_.begin(), left_out_.end(), 0);
        names_.clear();
        example_.clear();
        grouped_example_.clear();
        records_ = values_ = not_numbers_ = empty_identifiers_ = grouped_ = 0;
    }

private:
    const std::vector<ColumnCondition>& conditions_;
    std::vector<std::size_t> left_out_;  // by condition, over the table's pieces
    std::vector<std::size_t> positions_;
    std::optional<std::vector<std::string>> first_header_;
    std::string first_path_, names_told_;
    std::vector<std::string> names_;
    std::string example_, grouped_example_;
    std::size_t records_ = 0, values_ = 0, not_numbers_ = 0, empty_identifiers_ = 0, grouped_ = 0;
};

// Maps each reader's numbers for identifiers to columns, so that only an
// identifier new to a reader is looked up. A column number is still given in
// the order identifiers are first met over all tables.
class ColumnsOfKeys {
public:
    explicit ColumnsOfKeys(std::size_t readers) : columns_(readers) {}
    std::uint32_t column(const ParsedTable& table, const ParsedTable::Record& record, IdentifierIndex& index) {
        std::vector<std::uint32_t>& columns = columns_[table.reader];
        if (record.key >= columns.size()) columns.resize(std::size_t{record.key} + 1, kUnknownColumn);
        std::uint32_t& column = columns[record.key];
        if (column == kUnknownColumn) column = static_cast<std::uint32_t>(index.find_or_add(table.identifier(record)));
        return column;
    }

private:
    std::vector<std::vector<std::uint32_t>> columns_;
};

// What every table tells, whatever it holds.
void report_table(const ParsedTable& table, std::size_t line_count, std::size_t header_line, const std::string& path,
                  std::string_view sample_name, ProgressObserver& observer) {
    if (table.first_non_utf8 != std::string::npos) observer.warning(windows1252_message(path, table.first_non_utf8));
    // Lines that end in CR alone read as one: such a table is not empty.
    if (line_count <= header_line)
        observer.information(table.cr_only_lines ? cr_only_lines_message(path) : empty_file_message(sample_name));
}

// Holds back what a conversion tells, until it is known that the conversion
// stands: one read in pieces may have to start again reading whole tables.
class HeldReports : public ProgressObserver {
public:
    explicit HeldReports(ProgressObserver& observer) : observer_(observer) {}
    void information(std::string_view text) override { held_.push_back({Kind::information, std::string(text)}); }
    void failure(std::string_view text) override { held_.push_back({Kind::failure, std::string(text)}); }
    void warning(std::string_view text) override { held_.push_back({Kind::warning, std::string(text)}); }
    void status(std::string_view text) override { observer_.status(text); }
    void progress(std::size_t position, std::size_t maximum) override { observer_.progress(position, maximum); }
    void keep_alive() override { observer_.keep_alive(); }
    void release() {
        for (const auto& [kind, text] : held_) {
            if (kind == Kind::information) observer_.information(text);
            else if (kind == Kind::failure) observer_.failure(text);
            else observer_.warning(text);
        }
        held_.clear();
    }

private:
    enum class Kind { information, failure, warning };
    ProgressObserver& observer_;
    std::vector<std::pair<Kind, std::string>> held_;
};

// The cells of tables that hold many samples, filled as their records are
// read: a row per sample, holding the cells its records have written, so
// that memory follows the matrix and never the records. A row is a list, not
// as wide as the identifiers: a study's samples name a part of them each, and
// the matrix, built once at the end, is the one block of its full width. A
// record that names a cell again overwrites it (`last` and the numeric modes,
// whose cell keeps the last text unless numbers combine) or is left out
// (`first`).
class GrowingRows {
public:
    GrowingRows(const ConversionRequest& request, StringGrid& matrix)
        : combining_(request.combining), matrix_(matrix) {}

    void add_row() { rows_.emplace_back(); }
    std::size_t row_count() const { return rows_.size(); }

    // A record of table `table` for row `row` (from 0); `identifiers`: how
    // many are known so far.
    void place(std::size_t row, std::uint32_t identifier, std::string_view value, std::size_t table,
               std::size_t identifiers) {
        Row& cells = rows_[row];
        if (identifier / 64 >= cells.written.size())
            cells.written.resize(std::max(std::size_t{identifier} / 64 + 1, (identifiers + 63) / 64), 0);
        std::uint64_t& word = cells.written[identifier / 64];
        const std::uint64_t bit = std::uint64_t{1} << (identifier % 64);
        if (!(word & bit)) {
            word |= bit;
            if (cells.list.size() >= kEndOfRow) throw std::length_error("too many cells in a row");
            if (!cells.seen.empty())
                seen_of(cells, identifier, identifiers).cell = static_cast<std::uint32_t>(cells.list.size());
            cells.list.push_back({identifier, matrix_.store_text(value)});
            return;
        }
        if (combining_ == Combining::first) return;
        if (cells.seen.empty()) {
            // The row's first repeat: from now on its cells are found by identifier.
            cells.seen.resize(std::max(identifiers, std::size_t{identifier} + 1));
            for (std::size_t k = 0; k < cells.list.size(); ++k)
                cells.seen[cells.list[k].identifier].cell = static_cast<std::uint32_t>(k);
        }
        Seen& seen = seen_of(cells, identifier, identifiers);
        StringGrid::Text& text = cells.list[seen.cell].text;
        std::uint32_t& repeat = seen.repeat;
        if (repeat == 0) {  // the cell's first repeat
            if (!combines_numbers(combining_)) {
                repeat = 1;
                if (told_.size() <= table) told_.resize(table + 1);
                Told& told = told_[table];
                if (told.count++ == 0 || row + 1 < told.row) told = {told.count, identifier, row + 1};
            } else {
                if (combiners_.size() >= kEndOfRow) throw std::length_error("too many combined cells");
                combiners_.emplace_back();
                combined_.push_back({static_cast<std::uint32_t>(row), identifier});
                repeat = static_cast<std::uint32_t>(combiners_.size());
                take_number(combiners_.back(), matrix_.stored_text(text));
            }
        }
        if (combines_numbers(combining_)) take_number(combiners_[repeat - 1], value);
        text = matrix_.store_text_over(text, value);
        // Longer texts over shorter ones leave dead text behind: kept below
        // the live text, so that the texts held follow the cells too.
        if (matrix_.dead_bytes() > (1u << 20) && matrix_.dead_bytes() * 2 > matrix_.arena_size())
            matrix_.compact_keeping([&](const std::function<void(StringGrid::Text&)>& visit) {
                for (Row& each : rows_)
                    for (Written& written : each.list) visit(written.text);
            });
    }

    // The bytes held beside the matrix's cells and their texts: the rows'
    // lists and marks, and the numbers being combined.
    std::uint64_t bookkeeping_bytes() const {
        std::uint64_t bytes = combiners_.capacity() * (sizeof(NumberCombiner) + sizeof(CellAt));
        for (const Row& row : rows_)
            bytes +=
                row.written.capacity() * 8 + row.list.capacity() * sizeof(Written) + row.seen.capacity() * sizeof(Seen);
        return bytes;
    }

    // Builds the matrix's cells, giving each row's memory back once it is in.
    void build(OutputMatrix& matrix, const IdentifierIndex& index, std::uint64_t memory_limit,
               ProgressObserver& observer) {
        const std::size_t samples = rows_.size();
        check_matrix_fits(samples, index.size(), matrix.arena_size() - matrix.dead_bytes(), memory_limit);
        // The combined cells of each row, in the order of their first repeat.
        std::vector<std::uint32_t> first_combined(samples + 1, 0);
        for (const CellAt& at : combined_) ++first_combined[at.row + 1];
        for (std::size_t r = 0; r < samples; ++r) first_combined[r + 1] += first_combined[r];
        std::vector<std::uint32_t> by_row(combined_.size());
        {
            std::vector<std::uint32_t> fill(first_combined.begin(), first_combined.end() - 1);
            for (std::size_t k = 0; k < combined_.size(); ++k)
                by_row[fill[combined_[k].row]++] = static_cast<std::uint32_t>(k);
        }
        widen_to_identifiers(matrix, index, observer, [&](std::size_t r, StringGrid::RowWriter& cells) {
            Row& row = rows_[r - 1];
            for (const Written& written : row.list)
                cells.set(kFirstIdentifierColumn + written.identifier, written.text);
            for (std::size_t i = first_combined[r - 1]; i < first_combined[r]; ++i) {
                const std::uint32_t k = by_row[i];
                const std::optional<double> value = combiners_[k].result(combining_);
                if (!value) continue;  // no number: the last text stays
                if (!std::isfinite(*value)) {
                    if (out_of_range_++ == 0) first_out_of_range_ = {combined_[k].identifier, r};
                    continue;
                }
                cells.set(kFirstIdentifierColumn + combined_[k].identifier,
                          matrix.store_text(shortest_number_text(*value)));
            }
            // The rows lie in the heap: what they leave goes back at once,
            // so that the matrix grows into it (trimming the whole heap row
            // by row would cost more than the build at 10,000 rows).
            give_back_pages(row.list.data(), row.list.data() + row.list.capacity());
            row = Row{};
            if (r % 64 == 0) give_back_free_heap();
        });
    }

    // The warnings, in table order, as RepeatedRecords tells them.
    void tell(const ConversionRequest& request, const IdentifierIndex& index, const std::vector<std::string>& samples,
              ProgressObserver& observer) const {
        for (std::size_t t = 0; t < told_.size(); ++t) {
            if (told_[t].count == 0) continue;
            observer.warning(
                repeated_identifiers_message(request.files[t], told_[t].count, index.identifier(told_[t].identifier),
                                             std::string_view(samples[told_[t].row - 1]), request.hints.combine));
        }
        if (out_of_range_ > 0)
            observer.warning(combined_out_of_range_message(out_of_range_, index.identifier(first_out_of_range_.first),
                                                           samples[first_out_of_range_.second - 1]));
    }

private:
    struct Written {
        std::uint32_t identifier;
        StringGrid::Text text;
    };
    struct Seen {
        std::uint32_t cell = 0;    // its place in the row's list
        std::uint32_t repeat = 0;  // 0, or its mark once repeated
    };
    struct Row {
        std::vector<Written> list;           // the written cells, in the order first written
        std::vector<std::uint64_t> written;  // a bit per identifier
        std::vector<Seen> seen;              // by identifier, once the row has a repeat
    };
    struct Told {
        std::size_t count = 0;
        std::uint32_t identifier = 0;
        std::size_t row = 0;
    };
    struct CellAt {
        std::uint32_t row, identifier;
    };

    // A row with repeats knows each identifier's cell; it grows with them.
    static Seen& seen_of(Row& row, std::uint32_t identifier, std::size_t known) {
        if (identifier >= row.seen.size())
            row.seen.resize(std::max({std::size_t{identifier} + 1, known, row.seen.size() + row.seen.size() / 2}));
        return row.seen[identifier];
    }

    void take_number(NumberCombiner& combiner, std::string_view text) const {
        if (const auto number = read_cell_number(text, kMatrixDecimalSeparator))
            combiner.take(static_cast<double>(*number));
    }

    Combining combining_;
    StringGrid& matrix_;
    std::vector<Row> rows_;
    std::vector<Told> told_;  // by table
    std::vector<NumberCombiner> combiners_;
    std::vector<CellAt> combined_;  // each combiner's cell
    std::size_t out_of_range_ = 0;
    std::pair<std::uint32_t, std::size_t> first_out_of_range_{};
};

// Tables that hold many samples: each record names its sample, and each
// distinct sample text is a row, in the order of first appearance; or wide
// tables, whose sample columns are a row each, in table and column order. The
// cells are filled as the tables are read, never the tables held: the guard
// weighs the matrix as it grows, samples × identifiers met so far and the
// texts kept.
OutputMatrix convert_sample_column(const ConversionRequest& request, ProgressObserver& observer,
                                   StringGrid* read_buffer, std::uint64_t piece_bytes) {
    const std::size_t n = request.files.size();
    OutputMatrix matrix(kFirstIdentifierColumn, 1);
    matrix.set_cell(kSampleColumn, kHeaderRow, kSampleHeader);
    matrix.set_cell(kRunningNumberColumn, kHeaderRow, kIdHeader);
    GrowingRows rows(request, matrix);
    // Samples are told apart byte for byte; a lookup takes a view, so that
    // it allocates nothing.
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, std::uint32_t, ViewHash, std::equal_to<>> row_of_sample;
    std::string last_sample;  // records of one sample mostly follow each other
    std::uint32_t last_row = 0;
    std::vector<std::string> samples;
    std::uint64_t sample_bytes = 0;  // the samples' names and their index
    // A wide table's rows, by its sample columns; that of the table `wide_table`.
    const bool wide = !request.sample_patterns.empty();
    std::vector<std::uint32_t> wide_rows;
    std::size_t wide_table = static_cast<std::size_t>(-1);
    // Weighed after every piece: the limit is found once.
    const std::uint64_t limit = request.memory_limit ? request.memory_limit : process_memory_limit();
    IdentifierIndex index;
    {
        TableLayout layout = layout_of(request);
        layout.piece_bytes = piece_bytes;
        layout.kept_lines_bytes = request.kept_lines_bytes;
        TableReader reader(request.files, layout, read_buffer != nullptr, request.reading_threads);
        reserve_text_room(matrix, input_bytes(request.files) / 8 + reader.parquet_records() * kParquetValueBytes,
                          request.memory_limit);
        ColumnsOfKeys columns(reader.reader_count());
        ColumnWarnings warnings(request);
        // A long table may come in pieces: what it tells is summed over them.
        std::size_t skipped = 0, line_count = 0;
        const auto keep_alive = [&] { observer.keep_alive(); };
        while (ParsedTable* const part = reader.next(keep_alive)) {
            ParsedTable& table = *part;
            const std::size_t t = table.file_index;
            warnings.take(table, request.files[t]);
            if (wide) {
                // A wide table's columns are its samples, each a row of its own
                // from the table's first piece on, whether it holds values or not.
                if (t != wide_table) {
                    wide_table = t;
                    wide_rows.clear();
                    for (const std::string& name : table.wide_samples) {
                        if (samples.size() + 1 >= kEndOfRow) throw std::length_error("more than 4 billion samples");
                        samples.push_back(name);
                        sample_bytes += name.size() + 64;
                        rows.add_row();
                        wide_rows.push_back(static_cast<std::uint32_t>(samples.size()));
                    }
                }
                for (std::size_t i = 0; i < table.records.size(); ++i) {
                    if (i % 4096 == 0) observer.keep_alive();
                    const ParsedTable::Record& record = table.records[i];
                    const std::uint32_t column = columns.column(table, record, index);
                    rows.place(wide_rows[table.sample_of[i]] - 1, column, table.value(record), t, index.size());
                }
            } else {
                // Records that share a field (a Parquet dictionary entry) share its sample.
                ParsedTable::Field last_field{kEndOfRow, 0};
                for (std::size_t i = 0; i < table.records.size(); ++i) {
                    const ParsedTable::Field field = table.samples[i];
                    const bool same_field = field.offset == last_field.offset && field.length == last_field.length;
                    const std::string_view sample = table.sample(i);
                    // An empty field is " " after the record rule; an absent one is empty.
                    if (!same_field && (sample.empty() || sample == " ")) {
                        ++skipped;
                        continue;
                    }
                    if (!same_field && (last_row == 0 || sample != last_sample)) {
                        auto entry = row_of_sample.find(sample);
                        if (entry == row_of_sample.end()) {
                            if (samples.size() + 1 >= kEndOfRow) throw std::length_error("more than 4 billion samples");
                            entry = row_of_sample
                                        .emplace(std::string(sample), static_cast<std::uint32_t>(samples.size() + 1))
                                        .first;
                            samples.emplace_back(sample);
                            sample_bytes += 2 * sample.size() + 64;
                            rows.add_row();
                        }
                        last_sample.assign(sample);
                        last_row = entry->second;
                    }
                    last_field = field;
                    // A part may hold a million records: the window paints meanwhile.
                    if (i % 4096 == 0) observer.keep_alive();
                    const ParsedTable::Record& record = table.records[i];
                    const std::uint32_t column = columns.column(table, record, index);
                    rows.place(last_row - 1, column, table.value(record), t, index.size());
                }
            }
            // The matrix as it stands, with what its building keeps beside it.
            check_matrix_fits(samples.size(), index.size(),
                              matrix.arena_size() - matrix.dead_bytes() + rows.bookkeeping_bytes() + sample_bytes,
                              limit);
            line_count += table.line_count;
            // The last table's lines come with its first piece.
            if (read_buffer && table.lines_kept) *read_buffer = std::move(table.lines);
            if (!table.last_part) continue;
            if (skipped > 0) observer.warning(records_without_sample_message(request.files[t], skipped));
            report_table(table, line_count, layout.header_line, request.files[t], sample_name_of(request.files[t]),
                         observer);
            warnings.tell(request.files[t], observer);
            skipped = line_count = 0;
            observer.progress(t + 1, n);
        }
    }  // the readers and their tables are gone before the matrix is built
    if (samples.empty()) throw NoSamplesError();
    // Wide tables' columns are rows each: a name met twice is two rows.
    if (wide)
        if (const std::string shared = shared_sample_names_message(samples, request.hints.sample_names);
            !shared.empty())
            observer.warning(shared);
    give_back_free_heap();

    matrix.set_row_count(samples.size() + 1);
    // As stored texts: a text written as such could compact the arena under
    // the values still waiting in the rows.
    for (std::size_t r = 1; r <= samples.size(); ++r) {
        matrix.set_cell(kSampleColumn, r, matrix.store_text(samples[r - 1]));
        matrix.set_cell(kRunningNumberColumn, r, matrix.store_text(std::to_string(r)));
    }
    rows.build(matrix, index, request.memory_limit, observer);
    rows.tell(request, index, samples, observer);
    return matrix;
}

}  // namespace

std::string other_name_at_position_message(const std::string& path, std::size_t position, std::string_view name,
                                           const std::string& first_path, std::string_view first_name) {
    return path + ": column #" + std::to_string(position) + " is \"" + std::string(name) + "\" here, but \"" +
           std::string(first_name) + "\" in the first table " + first_path;
}

std::string values_not_numbers_message(const std::string& path, std::size_t not_numbers, std::size_t values,
                                       std::string_view example) {
    return path + ": " + std::to_string(not_numbers * 100 / values) + " % of the values (" +
           std::to_string(not_numbers) + " of " + std::to_string(values) + ") do not read as numbers, e.g. \"" +
           std::string(example) + "\"";
}

std::string grouped_values_message(const std::string& path, std::size_t count, std::string_view example) {
    return path + ": " + std::to_string(count) + (count == 1 ? " value holds" : " values hold") +
           " more than one point or comma, e.g. \"" + std::string(example) +
           "\"; thousands separators are not read, so such values are kept as text";
}

std::string empty_value_column_message(const std::string& path) {
    return path + ": the value column is empty in every record";
}

std::string empty_identifiers_message(const std::string& path, std::size_t count) {
    return path + ": " + std::to_string(count) + (count == 1 ? " record has" : " records have") +
           " an empty identifier; their values go to the column with the empty header";
}

std::string repeated_identifiers_message(const std::string& path, std::size_t count, std::string_view first,
                                         const std::optional<std::string_view>& sample, std::string_view hint) {
    std::string text = path + ": " + std::to_string(count) +
                       (count == 1 ? " identifier occurs" : " identifiers occur") + " in several records" +
                       (sample ? " of a sample" : "") + ", the first \"" + std::string(first) + "\"";
    if (sample) text += " in \"" + std::string(*sample) + "\"";
    text += "; the last value was kept";
    if (!hint.empty()) text += "; " + std::string(hint) + " chooses";
    return text;
}

std::string combined_out_of_range_message(std::size_t count, std::string_view first, std::string_view sample) {
    return std::to_string(count) + (count == 1 ? " combined cell lies" : " combined cells lie") +
           " beyond the range of a double and kept the last value, the first \"" + std::string(first) + "\" in \"" +
           std::string(sample) + "\"";
}

std::string records_without_sample_message(const std::string& path, std::size_t count) {
    return path + ": " + std::to_string(count) + (count == 1 ? " record" : " records") + " without a sample skipped";
}

OutputMatrix convert_files(const ConversionRequest& request, ProgressObserver& observer, StringGrid* read_buffer) {
    if (holds_many_samples(request)) {
        // Long tables are read in pieces on every reader; a piece that holds
        // what only a whole table handles starts the conversion again.
        if (request.piece_bytes > 0) {
            HeldReports held(observer);
            try {
                OutputMatrix matrix = convert_sample_column(request, held, read_buffer, request.piece_bytes);
                held.release();
                return matrix;
            } catch (const NeedsWholeTables& piece) {
                // What the pieces told is told again by the whole tables. A
                // table too large to be read whole cannot be: its text is named.
                struct stat info {};
                if (::stat(piece.path().c_str(), &info) == 0 &&
                    static_cast<std::uint64_t>(info.st_size) > process_memory_limit())
                    throw FileError(piece.path(),
                                    "holds " + piece.found() + ", which only reading it whole handles, and it " +
                                        too_large_to_read_whole(static_cast<std::uint64_t>(info.st_size)));
            } catch (...) {
                held.release();  // told before the failure, as whole tables would have
                throw;
            }
        }
        return convert_sample_column(request, observer, read_buffer, 0);
    }
    const std::size_t n = request.files.size();
    OutputMatrix matrix(kFirstIdentifierColumn, n + 1);
    matrix.set_cell(kSampleColumn, kHeaderRow, kSampleHeader);
    matrix.set_cell(kRunningNumberColumn, kHeaderRow, kIdHeader);
    std::vector<std::string> sample_names = request.sample_names;
    if (sample_names.size() != n) {
        sample_names.clear();
        sample_names.reserve(n);
        for (const std::string& file : request.files) sample_names.push_back(sample_name_of(file));
    }
    for (std::size_t r = 1; r <= n; ++r) {
        matrix.set_cell(kSampleColumn, r, sample_names[r - 1]);
        matrix.set_cell(kRunningNumberColumn, r, std::to_string(r));
    }
    if (const std::string shared = shared_sample_names_message(sample_names, request.hints.sample_names);
        !shared.empty())
        observer.warning(shared);

    PlacementLog<Placement> placements;
    reserve_room(matrix, placements, input_bytes(request.files), request.memory_limit);
    std::vector<std::size_t> row_end(n + 1, 0);  // row r's placements end at row_end[r]
    IdentifierIndex index;
    {
        const TableLayout layout = layout_of(request);
        TableReader reader(request.files, layout, read_buffer != nullptr, request.reading_threads);
        ColumnsOfKeys columns(reader.reader_count());
        ColumnWarnings warnings(request);
        for (std::size_t r = 1; r <= n; ++r) {
            ParsedTable& table = *reader.next([&] { observer.keep_alive(); });
            for (const ParsedTable::Record& record : table.records)
                placements.push_back({columns.column(table, record, index), matrix.store_text(table.value(record))});
            row_end[r] = placements.size();
            warnings.take(table, request.files[r - 1]);
            report_table(table, table.line_count, layout.header_line, request.files[r - 1], sample_names[r - 1],
                         observer);
            warnings.tell(request.files[r - 1], observer);
            if (read_buffer && r == n) *read_buffer = std::move(table.lines);
            observer.progress(r, n);
        }
    }  // the readers and their tables are gone before the matrix is built
    // Table t's placements start at row_end[t].
    RepeatedRecords repeats(request, index.size(), std::vector<std::size_t>(row_end.begin(), row_end.end() - 1));
    place_values(
        matrix, index, repeats,
        [&](std::size_t r, const auto& place) {
            for (std::size_t i = row_end[r - 1]; i < row_end[r]; ++i) place(placements[i], i);
        },
        [&](std::size_t r) { placements.release_before(row_end[r]); }, request.memory_limit, observer);
    repeats.tell(request, index, sample_names, false, observer);
    return matrix;
}

}  // namespace tabulome
