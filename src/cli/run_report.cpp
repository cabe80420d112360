#include "cli/run_report.h"

#include "core/cell_number.h"
#include "core/memory_limit.h"
#include "filters/column_digest.h"
#include "filters/filter_pipeline.h"
#include "filters/filter_state.h"
#include "output/export_formats.h"
#include "output/overview_report.h"

namespace tabulome::cli {

namespace {

// An option's text as typed, else the window's default for its field.
std::string field_text(const std::optional<NumberOption>& option, NumericField field) {
    return option ? option->text : std::string(kNumericFieldDefaults[static_cast<std::size_t>(field)]);
}

long double field_value(const std::optional<NumberOption>& option, NumericField field) {
    if (option) return option->value;
    // The defaults are plain whole numbers.
    return read_cell_number(kNumericFieldDefaults[static_cast<std::size_t>(field)], ".").value_or(0);
}

std::string trimming_text(const std::optional<std::pair<int, int>>& counts) {
    if (!counts) return "off";
    return std::to_string(counts->first) + " characters at the front, " + std::to_string(counts->second) +
           " at the back";
}

// "x = 10", marked "(default)" where the option was not given.
std::string setting_text(std::string_view symbol, const std::optional<NumberOption>& option, NumericField field,
                         std::string_view unit = {}) {
    std::string text = std::string(symbol) + " = " + field_text(option, field) + std::string(unit);
    if (!option) text += " (default)";
    return text;
}

std::size_t identifiers_of(std::size_t columns) {
    return columns > kFirstIdentifierColumn ? columns - kFirstIdentifierColumn : 0;
}

}  // namespace

OverviewSettings overview_settings(const FilterOptions& options) {
    OverviewSettings settings;
    settings.threshold = field_value(options.threshold, NumericField::threshold);
    settings.threshold_percentage = field_value(options.threshold_percent, NumericField::threshold_percentage);
    settings.replicate_threshold = field_value(options.rep_threshold, NumericField::replicate_threshold);
    // An absolute count has no place on the percentage axis.
    if (!options.rep_count)
        settings.replicate_percentage = field_value(options.rep_percent, NumericField::replicate_percentage);
    return settings;
}

void RunReport::take_converted(const OutputMatrix& matrix) {
    converted_identifiers_ = identifiers_of(matrix.column_count());
}

void RunReport::take_samples(const OutputMatrix& matrix) {
    std::optional<FeatureSelection> feature;
    if (options_.filters.rep_feature)
        feature = FeatureSelection{options_.filters.rep_feature->first, options_.filters.rep_feature->second};
    replicates_ = pipeline_replicate_groups(matrix, feature, &feature_);
}

void RunReport::prepare(const OutputMatrix& matrix, std::string_view decimal_separator) {
    const FilterOptions& f = options_.filters;
    ReportSummary summary;
    summary.inputs = options_.paths;
    summary.tables_read = tables_read_;
    for (const RemovedSample& sample : removed_)
        summary.removed_samples.push_back({sample.name, std::string(removal_reason_text(sample.reason))});
    summary.notes = notes_;

    auto& columns = summary.identifier_columns;
    columns.push_back({"the conversion", std::to_string(converted_identifiers_)});
    if (f.filters_any()) {
        if (f.threshold)
            columns.push_back(
                {"the absolute threshold on its own", std::to_string(identifiers_of(counts_.threshold_kept))});
        if (f.rep_threshold)
            columns.push_back(
                {"the replicate threshold on its own", std::to_string(identifiers_of(counts_.replicate_kept))});
        if (f.merge)
            columns.push_back(
                {"merging identical columns on its own", std::to_string(identifiers_of(counts_.homologs_kept))});
        columns.push_back({"the filters together", std::to_string(identifiers_of(counts_.kept))});
    }
    columns.push_back({"the whole run (the final matrix)", std::to_string(identifiers_of(matrix.column_count()))});
    if (options_.output) {
        const ExportFormat& format = export_format_for_file_name(*options_.output);
        if (!column_cut_warning(format, matrix.column_count()).empty())
            columns.push_back({"the ." + std::string(format.ending) + " workbook (" +
                                   std::string(format.column_cut_by) + " keeps the first " +
                                   std::to_string(format.max_columns) + " columns)",
                               std::to_string(identifiers_of(format.max_columns))});
    }

    auto& p = summary.parameters;
    p.push_back({"File-name pattern (folders)", options_.pattern});
    p.push_back({"Identifier column", options_.id_column});
    p.push_back({"Value column", options_.value_column});
    p.push_back({"Sample column", options_.sample_column.value_or("none: a table per sample")});
    p.push_back({"Decimal separator for reading cells", std::string(decimal_separator)});
    p.push_back({"Samples with values below 0", options_.keep_quant_errors ? "kept" : "removed"});
    p.push_back({"Absolute threshold",
                 f.threshold ? setting_text("x", f.threshold, NumericField::threshold) + ", " +
                                   setting_text("y", f.threshold_percent, NumericField::threshold_percentage, " %")
                             : "off"});
    std::string replicate = "off";
    if (f.rep_threshold) {
        replicate = setting_text("T", f.rep_threshold, NumericField::replicate_threshold) + ", ";
        replicate += f.rep_count
                         ? "R = " + f.rep_count->text + " members of a group"
                         : setting_text("P", f.rep_percent, NumericField::replicate_percentage, " % of a group");
    }
    p.push_back({"Replicate threshold", replicate});
    p.push_back({"Replicate defining feature", "start " + std::to_string(feature_.start) + ", length " +
                                                   std::to_string(feature_.length) +
                                                   (f.rep_feature ? "" : " (automatic selection)")});
    p.push_back({"Merge identical columns", f.merge ? "on" : "off"});
    p.push_back({"Trim sample names", trimming_text(f.trim_samples)});
    p.push_back({"Trim column headers", trimming_text(f.trim_headers)});
    p.push_back({"Matrix written to", options_.output.value_or("standard output")});

    const OverviewSettings settings = overview_settings(f);
    summary.curves.threshold = "absolute threshold, " + setting_text("x", f.threshold, NumericField::threshold) +
                               (f.threshold ? "" : ", filter off");
    summary.curves.replicate = "replicate threshold, " +
                               setting_text("T", f.rep_threshold, NumericField::replicate_threshold) +
                               (f.rep_threshold ? "" : ", filter off");

    naming_memory_step("computing the report's charts for " + matrix_size_text(matrix), [&] {
        const ColumnDigest digest(matrix, decimal_separator);
        const OverviewFigures figures = study_overview(matrix, digest, replicates_, settings, decimal_separator);
        page_ = overview_report_html(summary, figures);
    });
}

void RunReport::write(AtomicFile& file) const {
    naming_memory_step("writing the report " + file.target(), [&] { write_overview_report(file, page_); });
}

}  // namespace tabulome::cli
