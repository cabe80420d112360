// tabulome-cli: the batch form of the road from result tables to a matrix.

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/filter_steps.h"
#include "cli/interruption.h"
#include "cli/progress_bar.h"
#include "cli/run_report.h"
#include "cli/terminal_text.h"
#include "core/conversion.h"
#include "core/file_identity.h"
#include "core/input_file_search.h"
#include "core/memory_limit.h"
#include "core/quantification_errors.h"
#include "core/record_splitting.h"
#include "output/atomic_file.h"
#include "output/csv_export.h"
#include "output/export_formats.h"

namespace tabulome::cli {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// What the run is doing, for an allocation that fails outside the steps
// that name themselves.
const char* g_step = "reading the command line";

void print_error(const std::string& text) { std::fprintf(stderr, "tabulome-cli: %s\n", terminal_text(text).c_str()); }

class CliObserver : public ProgressObserver {
public:
    CliObserver(bool quiet, ProgressBar& bar) : quiet_(quiet), bar_(bar) {}
    void information(std::string_view text) override {
        if (report && converting) report->note(text);
        if (quiet_) return;
        bar_.clear();
        std::fprintf(stderr, "tabulome-cli: warning: %s\n", terminal_text(text).c_str());
    }
    // A step that could not do its work ends the run: its result would be wrong.
    void failure(std::string_view text) override { throw std::runtime_error(std::string(text)); }
    void progress(std::size_t position, std::size_t maximum) override {
        if (converting) bar_.update(position, maximum);
    }
    bool converting = true;  // the bar shows the files read, nothing after
    // Takes the warnings up to the end of the conversion; later ones (failed
    // quantifications) have their own place in the report.
    RunReport* report = nullptr;

private:
    bool quiet_;
    ProgressBar& bar_;
};

std::vector<std::string> collect_files(const CliOptions& options, ProgressObserver& observer) {
    std::vector<std::string> files;
    for (const std::string& path : options.paths) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::exists(status)) throw FileError(path, "no such file or folder");
        if (std::filesystem::is_directory(status)) {
            std::vector<std::string> warnings;
            auto found = search_input_files(path, options.pattern, &warnings);
            for (const std::string& warning : warnings) observer.warning(warning);
            files.insert(files.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        } else if (std::filesystem::is_regular_file(status)) {
            files.push_back(path);
        } else {
            // A FIFO or device named on the command line would block or never end.
            throw FileError(path, "not a regular file");
        }
    }
    return files;
}

int run(const CliOptions& options) {
    ProgressBar bar(!options.quiet && ::isatty(STDERR_FILENO));
    CliObserver observer(options.quiet, bar);
    std::optional<RunReport> report;
    if (options.report) {
        report.emplace(options);
        observer.report = &*report;
    }
    g_step = "finding the tables";
    const std::vector<std::string> files = collect_files(options, observer);
    if (files.empty()) {
        print_error("No files found.");
        return kExitFailure;
    }
    for (const std::optional<std::string>& target : {options.output, options.report})
        if (target)
            if (const auto input = input_overwritten_by(*target, files))
                throw UsageError(overwrite_input_message(*input));
    if (options.output && options.report && same_file(*options.output, *options.report))
        throw UsageError("--report and --output name the same file " + *options.report);
    if (report) report->take_tables(files.size());

    g_step = "reading the first table's header";
    // The columns are chosen from the first header, as in the window: that of
    // the first table, or of the first one after it when it is empty.
    const FirstHeader header = read_first_header(files, options.separators, options.header_line);
    if (header.file == files.size()) throw std::runtime_error(all_tables_empty_message(files.front()));
    if (header.file > 0) observer.warning(empty_first_table_message(files.front(), files[header.file]));
    const std::string& header_file = files[header.file];
    const std::vector<std::string>& names = header.names;
    if (names.size() < 2)
        throw UsageError(header_file +
                         ": only one column found in the header; choose the right column separator (--separator)");

    ConversionRequest request;
    request.files = files;
    request.column_count = names.size();
    request.identifier_position = resolve_column("--id", options.id_column, names, header_file);
    request.value_position = resolve_column("--value", options.value_column, names, header_file);
    if (request.identifier_position == request.value_position)
        throw UsageError("--id and --value name the same column #" + std::to_string(request.value_position));
    if (options.sample_column) {
        // The identifier column may name the samples too; the value column
        // may not, as its decimal separator is rewritten.
        request.sample_position = resolve_column("--sample-column", *options.sample_column, names, header_file);
        if (*request.sample_position == request.value_position)
            throw UsageError("--sample-column and --value name the same column #" +
                             std::to_string(request.value_position));
    }
    request.separators = options.separators;
    // Each table's own header decides where a column chosen by name is.
    request.identifier_name = column_by_name(options.id_column);
    request.value_name = column_by_name(options.value_column);
    if (options.sample_column) request.sample_name = column_by_name(*options.sample_column);
    request.header_line = options.header_line;

    g_step = "converting the tables";
    OutputMatrix matrix = convert_files(request, observer);
    g_step = "gathering the report's summary";
    observer.converting = false;
    bar.clear();
    if (report) report->take_converted(matrix);
    // The values were written with decimal commas, whatever the locale.
    const std::string separator = options.decimal_separator.value_or(std::string(kDefaultDecimalSeparator));
    if (!options.keep_quant_errors)
        naming_memory_step("removing failed quantifications from " + matrix_size_text(matrix), [&] {
            delete_quantification_errors(matrix, separator, true, observer, report ? &report->removed() : nullptr);
        });
    if (report) report->take_samples(matrix);
    if (options.filters.any())
        matrix = naming_memory_step("filtering " + matrix_size_text(matrix), [&] {
            return run_filter_steps(std::move(matrix), options.filters, separator, observer,
                                    report ? &report->filter_counts() : nullptr);
        });
    if (report) report->prepare(matrix, separator);

    g_step = "writing the matrix";
    // The matrix and the page go to temporary files first and are put in
    // place together once both are whole: a run that fails leaves both old
    // files, never a new matrix beside an old page. Both are opened before
    // anything is written, so that a target that cannot be written stops
    // the run before the long part.
    std::optional<AtomicFile> matrix_file;
    std::optional<AtomicFile> report_file;
    if (options.output) matrix_file.emplace(*options.output);
    if (report) report_file.emplace(*options.report);
    if (matrix_file) {
        const ExportFormat& format = export_format_for_file_name(*options.output);
        const std::string warning = column_cut_warning(format, matrix.column_count());
        if (!warning.empty()) {
            observer.information(warning);
            matrix.set_column_count(format.max_columns);
        }
        format.write(matrix, *matrix_file, {.delimiter = options.delimiter, .decimal_separator = separator}, {});
    } else {
        FdWriter out(STDOUT_FILENO, "standard output");
        write_csv(matrix, options.delimiter, out);
    }
    if (report) report->write(*report_file);
    std::vector<AtomicFile*> outputs;
    for (std::optional<AtomicFile>* file : {&matrix_file, &report_file})
        if (*file) outputs.push_back(&**file);
    AtomicFile::commit_together(outputs);
    return 0;
}

}  // namespace
}  // namespace tabulome::cli

int main(int argc, char** argv) {
    using namespace tabulome::cli;
    // Before any thread starts: every later thread inherits the blocked signals.
    catch_interruptions(print_error);
    // For the tests of interruptions: named temporary files, as on a file
    // system without unnamed ones.
    if (std::getenv("TABULOME_NAMED_TEMPORARIES")) tabulome::set_unnamed_temporaries(false);
    tabulome::share_one_heap();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const CliOptions options = parse_cli_options(args);
        if (options.help) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::printf("tabulome-cli %s\n", TABULOME_VERSION);
            return 0;
        }
        return run(options);
    } catch (const UsageError& error) {
        print_error(error.what());
        std::fputs("Try 'tabulome-cli --help'.\n", stderr);
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        // The steps that hold the matrix name themselves; this is what is left.
        print_error(tabulome::out_of_memory_message(g_step));
        return kExitFailure;
    } catch (const tabulome::FileError& error) {
        print_error(error.what());
        return kExitFailure;
    } catch (const std::exception& error) {
        print_error(error.what());
        return kExitFailure;
    }
}
