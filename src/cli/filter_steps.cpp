#include "cli/filter_steps.h"

#include <string>

#include "filters/threshold_filter.h"

namespace tabulome::cli {

namespace {

TrimCounts trim_counts(std::pair<int, int> front_back) { return {front_back.first, front_back.second}; }

}  // namespace

FilterSettings filter_settings(const FilterOptions& options) {
    FilterSettings settings;
    if (options.threshold) {
        ThresholdSettings& threshold = settings.threshold.emplace();
        threshold.threshold = options.threshold->value;
        if (options.threshold_percent) threshold.percentage = options.threshold_percent->value;
    }
    if (options.rep_threshold) {
        ReplicateSettings& replicate = settings.replicate.emplace();
        replicate.requirement.threshold = options.rep_threshold->value;
        replicate.requirement.absolute = options.rep_count.has_value();
        if (options.rep_count) replicate.requirement.count = options.rep_count->value;
        if (options.rep_percent) replicate.requirement.percentage = options.rep_percent->value;
        if (options.rep_feature)
            replicate.feature = FeatureSelection{options.rep_feature->first, options.rep_feature->second};
    }
    settings.merge = options.merge;
    if (options.trim_samples) settings.sample_trimming = trim_counts(*options.trim_samples);
    if (options.trim_headers) settings.header_trimming = trim_counts(*options.trim_headers);
    return settings;
}

OutputMatrix run_filter_steps(OutputMatrix matrix, const FilterOptions& options, std::string_view decimal_separator,
                              ProgressObserver& observer, PreviewCounts* counts) {
    // Kept for the message of a feature that does not fit it.
    const std::string first_name(matrix.row_count() > 1 ? matrix.cell(kSampleColumn, 1) : std::string_view{});
    try {
        return run_filter_pipeline(std::move(matrix), filter_settings(options), decimal_separator, observer, counts);
    } catch (const FilterError& error) {
        // The messages quote the options as they were typed.
        if (error.setting() == FilterSetting::replicate_feature && options.rep_feature)
            throw UsageError("--rep-feature " + std::to_string(options.rep_feature->first) + ":" +
                             std::to_string(options.rep_feature->second) + " lies outside the first sample name \"" +
                             first_name + "\"");
        if (error.setting() == FilterSetting::threshold_percentage && options.threshold_percent)
            throw FilterError(error.setting(), percentage_out_of_range_message(options.threshold_percent->text));
        throw;
    }
}

}  // namespace tabulome::cli
