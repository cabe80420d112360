#pragma once
// The filters, one entry each: its settings in a run, how it marks the
// columns it would delete, its name in the report and in the debug counts,
// its rows among the report's parameters, its part of the proposed file
// name, and how settings applied one after another join. The pipeline, the
// working model, the marks, the preview's counts, the report and the
// window's record of what was applied walk this list; a new filter is an
// entry here, its rule, its settings in filter_settings.h, its command-line
// option and its controls.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/filter_settings.h"
#include "filters/replicate_groups.h"

namespace tabulome {

class ColumnDigest;
struct ColumnMarks;

// What a filter marks on.
struct FilterInputs {
    const OutputMatrix& matrix;
    const ColumnDigest& digest;
    std::string_view decimal_separator;
    ProgressObserver& observer;
    // The columns' untrimmed headers when the matrix shows trimmed ones (the
    // window's), else null: the matrix's own.
    const std::vector<std::string>* untrimmed_headers = nullptr;
    // The replicate groups by row when the caller formed them (the window's,
    // perhaps typed by hand), else null: formed from the settings' feature.
    const std::vector<Replicate>* replicates = nullptr;
};

// A row of the report's parameters ("Absolute threshold", "off").
struct SettingLine {
    std::string label;
    std::string value;
};

// What the report knows of a run beyond its settings.
struct RunFacts {
    FeatureSelection replicate_feature;  // the feature the groups were formed by
};

// The settings as the user wrote them (the window's settled field texts),
// for the proposed file name.
struct SettingTexts {
    std::string threshold;             // x
    std::string threshold_percentage;  // y
    std::string replicate_threshold;   // T
    std::string replicate_count;       // R
    std::string replicate_percentage;  // P
    std::string replicate_feature;     // the feature's characters in the first sample name as shown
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
    // Appends the filter's rows of the report's parameters, whether it is on
    // or off.
    void (*report_rows)(const FilterSettings& settings, const RunFacts& facts, std::vector<SettingLine>& rows);
    // The filter's part of the proposed file name begins with this text when
    // it is first applied; empty: the filter has no part.
    std::string_view file_name_start;
    // Appends to the part what each application adds (may be null: nothing).
    void (*file_name_step)(const FilterSettings& step, const SettingTexts& texts, std::string& part);
};

// Every filter, in the order the window and the report list them.
std::span<const FilterEntry> filter_list();
const FilterEntry& filter_entry(FilterId id);

// Adds to `parts` the filters of `step` that are on: the part's start when
// the filter is first applied, then the texts of this application.
void note_file_name_parts(FileNameParts& parts, const FilterSettings& step, const SettingTexts& texts);
// The parts of the filters that have one, in the list's order.
std::vector<std::string> file_name_parts_in_order(const FileNameParts& parts);

}  // namespace tabulome
