#include "filters/filter_pipeline.h"

#include <vector>

#include "core/name_trimming.h"
#include "filters/column_digest.h"
#include "filters/column_marks.h"
#include "filters/filter_application.h"
#include "filters/filter_list.h"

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
// nothing half done.
void check_settings(const OutputMatrix& matrix, const FilterSettings& settings) {
    for (const FilterEntry& filter : filter_list())
        if (filter.check && filter.is_on(settings)) filter.check(settings, matrix);
    if (settings.sample_trimming)
        check_trim_counts(*settings.sample_trimming, FilterSetting::sample_trimming, "sample names");
    if (settings.header_trimming)
        check_trim_counts(*settings.header_trimming, FilterSetting::header_trimming, "column headers");
}

void trim_cell(OutputMatrix& matrix, std::size_t column, std::size_t row, TrimCounts counts) {
    const std::string trimmed(trim_name(matrix.cell(column, row), static_cast<std::size_t>(counts.front),
                                        static_cast<std::size_t>(counts.back)));
    matrix.set_cell(column, row, trimmed);
}

}  // namespace

OutputMatrix run_filter_pipeline(OutputMatrix matrix, const FilterSettings& settings,
                                 std::string_view decimal_separator, ProgressObserver& observer,
                                 PreviewCounts* counts) {
    check_settings(matrix, settings);

    // Every filter marks on the converted matrix; none sees another's work.
    ColumnMarks marks;
    marks.resize(matrix.column_count());
    CheckedFilters checked;
    // Read once for all filters, and only when one is asked for.
    std::optional<ColumnDigest> digest;
    for (const FilterEntry& filter : filter_list()) {
        if (!filter.is_on(settings)) continue;
        checked[filter.id] = true;
        if (!digest) digest.emplace(matrix, decimal_separator);
        filter.mark(settings, FilterInputs{matrix, *digest, decimal_separator, observer}, marks);
    }
    if (checked.any()) {
        const AppliedFilters applied = apply_filters(matrix, marks, checked, observer);
        if (counts) *counts = applied.counts;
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
