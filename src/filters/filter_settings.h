#pragma once
// The words the filters share: which filter (FilterId), a value per filter,
// the settings of a run, and the error of a setting that does not fit. The
// rule files, the list of filters and its consumers include this header, so
// that no rule file needs the list or the pipeline above it.

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "filters/replicate_groups.h"
#include "filters/replicate_threshold.h"

namespace tabulome {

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

    // Whether a filter of the list is on (defined with the list).
    bool filters_any() const;
    bool any() const { return filters_any() || sample_trimming || header_trimming; }
    bool operator==(const FilterSettings&) const = default;
};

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

// Each filter's part of the proposed file name, built by the filters
// applied since the last reset; empty: none applied.
using FileNameParts = PerFilter<std::string>;

// The shortest text, with a period, that reads back as the same setting.
std::string setting_number_text(long double value);

// "x = 10", with `unit` after the number and "(default)" after it all where
// the value is `default_value`.
std::string setting_text(std::string_view symbol, long double value, std::optional<long double> default_value,
                         std::string_view unit = {});

}  // namespace tabulome
