#pragma once
// The filters and trimming of the batch tool: the filter pipeline's refusals
// turned into its messages.

#include <string_view>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/filter_pipeline.h"

namespace tabulome::cli {

// Marks the filters on the converted matrix, applies them together, then
// trims. Throws UsageError for a feature outside the first sample name, and
// FilterError for another setting the matrix cannot take (a percentage out
// of range, say): a batch run must not go on unfiltered. `counts` (may be
// null) receives the columns the filters keep, as run_filter_pipeline() says.
OutputMatrix run_filter_steps(OutputMatrix matrix, const FilterSettings& settings, std::string_view decimal_separator,
                              ProgressObserver& observer, PreviewCounts* counts = nullptr);

}  // namespace tabulome::cli
