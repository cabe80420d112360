/*
 * Sizing and clearing of the per-column mark arrays; resize keeps every array the same length, so
 * one column index reaches every filter's mark.
 */
#include "filters/column_marks.h"

#include <algorithm>

namespace tabulome {

void ColumnMarks::resize(std::size_t count) {
    // New entries are 0, so an added column starts unmarked by every filter.
    for (std::vector<char>& marks : by_filter.values) marks.resize(count, 0);
    duplicate_links.resize(count, DuplicateLink{});
    delete_marks.resize(count, 0);
}

void ColumnMarks::clear_delete_marks() { std::fill(delete_marks.begin(), delete_marks.end(), 0); }

void reset_column_marks(ColumnMarks& marks, std::size_t column_count) {
    marks.resize(column_count);
    for (std::size_t c = 1; c < column_count; ++c) {
        marks.delete_marks[c] = 0;
        for (std::vector<char>& filter_marks : marks.by_filter.values) filter_marks[c] = 0;
        marks.duplicate_links[c].is_duplicate = false;
    }
}

}  // namespace tabulome
