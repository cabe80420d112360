#include "filters/filter_pipeline.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "core/name_trimming.h"
#include "core/utf8_characters.h"
#include "filters/column_deletion.h"
#include "filters/column_marks.h"
#include "filters/identical_columns.h"
#include "filters/preview_refresh.h"
#include "filters/threshold_filter.h"

namespace tabulome {

namespace {

void check_trim_counts(TrimCounts counts, FilterSetting setting, std::string_view names) {
    auto within = [](int count) { return count >= 0 && count <= kMaxTrimCount; };
    if (!within(counts.front) || !within(counts.back))
        throw FilterError(setting, "The trimming " + std::to_string(counts.front) + ":" + std::to_string(counts.back) +
                                       " of the " + std::string(names) + " lies outside 0 to " +
                                       std::to_string(kMaxTrimCount) + ".");
}

// Every check comes before the first change, so a refused call leaves
// nothing half done. Returns the allowed count of the threshold filter.
std::int32_t check_settings(const OutputMatrix& matrix, const FilterSettings& settings) {
    std::int32_t allowed = 0;
    if (settings.threshold) {
        const auto count = allowed_below_count(settings.threshold->percentage, matrix.row_count() - 1);
        if (!count)
            throw FilterError(FilterSetting::threshold_percentage,
                              percentage_out_of_range_message(setting_number_text(settings.threshold->percentage)));
        allowed = *count;
    }
    if (settings.replicate && settings.replicate->feature && matrix.row_count() > 1) {
        // The window selects the feature in the first sample name as shown,
        // untrimmed before any trimming is applied.
        const FeatureSelection feature = *settings.replicate->feature;
        const std::string_view first = matrix.cell(kSampleColumn, 1);
        const std::size_t length = character_count(first);
        if (feature.start >= length || feature.length > length - feature.start)
            throw FilterError(FilterSetting::replicate_feature,
                              "The replicate feature " + std::to_string(feature.start) + ":" +
                                  std::to_string(feature.length) + " lies outside the first sample name \"" +
                                  std::string(first) + "\".");
    }
    if (settings.sample_trimming)
        check_trim_counts(*settings.sample_trimming, FilterSetting::sample_trimming, "sample names");
    if (settings.header_trimming)
        check_trim_counts(*settings.header_trimming, FilterSetting::header_trimming, "column headers");
    return allowed;
}

void mark_replicates(const OutputMatrix& matrix, const ColumnDigest& digest, const ReplicateSettings& settings,
                     std::string_view decimal_separator, std::vector<char>& marks, ProgressObserver& observer) {
    const std::vector<Replicate> replicates = pipeline_replicate_groups(matrix, settings.feature);
    build_replicate_marks(matrix, digest, replicates, settings.requirement, decimal_separator, marks, observer);
}

void trim_cell(OutputMatrix& matrix, std::size_t column, std::size_t row, TrimCounts counts) {
    const std::string trimmed(trim_name(matrix.cell(column, row), static_cast<std::size_t>(counts.front),
                                        static_cast<std::size_t>(counts.back)));
    matrix.set_cell(column, row, trimmed);
}

}  // namespace

std::string setting_number_text(long double value) {
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return ec == std::errc() ? std::string(digits, end) : std::string("?");
}

std::vector<Replicate> pipeline_replicate_groups(const OutputMatrix& matrix,
                                                 const std::optional<FeatureSelection>& feature,
                                                 FeatureSelection* used) {
    // Row 0's entry stands for the header row, as in the working model.
    std::vector<std::string> names(matrix.row_count());
    for (std::size_t r = 0; r < names.size(); ++r) names[r] = matrix.cell(kSampleColumn, r);
    FeatureSelection selection;
    if (feature) {
        selection = *feature;
    } else {
        const std::vector<std::string_view> samples(names.begin() + (names.empty() ? 0 : 1), names.end());
        selection = auto_select_replicate_feature(samples);
    }
    if (used) *used = selection;
    std::vector<Replicate> replicates;
    regroup_replicates(names, selection, 0, replicates);
    return replicates;
}

OutputMatrix run_filter_pipeline(OutputMatrix matrix, const FilterSettings& settings,
                                 std::string_view decimal_separator, ProgressObserver& observer,
                                 PreviewCounts* counts) {
    const std::int32_t allowed = check_settings(matrix, settings);

    // Every filter marks on the converted matrix; none sees another's work.
    ColumnMarks marks;
    marks.resize(matrix.column_count());
    // Read once for all three filters, and only when one is asked for.
    std::optional<ColumnDigest> digest;
    if (settings.threshold || settings.replicate || settings.merge) digest.emplace(matrix, decimal_separator);
    if (settings.threshold)
        build_threshold_list(matrix, *digest, settings.threshold->threshold, allowed, decimal_separator,
                             marks.threshold_marks, observer);
    if (settings.replicate)
        mark_replicates(matrix, *digest, *settings.replicate, decimal_separator, marks.replicate_marks, observer);
    if (settings.merge) find_identical_columns(matrix, *digest, marks.duplicate_links, observer);

    const CheckedFilters checked{settings.threshold.has_value(), settings.replicate.has_value(), settings.merge};
    if (checked.threshold || checked.replicate || checked.merge) {
        const PreviewCounts kept = refresh_delete_marks(marks, checked, observer);
        if (counts) *counts = kept;
        // The survivor of merged columns is headed by all their headers.
        if (settings.merge) join_duplicate_headers(matrix, marks.duplicate_links, false, observer);
        delete_marked_columns(matrix, marks, observer);
    }

    // The names are still the untrimmed ones here, so trimming them in place
    // is the window's trimming of the untrimmed names.
    if (const auto counts = settings.sample_trimming)
        for (std::size_t r = 1; r < matrix.row_count(); ++r) trim_cell(matrix, kSampleColumn, r, *counts);
    if (const auto counts = settings.header_trimming)
        for (std::size_t c = kFirstIdentifierColumn; c < matrix.column_count(); ++c)
            trim_cell(matrix, c, kHeaderRow, *counts);
    return matrix;
}

}  // namespace tabulome
