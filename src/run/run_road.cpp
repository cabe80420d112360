#include "run/run_road.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/cell_number.h"
#include "core/conversion.h"
#include "core/file_error.h"
#include "core/file_identity.h"
#include "core/input_file_search.h"
#include "core/memory_limit.h"
#include "core/quantification_errors.h"
#include "core/sample_naming.h"
#include "core/text/record_splitting.h"
#include "filters/filter_pipeline.h"
#include "run/column_choice.h"
#include "run/command_line.h"

namespace tabulome::run {

namespace {

// Marks the filters on the converted matrix, applies them together, then
// trims. A feature outside the first sample name is named as its option is
// written; another setting the matrix cannot take ends the run, which must
// not go on unfiltered.
OutputMatrix run_filters(OutputMatrix matrix, const FilterSettings& settings, std::string_view decimal_separator,
                         ProgressObserver& observer, PreviewCounts* counts) {
    const std::string first_name(matrix.row_count() > 1 ? matrix.cell(kSampleColumn, 1) : std::string_view{});
    try {
        return run_filter_pipeline(std::move(matrix), settings, decimal_separator, observer, counts);
    } catch (const FilterError& error) {
        if (error.setting() == FilterSetting::replicate_feature && settings.replicate && settings.replicate->feature)
            throw UsageError("--rep-feature " + std::to_string(settings.replicate->feature->start) + ":" +
                             std::to_string(settings.replicate->feature->length) +
                             " lies outside the first sample name \"" + first_name + "\"");
        throw;
    }
}

// The batch tool's observer without a terminal: the warnings up to the end
// of the conversion go into the report, as they do there.
class ReportNotes : public ProgressObserver {
public:
    using Progress = std::function<void(std::size_t, std::size_t)>;
    ReportNotes(RunReport& report, const Progress& progress) : report_(report), progress_(progress) {}
    void information(std::string_view text) override {
        if (converting) report_.note(text);
    }
    void progress(std::size_t position, std::size_t maximum) override {
        if (converting && progress_) progress_(position, maximum);
    }
    void failure(std::string_view text) override { throw std::runtime_error(std::string(text)); }
    bool converting = true;

private:
    RunReport& report_;
    const Progress& progress_;
};

}  // namespace

RunTables find_run_tables(const InputSettings& input, ProgressObserver& observer) {
    RunTables tables;
    for (const std::string& path : input.paths) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::exists(status)) throw FileError(path, "no such file or folder");
        if (std::filesystem::is_directory(status)) {
            std::vector<std::string> warnings;
            auto found = search_input_files(path, input.patterns, &warnings);
            for (const std::string& warning : warnings) observer.warning(warning);
            tables.folders.resize(tables.folders.size() + found.size(), path);
            tables.files.insert(tables.files.end(), std::make_move_iterator(found.begin()),
                                std::make_move_iterator(found.end()));
        } else if (std::filesystem::is_regular_file(status)) {
            tables.files.push_back(path);
            tables.folders.emplace_back();
        } else {
            // A FIFO or device named on the command line would block or never end.
            throw FileError(path, "not a regular file");
        }
    }
    return tables;
}

std::string no_tables_message(const InputSettings& input) {
    // A file named directly is a table found: every path is a folder here.
    return no_files_found_message(input.paths, input.patterns, "--pattern");
}

ConversionRequest conversion_request(const InputSettings& input, const RunTables& tables,
                                     const std::vector<std::string>& names, const std::string& header_file,
                                     const ProgramLayout* layout) {
    const std::vector<std::string>& files = tables.files;
    if (names.size() < 2)
        throw UsageError(header_file +
                         ": only one column found in the header; choose the right column separator (--separator)");

    const auto resolve = [&](std::string_view flag, const std::string& column) {
        try {
            return resolve_column(flag, column, names, header_file);
        } catch (const UsageError& error) {
            if (layout && table_layout_expects(*layout, input, column))
                throw UsageError(error.what() + table_layout_note(*layout));
            throw;
        }
    };
    ConversionRequest request;
    request.files = files;
    request.column_count = names.size();
    request.identifier_position = resolve("--id", input.id_column);
    for (const std::string& column : input.more_id_columns)
        request.more_identifiers.push_back({resolve("--id", column), column_by_name(column)});
    for (const std::string& text : input.conditions) {
        RecordCondition condition;
        try {
            condition = parse_record_condition(text);
        } catch (const std::invalid_argument& error) {
            throw UsageError(std::string("option --where: ") + error.what());
        }
        const ChosenColumn column{resolve("--where", condition.column), column_by_name(condition.column)};
        request.conditions.push_back({column, std::move(condition)});
    }
    const bool wide = !input.sample_columns.empty();
    if (wide && input.sample_column)
        throw UsageError(
            "--sample-column and --sample-columns cannot be used together: a table names its "
            "samples in one column, or holds a column per sample");
    // A wide table's values are in its sample columns: no value column is read.
    if (!wide) {
        request.value_position = resolve("--value", input.value_column);
        if (request.identifier_position == request.value_position)
            throw UsageError("--id and --value name the same column #" + std::to_string(request.value_position));
        for (const ChosenColumn& column : request.more_identifiers)
            if (column.position == request.value_position)
                throw UsageError("--id and --value name the same column #" + std::to_string(request.value_position));
    } else {
        request.sample_patterns = input.sample_columns;
        request.whole_path_sample_names = input.sample_names == SampleNaming::path;
        std::vector<std::size_t> identifiers{request.identifier_position};
        for (const ChosenColumn& column : request.more_identifiers) identifiers.push_back(column.position);
        for (const ColumnCondition& condition : request.conditions) identifiers.push_back(condition.column.position);
        try {
            check_sample_columns(input.sample_columns, names, identifiers, header_file);
        } catch (const UsageError& error) {
            // The program's table is not the one the layout knows: say so.
            if (layout && table_layout_expects(*layout, input, input.sample_columns.front()))
                throw UsageError(error.what() + table_layout_note(*layout));
            throw;
        }
    }
    if (input.sample_column) {
        // The identifier column may name the samples too; the value column
        // may not, as its decimal separator is rewritten.
        request.sample_position = resolve("--sample-column", *input.sample_column);
        if (*request.sample_position == request.value_position)
            throw UsageError("--sample-column and --value name the same column #" +
                             std::to_string(request.value_position));
    }
    request.separators = input.separators;
    // Each table's own header decides where a column chosen by name is.
    request.identifier_name = column_by_name(input.id_column);
    if (!wide) request.value_name = column_by_name(input.value_column);
    if (input.sample_column) request.sample_name = column_by_name(*input.sample_column);
    request.header_line = input.header_line;
    if (!input.sample_column && !wide && input.sample_names != SampleNaming::file)
        for (std::size_t i = 0; i < files.size(); ++i)
            request.sample_names.push_back(sample_name_for(files[i], tables.folders[i], input.sample_names));
    request.combining = input.combine;
    request.decimal_separator = input.decimal_separator;
    // How the batch tool's messages name the choices that settle them; the
    // window sets its own.
    request.hints = {.sample_names = "--sample-names folder", .combine = "--combine"};
    return request;
}

OutputMatrix convert_tables(const ConversionRequest& request, const InputSettings& input, const ProgramLayout* layout,
                            ProgressObserver& observer, StringGrid* read_buffer) {
    try {
        return convert_files(request, observer, read_buffer);
    } catch (const FileError& error) {
        throw with_layout_named(error, layout, input);
    }
}

void remove_failed_quantifications(OutputMatrix& matrix, const InputSettings& input, ProgressObserver& observer,
                                   bool tell, std::vector<RemovedSample>* removed) {
    if (input.keep_quant_errors) return;
    naming_memory_step("removing failed quantifications from " + matrix_size_text(matrix),
                       [&] { delete_quantification_errors(matrix, kMatrixDecimalSeparator, tell, observer, removed); });
}

void write_matrix(const OutputMatrix& matrix, const ExportFormat& format, const ExportSettings& settings,
                  AtomicFile& file, const RowProgress& progress) {
    // The matrix writes its numbers with a comma, whatever the tables wrote.
    format.write(matrix, file,
                 {.delimiter = settings.delimiter,
                  .decimal_separator = kMatrixDecimalSeparator,
                  .identifiers_as_rows = settings.identifiers_as_rows},
                 progress);
}

OutputMatrix run_tables(const RunSettings& settings, const RunTables& tables, ProgressObserver& observer,
                        RunReport* report, const RunHooks& hooks) {
    const std::vector<std::string>& files = tables.files;
    const InputSettings& input = settings.input;
    const auto step = [&](const char* name) {
        if (hooks.step) hooks.step(name);
    };
    if (report) report->take_tables(files.size());

    step("reading the first table's header");
    // The columns are chosen from the first header, as in the window: that of
    // the first table, or of the first one after it when it is empty.
    const FirstHeader header = read_first_header(files, input.separators, input.header_line);
    if (header.file == files.size()) throw std::runtime_error(all_tables_empty_message(files.front()));
    if (header.file > 0) observer.warning(empty_first_table_message(files.front(), files[header.file]));
    const ConversionRequest request = conversion_request(input, tables, header.names, files[header.file], hooks.layout);

    step("converting the tables");
    OutputMatrix matrix = convert_tables(request, input, hooks.layout, observer);
    step("gathering the report's summary");
    if (hooks.converted) hooks.converted();
    if (report) report->take_converted(matrix);
    // The tables' decimal separator was for reading them: the matrix writes
    // its numbers alike, whatever the tables wrote.
    const std::string_view separator = kMatrixDecimalSeparator;
    remove_failed_quantifications(matrix, input, observer, true, report ? &report->removed() : nullptr);
    if (report) report->take_samples(matrix);
    if (settings.filters.any())
        matrix = naming_memory_step("filtering " + matrix_size_text(matrix), [&] {
            return run_filters(std::move(matrix), settings.filters, separator, observer,
                               report ? &report->filter_counts() : nullptr);
        });
    if (report) report->prepare(matrix, separator);
    return matrix;
}

}  // namespace tabulome::run

namespace tabulome::run {

void write_run_report(const RunSettings& settings,
                      const std::function<void(std::size_t position, std::size_t maximum)>& progress) {
    const std::string& target = settings.output.report.value();
    RunReport report(settings);
    ReportNotes notes(report, progress);
    const RunTables tables = find_run_tables(settings.input, notes);
    if (tables.files.empty()) throw std::runtime_error(no_tables_message(settings.input));
    if (const auto input = input_overwritten_by(target, tables.files))
        throw std::runtime_error(overwrite_input_message(*input));
    run_tables(settings, tables, notes, &report, {.step = {}, .converted = [&] { notes.converting = false; }});
    AtomicFile file(target);
    report.write(file);
    file.commit();
}

}  // namespace tabulome::run
