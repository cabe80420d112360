#include "core/conversion.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>

#include "core/identifier_index.h"
#include "core/input_file_search.h"
#include "core/large_block_allocator.h"
#include "core/memory_limit.h"
#include "core/table_reader.h"
#include "core/text_file.h"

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

// The samples' placements lie one after another in one block (huge pages
// where the kernel offers them). While the matrix is built from them, the
// part already placed goes back to the system a few megabytes at a time, so
// that the cells grow into the memory the placements leave.
template <class T>
class PlacementLog {
public:
    using Item = T;
    void push_back(const T& item) { items_.push_back(item); }
    void reserve(std::size_t n) { items_.reserve(n); }
    std::size_t size() const { return items_.size(); }
    const T& operator[](std::size_t i) const { return items_[i]; }

    // The items before `end` are no longer needed.
    void release_before(std::size_t end) {
        constexpr std::size_t kStep = 2u << 20;  // a call for every huge page or more
        constexpr std::uintptr_t kHugePage = 2u << 20;
        const auto begin = reinterpret_cast<std::uintptr_t>(items_.data());
        const std::uintptr_t from = (begin + released_ + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t to = (begin + end * sizeof(T)) & ~(kHugePage - 1);
        if (to < from + kStep) return;
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        released_ = to - begin;
    }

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
    throw MemoryLimitError("the matrix of " + std::to_string(samples) + " samples × " +
                           std::to_string(identifiers) + " identifiers needs " +
                           byte_count_text(static_cast<std::uint64_t>(needed)) + "; this process can have " +
                           byte_count_text(limit));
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
// eighth of the input's bytes, for placements a record in every 48 bytes,
// each at most a sixteenth of the memory the process can have. Room costs no
// memory until written; where the address space is too tight for it, they
// grow as they come.
template <class Placements>
void reserve_room(StringGrid& matrix, Placements& placements, std::uint64_t bytes, std::uint64_t limit) {
    if (limit == 0) limit = process_memory_limit();
    const std::uint64_t most = limit / 16;
    try {
        matrix.reserve_text(static_cast<std::size_t>(std::min(bytes / 8, most)));
        placements.reserve(static_cast<std::size_t>(std::min(bytes / 48 * sizeof(typename Placements::Item), most) /
                                                    sizeof(typename Placements::Item)));
    } catch (const std::exception&) {
    }
}

}  // namespace

OutputMatrix convert_files(const ConversionRequest& request, ProgressObserver& observer, StringGrid* read_buffer) {
    const std::size_t n = request.files.size();
    OutputMatrix matrix(kFirstIdentifierColumn, n + 1);
    matrix.set_cell(kSampleColumn, kHeaderRow, kSampleHeader);
    matrix.set_cell(kRunningNumberColumn, kHeaderRow, kIdHeader);
    std::vector<std::string> sample_names;
    sample_names.reserve(n);
    for (std::size_t r = 1; r <= n; ++r) {
        sample_names.push_back(sample_name_of(request.files[r - 1]));
        matrix.set_cell(kSampleColumn, r, sample_names.back());
        matrix.set_cell(kRunningNumberColumn, r, std::to_string(r));
    }

    // The matrix's width is known only after the last file, so each sample's
    // values are kept as (identifier number, stored text) in record order and
    // placed once every row has its final width: no column is ever added to
    // a grid of hundreds of rows one at a time.
    struct Placement {
        std::uint32_t identifier;
        StringGrid::Text value;
    };
    PlacementLog<Placement> placements;
    reserve_room(matrix, placements, input_bytes(request.files), request.memory_limit);
    std::vector<std::size_t> row_end(n + 1, 0);  // row r's placements end at row_end[r]

    IdentifierIndex index;
    {
        TableReader reader(request.files,
                           {request.column_count, request.identifier_position, request.value_position,
                            request.separators},
                           read_buffer != nullptr, request.reading_threads);
        // Each reader numbers the identifiers it meets; its numbers are mapped
        // to columns here, so that only an identifier new to a reader is
        // looked up. A column number is still given in the order identifiers
        // are first met over all tables.
        std::vector<std::vector<std::uint32_t>> column_of_key(reader.reader_count());
        for (std::size_t r = 1; r <= n; ++r) {
            ParsedTable& table = reader.next();
            std::vector<std::uint32_t>& columns = column_of_key[table.reader];
            for (const ParsedTable::Record& record : table.records) {
                if (record.key >= columns.size()) columns.resize(std::size_t{record.key} + 1, kUnknownColumn);
                std::uint32_t& column = columns[record.key];
                if (column == kUnknownColumn)
                    column = static_cast<std::uint32_t>(index.find_or_add(table.identifier(record)));
                placements.push_back({column, matrix.store_text(table.value(record))});
            }
            row_end[r] = placements.size();
            if (table.first_non_utf8 != std::string::npos)
                observer.warning(windows1252_message(request.files[r - 1], table.first_non_utf8));
            if (table.line_count < 2) observer.information(empty_file_message(sample_names[r - 1]));
            if (read_buffer && r == n) *read_buffer = std::move(table.lines);
            observer.progress(r, n);
        }
    }  // the readers and their tables are gone before the matrix is built

    check_matrix_fits(n, index.size(), matrix.arena_size(), request.memory_limit);
    try {
        // The headers are stored before any value is placed: the grid has no
        // dead text yet, and storing reclaims nothing anyway, so the stored
        // values stay put.
        std::vector<StringGrid::Text> headers;
        headers.reserve(index.size());
        for (std::size_t k = 0; k < index.size(); ++k) headers.push_back(matrix.store_text(index.identifier(k)));
        const StringGrid::Text missing = matrix.store_text(kMissingValue);
        matrix.widen(kFirstIdentifierColumn + index.size(), missing, [&](std::size_t r, StringGrid::RowWriter& cells) {
            if (r == kHeaderRow) {
                for (std::size_t k = 0; k < headers.size(); ++k) cells.set(kFirstIdentifierColumn + k, headers[k]);
                return;
            }
            // In record order, so that a later record of the file overwrites an earlier one.
            for (std::size_t i = row_end[r - 1]; i < row_end[r]; ++i)
                cells.set(kFirstIdentifierColumn + placements[i].identifier, placements[i].value);
            placements.release_before(row_end[r]);
        });
    } catch (const std::bad_alloc&) {
        throw MemoryLimitError("out of memory while building the matrix of " + std::to_string(n) + " samples × " +
                               std::to_string(index.size()) + " identifiers");
    }
    return matrix;
}

}  // namespace tabulome
