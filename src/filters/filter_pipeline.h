#pragma once
// The filters and the trimming in one call, for a front end that holds its
// settings as numbers (the batch tool): each checked filter marks on the
// converted matrix the columns it would delete, the marked columns go
// together as "Apply changes" does, then names are trimmed. It uses the same
// rules as the working model, so the window and this call give one matrix.

#include <string_view>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/filter_settings.h"
#include "filters/preview_refresh.h"

namespace tabulome {

// Applies the settings to the converted matrix (sample names and headers as
// converted, untrimmed) and returns the result. Cells are read with the given
// decimal separator. The observer gets the rules' status and progress
// reports. `counts`, when given and a filter is set, receives the columns
// each filter keeps on its own and all of them together (columns 0 and 1
// included). Throws FilterError when a setting does not fit: a threshold
// percentage whose allowed count does not fit 32 bits, a replicate feature
// outside the first sample name, a trim count outside 0 to kMaxTrimCount.
OutputMatrix run_filter_pipeline(OutputMatrix matrix, const FilterSettings& settings,
                                 std::string_view decimal_separator, ProgressObserver& observer,
                                 PreviewCounts* counts = nullptr);

}  // namespace tabulome
