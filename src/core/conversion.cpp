#include "core/conversion.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/identifier_index.h"
#include "core/input_file_search.h"
#include "core/table_reader.h"

namespace tabulome {

ColumnChoice choose_columns(std::size_t first_selected, std::size_t second_selected, bool value_first) {
    const std::size_t p1 = std::min(first_selected, second_selected);
    const std::size_t p2 = std::max(first_selected, second_selected);
    return value_first ? ColumnChoice{p2, p1} : ColumnChoice{p1, p2};
}

std::string empty_file_message(std::string_view sample_name) {
    return "File " + std::string(sample_name) + " is empty.";
}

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
    std::vector<std::vector<Placement>> placements(n + 1);

    IdentifierIndex index;
    TableReader reader(request.files,
                       {request.column_count, request.identifier_position, request.value_position, request.separators},
                       read_buffer != nullptr);
    for (std::size_t r = 1; r <= n; ++r) {
        ParsedTable& table = reader.next();
        std::vector<Placement>& row = placements[r];
        row.reserve(table.records.size());
        for (const ParsedTable::Record& record : table.records) {
            const std::size_t number = index.find_or_add(table.identifier(record));
            row.push_back({static_cast<std::uint32_t>(number), matrix.store_text(table.value(record))});
        }
        if (table.line_count < 2) observer.message(empty_file_message(sample_names[r - 1]));
        if (read_buffer && r == n) *read_buffer = std::move(table.lines);
        observer.progress(r, n);
    }

    // Headers go in before any stored value is placed: the grid has no dead
    // text yet, so writing them reclaims nothing and the stored values stay put.
    matrix.set_column_count(kFirstIdentifierColumn + index.size());
    for (std::size_t k = 0; k < index.size(); ++k)
        matrix.set_cell(kFirstIdentifierColumn + k, kHeaderRow, index.identifier(k));
    const StringGrid::Text missing = matrix.store_text(kMissingValue);
    for (std::size_t r = 1; r <= n; ++r) {
        for (std::size_t c = kFirstIdentifierColumn; c < matrix.column_count(); ++c) matrix.set_cell(c, r, missing);
        // In record order, so that a later record of the file overwrites an earlier one.
        for (const Placement& p : placements[r]) matrix.set_cell(kFirstIdentifierColumn + p.identifier, r, p.value);
        std::vector<Placement>().swap(placements[r]);
    }
    return matrix;
}

}  // namespace tabulome
