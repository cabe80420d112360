#pragma once
// Applying the filters: the delete marks made from the checked filters'
// marks, the headers of merged columns joined into the column that stays,
// and the marked columns deleted. The window's "Apply changes" and the batch
// tool's pipeline both apply through here.

#include <functional>
#include <string>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/column_deletion.h"
#include "filters/column_marks.h"
#include "filters/preview_refresh.h"

namespace tabulome {

// What a caller keeps beside the matrix, and where it hears of the steps.
struct FilterApplication {
    // Indexed like the columns, joined and deleted alike (may be null): the
    // window's untrimmed headers.
    std::vector<std::string>* columns_alongside = nullptr;
    bool debug_mode = false;
    // The delete marks are made, no column has changed yet.
    std::function<void(const PreviewCounts&)> refreshed;
    // The headers are about to be joined along these links.
    std::function<void(const std::vector<DuplicateLink>&)> before_joining;
    // Takes the columns out instead of the matrix's own removal in place
    // (see delete_marked_columns()).
    ColumnRemoval removal;
};

struct AppliedFilters {
    PreviewCounts counts;
    // The mark states of the positions before the deletion, for the trace.
    std::vector<std::string> deletion_states;
};

AppliedFilters apply_filters(OutputMatrix& matrix, ColumnMarks& marks, const CheckedFilters& checked,
                             ProgressObserver& observer, const FilterApplication& how = {});

}  // namespace tabulome
