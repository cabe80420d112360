#include "run/run_report.h"

#include <optional>

#include "core/cell_number.h"
#include "core/input_file_search.h"
#include "core/memory_limit.h"
#include "filters/column_digest.h"
#include "filters/filter_list.h"
#include "filters/filter_pipeline.h"
#include "output/export_formats.h"
#include "output/overview_report.h"
#include "run/command_line.h"

namespace tabulome::run {

namespace {

std::string trimming_text(const std::optional<TrimCounts>& counts) {
    if (!counts) return "off";
    return std::to_string(counts->front) + " characters at the front, " + std::to_string(counts->back) + " at the back";
}

std::string conditions_text(const std::vector<std::string>& conditions) {
    if (conditions.empty()) return "every record (no condition)";
    std::string text;
    for (const std::string& condition : conditions) text += (text.empty() ? "" : " and ") + condition;
    return text;
}

std::size_t identifiers_of(std::size_t columns) {
    return columns > kFirstIdentifierColumn ? columns - kFirstIdentifierColumn : 0;
}

}  // namespace

OverviewSettings overview_settings(const FilterSettings& filters) {
    // A filter that is off draws its curve at the window's default settings.
    const ThresholdSettings threshold = filters.threshold.value_or(ThresholdSettings{});
    const ReplicateRequirement replicate = filters.replicate ? filters.replicate->requirement : ReplicateRequirement{};
    OverviewSettings settings;
    settings.threshold = threshold.threshold;
    settings.threshold_percentage = threshold.percentage;
    settings.replicate_threshold = replicate.threshold;
    // An absolute count has no place on the percentage axis.
    if (!replicate.absolute) settings.replicate_percentage = replicate.percentage;
    return settings;
}

void RunReport::take_converted(const OutputMatrix& matrix) {
    converted_identifiers_ = identifiers_of(matrix.column_count());
}

void RunReport::take_samples(const OutputMatrix& matrix) {
    const std::optional<FeatureSelection> feature =
        settings_.filters.replicate ? settings_.filters.replicate->feature : std::nullopt;
    replicates_ = replicate_groups_of(matrix, feature, &feature_);
}

void RunReport::prepare(const OutputMatrix& matrix, std::string_view decimal_separator) {
    const InputSettings& in = settings_.input;
    const FilterSettings& f = settings_.filters;
    const ThresholdSettings threshold = f.threshold.value_or(ThresholdSettings{});
    const ReplicateRequirement replicate = f.replicate ? f.replicate->requirement : ReplicateRequirement{};
    const ThresholdSettings threshold_default;
    const ReplicateRequirement replicate_default;
    ReportSummary summary;
    summary.inputs = in.paths;
    summary.tables_read = tables_read_;
    for (const RemovedSample& sample : removed_)
        summary.removed_samples.push_back({sample.name, std::string(removal_reason_text(sample.reason))});
    summary.notes = notes_;

    auto& columns = summary.identifier_columns;
    columns.push_back({"the conversion", std::to_string(converted_identifiers_)});
    if (f.filters_any()) {
        for (const FilterEntry& filter : filter_list())
            if (filter.is_on(f))
                columns.push_back({std::string(filter.report_name) + " on its own",
                                   std::to_string(identifiers_of(counts_.kept_by[filter.id]))});
        columns.push_back({"the filters together", std::to_string(identifiers_of(counts_.kept))});
    }
    columns.push_back({"the whole run (the final matrix)", std::to_string(identifiers_of(matrix.column_count()))});
    const std::optional<std::string>& output = settings_.output.output;
    if (output) {
        const ExportFormat& format = export_format_for_file_name(*output);
        if (!column_cut_warning(format, matrix.column_count(), settings_.output.identifiers_as_rows).empty())
            columns.push_back({"the ." + std::string(format.ending) + " workbook (" +
                                   std::string(format.column_cut_by) + " keeps the first " +
                                   std::to_string(format.max_columns) + " columns)",
                               std::to_string(identifiers_of(format.max_columns))});
    }

    auto& p = summary.parameters;
    p.push_back({"File-name pattern (folders)", bar_list_text(in.patterns)});
    std::string identifier = in.id_column;
    for (const std::string& column : in.more_id_columns) identifier += " / " + column;
    p.push_back({"Identifier column", identifier});
    p.push_back(
        {"Value column", in.sample_columns.empty() ? in.value_column : "none: the sample columns hold the values"});
    if (in.sample_columns.empty()) {
        p.push_back({"Sample column", in.sample_column.value_or("none: a table per sample")});
    } else {
        p.push_back({"Sample columns (wide tables)", bar_list_text(in.sample_columns)});
    }
    p.push_back({"Decimal separator for reading the tables", in.decimal_separator});
    p.push_back({"Records kept where", conditions_text(in.conditions)});
    p.push_back({"Samples with values below 0", in.keep_quant_errors ? "kept" : "removed"});
    for (const FilterEntry& filter : filter_list()) {
        std::vector<SettingLine> rows;
        filter.report_rows(f, RunFacts{feature_}, rows);
        for (SettingLine& row : rows) p.push_back({std::move(row.label), std::move(row.value)});
    }
    p.push_back({"Trim sample names", trimming_text(f.sample_trimming)});
    p.push_back({"Trim column headers", trimming_text(f.header_trimming)});
    p.push_back({"Matrix written to", output.value_or("standard output")});
    // The run as a command line, to make it again.
    p.push_back({"Command", shell_command(command_arguments(settings_))});

    // The charts' captions: a filter that is on shows the threshold it was
    // given; one that is off, the window's default it is drawn at.
    const std::string x =
        setting_text("x", threshold.threshold, f.threshold ? std::nullopt : std::optional(threshold_default.threshold));
    const std::string t =
        setting_text("T", replicate.threshold, f.replicate ? std::nullopt : std::optional(replicate_default.threshold));
    const OverviewSettings settings = overview_settings(f);
    summary.curves.threshold = "absolute threshold, " + x + (f.threshold ? "" : ", filter off");
    summary.curves.replicate = "replicate threshold, " + t + (f.replicate ? "" : ", filter off");
    summary.curves.threshold_on = f.threshold.has_value();
    summary.curves.replicate_on = f.replicate.has_value();

    naming_memory_step("computing the report's charts for " + matrix_size_text(matrix), [&] {
        const ColumnDigest digest(matrix, decimal_separator);
        const OverviewFigures figures = study_overview(matrix, digest, replicates_, settings, decimal_separator);
        page_ = overview_report_html(summary, figures);
    });
}

void RunReport::write(AtomicFile& file) const {
    naming_memory_step("writing the report " + file.target(), [&] { write_overview_report(file, page_); });
}

}  // namespace tabulome::run
