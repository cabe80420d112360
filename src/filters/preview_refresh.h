#pragma once
// The one place where the verdicts of the filters meet: the delete marks are
// the union of the marks of the checked filters.

#include <cstddef>
#include <string>

#include "core/progress.h"
#include "filters/column_marks.h"

namespace tabulome {

struct CheckedFilters {
    bool threshold = false;
    bool replicate = false;
    bool merge = false;
};

struct PreviewCounts {
    std::size_t kept = 0;            // clear delete marks: the "after filter operations" figure
    std::size_t threshold_kept = 0;  // clear threshold marks, checked or not
    std::size_t replicate_kept = 0;
    std::size_t homologs_kept = 0;
};

// Rewrites the delete marks and counts the kept columns (columns 0 and 1
// included, so the figure compares with the column count).
PreviewCounts refresh_delete_marks(ColumnMarks& marks, CheckedFilters checked, ProgressObserver& observer);

// "Threshold: N\rReplicates: N\rHomologs: N\r", shown in debug mode.
std::string preview_debug_message(const PreviewCounts& counts);

}  // namespace tabulome
