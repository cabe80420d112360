/*
 * A table of the four filters, one entry per FilterId in id order. For each, the entry tells
 * whether it is on, checks its settings against the matrix, writes its column marks, joins a later
 * step's settings into those applied, writes its report rows and its part of the output file name.
 * The free functions walk this table rather than naming filters. The static checks tie the table's
 * size and order to the ids.
 */
#include "filters/filter_list.h"

#include <optional>
#include <vector>

#include "core/output_matrix.h"
#include "core/utf8_characters.h"
#include "filters/column_digest.h"
#include "filters/column_marks.h"
#include "filters/header_prefix_filter.h"
#include "filters/identical_columns.h"
#include "filters/replicate_threshold.h"
#include "filters/threshold_filter.h"

namespace tabulome {

namespace {

// A later step joins when the filter was not applied yet or is applied again
// alike: its marks then are the ones it made before.
template <class Settings>
bool join_same(std::optional<Settings>& applied, const std::optional<Settings>& step) {
    if (!step) return true;
    // Applied settings equal to the step's join; differing ones do not. Either way the step's
    // settings replace them, so a third step is compared with the second.
    const bool same = !applied || *applied == *step;
    applied = step;
    return same;
}

std::int32_t threshold_allowed(const ThresholdSettings& settings, const OutputMatrix& matrix) {
    // The sample count leaves out the header row; when allowed_below_count gives nothing, the
    // error is raised against the percentage setting.
    const auto count = allowed_below_count(settings.percentage, matrix.row_count() - 1);
    if (!count)
        throw FilterError(FilterSetting::threshold_percentage,
                          percentage_out_of_range_message(setting_number_text(settings.percentage)));
    return *count;
}

// A null file_name_step leaves the part at its start, and an empty file_name_start keeps the
// filter out of file names.
constexpr FilterEntry kFilters[] = {
    {
        .id = FilterId::threshold,
        .report_name = "the absolute threshold",
        .debug_label = "Threshold",
        .is_on = [](const FilterSettings& s) { return s.threshold.has_value(); },
        .check = [](const FilterSettings& s, const OutputMatrix& matrix) { threshold_allowed(*s.threshold, matrix); },
        .mark =
            [](const FilterSettings& s, const FilterInputs& in, ColumnMarks& marks) {
                // check calls threshold_allowed only for its throw; mark calls it again for the
                // count itself.
                build_threshold_list(in.matrix, in.digest, s.threshold->threshold,
                                     threshold_allowed(*s.threshold, in.matrix), in.decimal_separator,
                                     marks.of(FilterId::threshold), in.observer);
            },
        .join = [](FilterSettings& applied,
                   const FilterSettings& step) { return join_same(applied.threshold, step.threshold); },
        .report_rows =
            [](const FilterSettings& s, const RunFacts&, std::vector<SettingLine>& rows) {
                // The threshold was given, so it is not marked "(default)".
                const ThresholdSettings defaults;
                if (!s.threshold) {
                    // An off filter still gets its row, so the report always lists it.
                    rows.push_back({"Absolute threshold", "off"});
                    return;
                }
                rows.push_back(
                    {"Absolute threshold", setting_text("x", s.threshold->threshold, std::nullopt) + ", " +
                                               setting_text("y", s.threshold->percentage, defaults.percentage, " %")});
            },
        .file_name_start = "absthr",
        .file_name_step = [](const FilterSettings&, const SettingTexts& texts,
                             std::string& part) { part += "_" + texts.threshold + "-" + texts.threshold_percentage; },
    },
    {
        .id = FilterId::replicate,
        .report_name = "the replicate threshold",
        .debug_label = "Replicates",
        .is_on = [](const FilterSettings& s) { return s.replicate.has_value(); },
        .check =
            [](const FilterSettings& s, const OutputMatrix& matrix) {
                // Without a chosen feature there is nothing to bound, and a matrix of only the
                // header row has no first sample name.
                if (!s.replicate->feature || matrix.row_count() <= 1) return;
                // The window selects the feature in the first sample name as
                // shown, untrimmed before any trimming is applied.
                const FeatureSelection feature = *s.replicate->feature;
                const std::string_view first = matrix.cell(kSampleColumn, 1);
                // The bounds are in characters, not bytes, so a multi-byte letter counts once.
                const std::size_t length = character_count(first);
                // The first test keeps length - start from wrapping, and start + length is never
                // formed: a 6-character name with start 4 and length 3 fails as 3 > 2; start 4
                // with length 2 passes.
                if (feature.start >= length || feature.length > length - feature.start)
                    throw FilterError(FilterSetting::replicate_feature,
                                      "The replicate feature " + std::to_string(feature.start) + ":" +
                                          std::to_string(feature.length) + " lies outside the first sample name \"" +
                                          std::string(first) + "\".");
            },
        .mark =
            [](const FilterSettings& s, const FilterInputs& in, ColumnMarks& marks) {
                std::vector<Replicate> formed;
                // Groups given in the inputs are used as they are; only without them are groups
                // formed here, and formed otherwise stays empty.
                if (!in.replicates) formed = replicate_groups_of(in.matrix, s.replicate->feature);
                build_replicate_marks(in.matrix, in.digest, in.replicates ? *in.replicates : formed,
                                      s.replicate->requirement, in.decimal_separator, marks.of(FilterId::replicate),
                                      in.observer);
            },
        .join = [](FilterSettings& applied,
                   const FilterSettings& step) { return join_same(applied.replicate, step.replicate); },
        .report_rows =
            [](const FilterSettings& s, const RunFacts& facts, std::vector<SettingLine>& rows) {
                const ReplicateRequirement defaults;
                if (!s.replicate) {
                    rows.push_back({"Replicate threshold", "off"});
                } else {
                    const ReplicateRequirement& r = s.replicate->requirement;
                    rows.push_back(
                        {"Replicate threshold",
                         setting_text("T", r.threshold, std::nullopt) + ", " +
                             (r.absolute ? "R = " + setting_number_text(r.count) + " members of a group"
                                         : setting_text("P", r.percentage, defaults.percentage, " % of a group"))});
                }
                // The feature row is written even with the filter off, from the feature the run
                // used; only a feature given in the settings lacks the automatic note.
                const bool given = s.replicate && s.replicate->feature;
                rows.push_back({"Replicate defining feature", "start " + std::to_string(facts.replicate_feature.start) +
                                                                  ", length " +
                                                                  std::to_string(facts.replicate_feature.length) +
                                                                  (given ? "" : " (automatic selection)")});
            },
        .file_name_start = "repthr",
        .file_name_step =
            [](const FilterSettings& step, const SettingTexts& texts, std::string& part) {
                part += "_" + texts.replicate_threshold + "-";
                // Texts 10, 50 and f give _10-50perc-f for a percentage requirement; an absolute
                // one puts the count followed by abs instead.
                part += step.replicate->requirement.absolute ? texts.replicate_count + "abs"
                                                             : texts.replicate_percentage + "perc";
                part += "-" + texts.replicate_feature;
            },
    },
    {
        .id = FilterId::merge,
        .report_name = "merging identical columns",
        .debug_label = "Homologs",
        .is_on = [](const FilterSettings& s) { return s.merge; },
        .check = nullptr,
        .mark =
            [](const FilterSettings&, const FilterInputs& in, ColumnMarks& marks) {
                // Merging marks through duplicate_links, not through an array in by_filter.
                find_identical_columns(in.matrix, in.digest, marks.duplicate_links, in.observer);
            },
        .join =
            [](FilterSettings& applied, const FilterSettings& step) {
                // A merge step never breaks the join: once on, merging stays on.
                applied.merge = applied.merge || step.merge;
                return true;
            },
        .report_rows =
            [](const FilterSettings& s, const RunFacts&, std::vector<SettingLine>& rows) {
                rows.push_back({"Merge identical columns", s.merge ? "on" : "off"});
            },
        .file_name_start = "merged",
        .file_name_step = nullptr,
    },
    {
        .id = FilterId::header_prefix,
        .report_name = "dropping identifiers by their start",
        .debug_label = "Prefix",
        .is_on = [](const FilterSettings& s) { return !s.dropped_prefixes.empty(); },
        .check = nullptr,
        .mark =
            [](const FilterSettings& s, const FilterInputs& in, ColumnMarks& marks) {
                mark_header_prefix(in.matrix, in.untrimmed_headers, s.dropped_prefixes,
                                   marks.of(FilterId::header_prefix));
            },
        .join =
            [](FilterSettings& applied, const FilterSettings& step) {
                // As join_same, no prefixes standing for the filter off.
                if (step.dropped_prefixes.empty()) return true;
                // Applied {A} and step {A} join; step {B} does not, and applied becomes {B}.
                const bool same = applied.dropped_prefixes.empty() || applied.dropped_prefixes == step.dropped_prefixes;
                applied.dropped_prefixes = step.dropped_prefixes;
                return same;
            },
        .report_rows =
            [](const FilterSettings& s, const RunFacts&, std::vector<SettingLine>& rows) {
                std::string prefixes;
                // Prefixes are joined by single blanks; an empty list prints none.
                for (const std::string& prefix : s.dropped_prefixes) prefixes += (prefixes.empty() ? "" : " ") + prefix;
                rows.push_back({"Identifiers dropped by their start", prefixes.empty() ? "none" : prefixes});
            },
        .file_name_start = {},
        .file_name_step = nullptr,
    },
};
static_assert(std::size(kFilters) == kFilterCount);
// An entry's place is its id: filter_entry(id) finds it.
static_assert([] {
    for (std::size_t i = 0; i < kFilterCount; ++i)
        if (kFilters[i].id != static_cast<FilterId>(i)) return false;
    return true;
}());

}  // namespace

bool FilterSettings::filters_any() const {
    // True as soon as one entry's is_on holds; false when every one is off.
    for (const FilterEntry& filter : filter_list())
        if (filter.is_on(*this)) return true;
    return false;
}

std::span<const FilterEntry> filter_list() { return kFilters; }

// Direct indexing, valid because the static check keeps each entry at its id's position.
const FilterEntry& filter_entry(FilterId id) { return kFilters[static_cast<std::size_t>(id)]; }

void note_file_name_parts(FileNameParts& parts, const FilterSettings& step, const SettingTexts& texts) {
    for (const FilterEntry& filter : filter_list()) {
        // Entries with no start, as the prefix filter's, never add a part, nor do filters that are
        // off in this step.
        if (filter.file_name_start.empty() || !filter.is_on(step)) continue;
        std::string& part = parts[filter.id];
        // The start is written once per filter and each later step appends to it: threshold steps
        // with texts 5, 50 and then 7, 40 give absthr_5-50_7-40, while merging, having no step,
        // stays merged.
        if (part.empty()) part = filter.file_name_start;
        if (filter.file_name_step) filter.file_name_step(step, texts, part);
    }
}

std::vector<std::string> file_name_parts_in_order(const FileNameParts& parts) {
    std::vector<std::string> ordered;
    for (const FilterEntry& filter : filter_list())
        if (!filter.file_name_start.empty()) ordered.push_back(parts[filter.id]);
    return ordered;
}

}  // namespace tabulome
