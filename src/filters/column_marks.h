#pragma once
// Each filter records its verdict per column in an array of its own; only the
// preview refresh combines them into the delete marks, and only applying the
// filters removes columns. Index 0 is the sample-name column, 1 the running
// numbers, identifier columns start at 2; columns 0 and 1 are never marked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/filter_settings.h"

namespace tabulome {

// Links an identical column to the earlier one it is merged into.
struct DuplicateLink {
    bool is_duplicate = false;
    // The earlier column that survives the merging; -1 when the last search
    // did not mark the column. Meaningful only while is_duplicate is set.
    std::int32_t duplicate_of = 0;
};

struct ColumnMarks {
    // A filter's marks: 1 where it would delete the column. One byte per
    // flag rather than vector<bool>: the builders write them in tight loops.
    // The merging marks through its links instead.
    std::vector<char>& of(FilterId id) { return by_filter[id]; }
    const std::vector<char>& of(FilterId id) const { return by_filter[id]; }
    // Whether the filter would delete the column.
    bool marked(FilterId id, std::size_t column) const {
        if (id == FilterId::merge) return column < duplicate_links.size() && duplicate_links[column].is_duplicate;
        const std::vector<char>& marks = of(id);
        return column < marks.size() && marks[column];
    }

    PerFilter<std::vector<char>> by_filter;
    std::vector<DuplicateLink> duplicate_links;
    std::vector<char> delete_marks = std::vector<char>(10, 0);

    // Keeps the entries below `count` and adds cleared ones at the end.
    void resize(std::size_t count);
    void clear_delete_marks();
    std::size_t size() const { return delete_marks.size(); }
};

// After the column deletion: sizes the arrays to the column count and clears
// every entry from column 1 on; entry 0 and every duplicate_of stay.
void reset_column_marks(ColumnMarks& marks, std::size_t column_count);

}  // namespace tabulome
