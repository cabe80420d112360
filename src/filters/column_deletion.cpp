/*
 * Column operations over a grid: copying one column's cells over another, and carrying out the
 * delete marks. delete_marked_columns builds a remove mask from the marks and removes through the
 * caller's removal or the matrix's own. It shrinks the side list alike and resets the marks to the
 * new width. deletion_trace turns the returned states into text.
 */
#include "filters/column_deletion.h"

#include <algorithm>
#include <charconv>

namespace tabulome {

void copy_column(StringGrid& grid, std::size_t source, std::size_t target, ProgressObserver& observer) {
    if (source >= grid.column_count() || target >= grid.column_count()) {
        observer.failure(kIndexOutOfRangeMessage);
        return;
    }
    for (std::size_t r = 0; r < grid.row_count(); ++r) grid.set_cell(target, r, std::string(grid.cell(source, r)));
}

std::vector<std::string> delete_marked_columns(OutputMatrix& matrix, ColumnMarks& marks, ProgressObserver& observer,
                                               std::vector<std::string>* columns_alongside,
                                               const ColumnRemoval& removal) {
    observer.status("deleting columns...");
    const std::size_t before = matrix.column_count();
    observer.progress(0, before);
    // The grid moves the survivors in place, each once, keeping their order.
    std::vector<bool> remove(before, false);
    std::size_t kept = 0;
    for (std::size_t c = 0; c < before; ++c) {
        // Columns past the end of the mark array are kept.
        remove[c] = c < marks.delete_marks.size() && marks.delete_marks[c];
        kept += !remove[c];
    }
    if (kept == 0) {
        // A grid keeps at least one column; columns 0 and 1 are never marked,
        // so this only guards against a mark array written by hand.
        remove[0] = false;
        kept = 1;
    }
    if (kept < before) {
        if (removal) removal(remove);
        else matrix.remove_columns(remove);
    }
    if (columns_alongside) {
        std::size_t target = 0;
        for (std::size_t c = 0; c < columns_alongside->size(); ++c) {
            // Entries past the old column count have no column and are kept. With remove
            // {0,0,1,0,1}, entries 0, 1 and 3 move to 0, 1 and 2.
            if (c < before && remove[c]) continue;
            if (target != c) (*columns_alongside)[target] = std::move((*columns_alongside)[c]);
            ++target;
        }
        columns_alongside->resize(target);
    }
    observer.progress(0, before);
    observer.status("status: idle");

    std::vector<std::string> states;
    states.reserve(before);
    // The states depend only on the counts: 5 columns with 3 kept give 0, 0, 0, -1, -1, whichever
    // columns went.
    for (std::size_t k = 0; k < before; ++k) states.emplace_back(k < kept ? "0" : "-1");
    reset_column_marks(marks, matrix.column_count());
    return states;
}

std::string deletion_trace(const std::vector<std::string>& states) {
    // Written after every apply: one allocation, numbers written in place.
    std::size_t size = 0;
    // 22 covers an index of at most 20 digits, the blank and the newline; the string is cut back
    // to what was written.
    for (const std::string& state : states) size += 22 + state.size();
    std::string trace(size, '\0');
    char* out = trace.data();
    for (std::size_t k = 0; k < states.size(); ++k) {
        out = std::to_chars(out, out + 20, k).ptr;
        *out++ = ' ';
        out = std::copy(states[k].begin(), states[k].end(), out);
        *out++ = '\n';
    }
    trace.resize(static_cast<std::size_t>(out - trace.data()));
    return trace;
}

}  // namespace tabulome
