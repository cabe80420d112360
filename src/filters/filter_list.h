#pragma once
// The filters, one entry each: its settings in a run, how it marks the
// columns it would delete, its name in the report and in the debug counts,
// and how settings applied one after another join. The pipeline, the marks,
// the preview's counts, the report and the window's record of what was
// applied walk this list; a new filter is an entry here, its rule, its
// command-line option and its controls.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/replicate_groups.h"
#include "filters/replicate_threshold.h"

namespace tabulome {

class ColumnDigest;
struct ColumnMarks;

enum class FilterId : std::size_t { threshold, replicate, merge, header_prefix };
inline constexpr std::size_t kFilterCount = 4;

// One value per filter, indexed by its id.
template <class T>
struct PerFilter {
    std::array<T, kFilterCount> values{};
    T& operator[](FilterId id) { return values[static_cast<std::size_t>(id)]; }
    const T& operator[](FilterId id) const { return values[static_cast<std::size_t>(id)]; }
    bool operator==(const PerFilter&) const = default;
};

struct ThresholdSettings {
    long double threshold = 10;   // x
    long double percentage = 20;  // y
    bool operator==(const ThresholdSettings&) const = default;
};

struct ReplicateSettings {
    ReplicateRequirement requirement;         // T, and R or P
    std::optional<FeatureSelection> feature;  // none: the automatic selection
    bool operator==(const ReplicateSettings&) const = default;
};

// Characters hidden at the front and the back, each 0 to kMaxTrimCount.
struct TrimCounts {
    int front = 0;
    int back = 0;
    bool operator==(const TrimCounts&) const = default;
};

// The filters of a run (a filter not set is off) and the trimming after them.
struct FilterSettings {
    std::optional<ThresholdSettings> threshold;
    std::optional<ReplicateSettings> replicate;
    bool merge = false;
    // Identifiers whose name starts with one of these go; none: the filter is off.
    std::vector<std::string> dropped_prefixes;
    std::optional<TrimCounts> sample_trimming;
    std::optional<TrimCounts> header_trimming;

    bool filters_any() const;
    bool any() const { return filters_any() || sample_trimming || header_trimming; }
    bool operator==(const FilterSettings&) const = default;
};

// What a filter marks on.
struct FilterInputs {
    const OutputMatrix& matrix;
    const ColumnDigest& digest;
    std::string_view decimal_separator;
    ProgressObserver& observer;
    // The columns' untrimmed headers when the matrix shows trimmed ones (the
    // window's), else null: the matrix's own.
    const std::vector<std::string>* untrimmed_headers = nullptr;
};

struct FilterEntry {
    FilterId id;
    std::string_view report_name;  // "the absolute threshold": the report's "… on its own"
    std::string_view debug_label;  // "Threshold": the debug mode's counts
    bool (*is_on)(const FilterSettings& settings);
    // Throws FilterError when the settings cannot be applied to the matrix;
    // called for every filter that is on before any marks.
    void (*check)(const FilterSettings& settings, const OutputMatrix& matrix);
    // Marks in `marks` the columns the filter would delete.
    void (*mark)(const FilterSettings& settings, const FilterInputs& inputs, ColumnMarks& marks);
    // Joins the filter's settings of a later step into `applied`; false when
    // the filter was applied before with other settings, which one run of
    // the pipeline cannot repeat.
    bool (*join)(FilterSettings& applied, const FilterSettings& step);
};

// Every filter, in the order the window and the report list them.
std::span<const FilterEntry> filter_list();

// The shortest text, with a period, that reads back as the same setting.
std::string setting_number_text(long double value);

}  // namespace tabulome
