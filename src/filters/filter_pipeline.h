#pragma once
// The filters and the trimming in one call, for a front end that holds its
// settings as numbers (the batch tool): each checked filter marks on the
// converted matrix the columns it would delete, the marked columns go
// together as "Apply changes" does, then names are trimmed. It uses the same
// rules as the working model, so the window and this call give one matrix.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/filter_list.h"
#include "filters/preview_refresh.h"
#include "filters/replicate_groups.h"
#include "filters/replicate_threshold.h"

namespace tabulome {

// Which setting a FilterError refuses, so that a front end can name it in
// its own words.
enum class FilterSetting { threshold_percentage, replicate_feature, sample_trimming, header_trimming };

// A setting that cannot be applied to this matrix; thrown before any filter
// has started.
class FilterError : public std::runtime_error {
public:
    FilterError(FilterSetting setting, const std::string& message) : std::runtime_error(message), setting_(setting) {}
    FilterSetting setting() const { return setting_; }

private:
    FilterSetting setting_;
};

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

// The replicate groups the pipeline forms on the converted matrix: one entry
// per row (entry 0 for the header row), by `feature` when given, else by the
// automatic selection, which `used` (may be null) receives.
std::vector<Replicate> pipeline_replicate_groups(const OutputMatrix& matrix,
                                                 const std::optional<FeatureSelection>& feature,
                                                 FeatureSelection* used = nullptr);

}  // namespace tabulome
