#pragma once
// The one place where the verdicts of the filters meet: the delete marks are
// the union of the marks of the checked filters.

#include <cstddef>
#include <string>

#include "core/progress.h"
#include "filters/column_marks.h"
#include "filters/filter_settings.h"

namespace tabulome {

// Which filters are switched on.
struct CheckedFilters : PerFilter<bool> {
    bool any() const {
        for (const bool on : values)
            if (on) return true;
        return false;
    }
};

struct PreviewCounts {
    std::size_t kept = 0;  // clear delete marks: the "after filter operations" figure
    // Clear marks of each filter, checked or not.
    PerFilter<std::size_t> kept_by;
};

// Rewrites the delete marks and counts the kept columns (columns 0 and 1
// included, so the figure compares with the column count).
PreviewCounts refresh_delete_marks(ColumnMarks& marks, const CheckedFilters& checked, ProgressObserver& observer);

// "Threshold: N\rReplicates: N\rHomologs: N\r", shown in debug mode.
std::string preview_debug_message(const PreviewCounts& counts);

}  // namespace tabulome
