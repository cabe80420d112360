#pragma once
// The filters and trimming of the batch tool: the same working model as the
// window, driven the way a user would drive the filter panel.

#include <string_view>

#include "cli/cli_options.h"
#include "core/output_matrix.h"
#include "core/progress.h"

namespace tabulome::cli {

// Marks the filters on the converted matrix, applies them together, then
// trims. Throws std::runtime_error when a filter cannot be built (a
// percentage out of range, say): a batch run must not go on unfiltered.
// Throws UsageError for a feature outside the first sample name.
OutputMatrix run_filter_steps(OutputMatrix matrix, const FilterOptions& options, std::string_view decimal_separator,
                              ProgressObserver& observer);

}  // namespace tabulome::cli
