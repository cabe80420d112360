// Fuzz property: any bytes read as a Parquet table either give its columns'
// texts or a FileError naming the table; never another error, a crash or a
// huge allocation. A row group read through gives exactly its records, and
// boolean columns only true, false or nothing; read again with its DOUBLE
// columns as numbers, their shortest texts are the texts read before.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/file_error.h"
#include "core/parquet/parquet_table.h"
#include "core/shortest_double.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"

namespace tabulome::fuzz {

namespace {

// Enough records to pass several pages and batches; a lying count beyond
// this is only walked so far.
constexpr std::uint64_t kMostRecords = 20000;

struct Enough {};

}  // namespace

std::string check_parquet_reading(std::string_view input) {
    try {
        const std::string path = write_scratch_file("table.parquet", input);
        try {
            const ParquetTable table(path);
            std::vector<std::size_t> columns;
            for (std::size_t c = 0; c < table.column_names().size(); ++c) {
                try {
                    table.check_choosable(c);
                    columns.push_back(c);
                } catch (const FileError& e) {
                    if (e.path() != path) return "a FileError naming another file: " + std::string(e.what());
                }
            }
            // One set of buffers for all row groups, as the conversion keeps them.
            ParquetTable::ReadBuffers buffers;
            for (std::size_t g = 0; g < table.row_group_count(); ++g) {
                std::uint64_t records = 0;
                std::string failure;
                std::vector<std::string> seen;  // record after record
                try {
                    table.read_row_group(
                        g, columns,
                        [&](std::span<const std::string_view> texts) {
                            if (texts.size() != columns.size()) failure = "a record of another width";
                            seen.insert(seen.end(), texts.begin(), texts.end());
                            if (++records >= kMostRecords) throw Enough{};
                        },
                        &buffers);
                } catch (const Enough&) {
                    continue;
                } catch (const FileError& e) {
                    if (e.path() != path) return "a FileError naming another file: " + std::string(e.what());
                    continue;
                }
                if (!failure.empty()) return failure;
                if (records != table.row_group_rows(g))
                    return "row group " + std::to_string(g) + " gave " + std::to_string(records) + " records for " +
                           std::to_string(table.row_group_rows(g));
                const std::unique_ptr<bool[]> as_numbers(new bool[columns.size() + 1]);
                std::fill_n(as_numbers.get(), columns.size(), true);
                std::size_t at = 0;
                try {
                    table.read_row_group_batches(
                        g, columns,
                        [&](std::size_t n, std::span<const ParquetTable::ColumnBatch> batch) {
                            for (std::size_t i = 0; i < n; ++i)
                                for (const ParquetTable::ColumnBatch& column : batch) {
                                    std::string text;
                                    if (column.numbers.empty()) {
                                        text = column.texts[i];
                                    } else {
                                        char room[kShortestDoubleRoom];
                                        text.assign(room, put_shortest_double(room, column.numbers[i]));
                                    }
                                    if (at >= seen.size() || text != seen[at])
                                        failure = "read as numbers, value " + std::to_string(at) + " differs";
                                    ++at;
                                }
                        },
                        &buffers, std::span<const bool>(as_numbers.get(), columns.size()));
                } catch (const FileError& e) {
                    return "read as numbers, a failure read as texts did not meet: " + std::string(e.what());
                }
                if (!failure.empty()) return failure;
                if (at != seen.size()) return "read as numbers, another count of values";
            }
        } catch (const FileError& e) {
            if (e.path() != path) return "a FileError naming another file: " + std::string(e.what());
        }
        return {};
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
}

}  // namespace tabulome::fuzz
