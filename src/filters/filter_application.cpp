/*
 * Runs one application: the delete marks are refreshed, the caller's hooks hear of each step, and
 * the counts are returned with the deletion's states.
 */
#include "filters/filter_application.h"

#include "filters/identical_columns.h"

namespace tabulome {

AppliedFilters apply_filters(OutputMatrix& matrix, ColumnMarks& marks, const CheckedFilters& checked,
                             ProgressObserver& observer, const FilterApplication& how) {
    AppliedFilters applied;
    applied.counts = refresh_delete_marks(marks, checked, observer);
    if (how.refreshed) how.refreshed(applied.counts);
    // The survivor of merged columns is headed by all their headers.
    if (checked[FilterId::merge]) {
        if (how.before_joining) how.before_joining(marks.duplicate_links);
        // This precedes the deletion: the links index columns by their current positions, which
        // the deletion shifts.
        join_duplicate_headers(matrix, marks.duplicate_links, how.debug_mode, observer, how.columns_alongside);
    }
    applied.deletion_states = delete_marked_columns(matrix, marks, observer, how.columns_alongside, how.removal);
    return applied;
}

}  // namespace tabulome
