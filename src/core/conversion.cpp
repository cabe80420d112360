#include "core/conversion.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/identifier_rule.h"
#include "core/input_file_search.h"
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
    }

    // Identifier -> column, under the identifier rule; the header row itself
    // is never scanned.
    std::unordered_map<std::string, std::size_t, IdentifierHash, IdentifierEqual> columns;
    RecordSplitter splitter(request.separators, request.column_count);
    const std::size_t needed = std::max(request.identifier_position, request.value_position) + 1;
    std::string value;
    StringGrid last_buffer;

    for (std::size_t r = 1; r <= n; ++r) {
        matrix.set_cell(kRunningNumberColumn, r, std::to_string(r));
        std::string text = read_text_file(request.files[r - 1]);
        const bool keep_lines = read_buffer && r == n;  // the buffer ends up holding the last file
        if (keep_lines) last_buffer = StringGrid(request.column_count, 1);

        std::size_t line_index = 0;
        for_each_line(text, [&](std::span<char> line) {
            const std::size_t l = line_index++;
            const auto cells = splitter.split(line, keep_lines ? SIZE_MAX : (l == 0 ? 0 : needed));
            if (keep_lines) {
                if (l >= last_buffer.row_count()) last_buffer.set_row_count(l + 1);
                last_buffer.fill_row(l, cells);
            }
            if (l == 0) return;  // the header line

            const std::string_view identifier = cell_at(cells, request.identifier_position);
            value.assign(cell_at(cells, request.value_position));
            std::replace(value.begin(), value.end(), '.', ',');
            std::size_t column;
            if (const auto found = columns.find(identifier); found != columns.end()) {
                column = found->second;
            } else {
                column = matrix.append_column(identifier, kMissingValue);
                columns.emplace(std::string(identifier), column);
            }
            matrix.set_cell(column, r, value);
        });
        if (line_index < 2) observer.message(empty_file_message(sample_names[r - 1]));
        observer.progress(r, n);
    }
    if (read_buffer) *read_buffer = std::move(last_buffer);
    return matrix;
}

}  // namespace tabulome
