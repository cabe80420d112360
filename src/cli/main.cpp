// tabulome-cli: the batch form of the road from result tables to a matrix.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/cli_options.h"
#include "cli/filter_steps.h"
#include "cli/progress_bar.h"
#include "cli/run_report.h"
#include "core/conversion.h"
#include "core/file_identity.h"
#include "core/input_file_search.h"
#include "core/locale_number.h"
#include "core/memory_limit.h"
#include "core/quantification_errors.h"
#include "core/record_splitting.h"
#include "output/csv_export.h"
#include "output/excel_export.h"

namespace tabulome::cli {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void print_error(const std::string& text) { std::fprintf(stderr, "tabulome-cli: %s\n", text.c_str()); }

class CliObserver : public ProgressObserver {
public:
    CliObserver(bool quiet, ProgressBar& bar) : quiet_(quiet), bar_(bar) {}
    void information(std::string_view text) override {
        if (report && converting) report->note(text);
        if (quiet_) return;
        bar_.clear();
        std::string line(text);
        for (char& ch : line)
            if (ch == '\r' || ch == '\n') ch = ' ';  // the window's multi-line boxes become one line
        std::fprintf(stderr, "tabulome-cli: warning: %s\n", line.c_str());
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

// Whether two paths name one file: spelt alike once made absolute, or, for
// files that exist, the same file through links.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec_a, ec_b;
    const auto full_a = std::filesystem::weakly_canonical(a, ec_a);
    const auto full_b = std::filesystem::weakly_canonical(b, ec_b);
    if (!ec_a && !ec_b && full_a == full_b) return true;
    return input_overwritten_by(a, {b}).has_value();
}

int run(const CliOptions& options) {
    ProgressBar bar(!options.quiet && ::isatty(STDERR_FILENO));
    CliObserver observer(options.quiet, bar);
    std::optional<RunReport> report;
    if (options.report) {
        report.emplace(options);
        observer.report = &*report;
    }
    const std::vector<std::string> files = collect_files(options, observer);
    if (files.empty()) {
        print_error("No files found.");
        return kExitFailure;
    }
    for (const std::optional<std::string>& target : {options.output, options.report})
        if (target)
            if (const auto input = input_overwritten_by(*target, files)) throw UsageError(overwrite_input_message(*input));
    if (options.output && options.report && same_file(*options.output, *options.report))
        throw UsageError("--report and --output name the same file " + *options.report);
    if (report) report->take_tables(files.size());

    // The columns are chosen from the first header, as in the window: that of
    // the first table, or of the first one after it when it is empty.
    const FirstHeader header = read_first_header(files, options.separators);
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

    OutputMatrix matrix = convert_files(request, observer);
    observer.converting = false;
    bar.clear();
    if (report) report->take_converted(matrix);
    const std::string separator = options.decimal_separator.value_or(system_decimal_separator());
    if (!options.keep_quant_errors)
        delete_quantification_errors(matrix, separator, true, observer, report ? &report->removed() : nullptr);
    if (report) report->take_samples(matrix);
    if (options.filters.any())
        matrix = run_filter_steps(std::move(matrix), options.filters, separator, observer,
                                  report ? &report->filter_counts() : nullptr);
    if (report) report->prepare(matrix, separator);

    if (options.output) {
        if (const auto excel = excel_variant_for_file_name(*options.output)) {
            if (*excel == ExcelVariant::Excel97) {
                const std::string warning = excel97_column_warning(matrix.column_count());
                if (!warning.empty()) observer.information(warning);
                cut_to_excel97_columns(matrix);
            }
            save_matrix_to_excel(matrix, kExcelSheetName, *options.output, *excel, separator);
        } else {
            export_csv(matrix, *options.output, options.delimiter);
        }
    } else {
        FdWriter out(STDOUT_FILENO, "standard output");
        write_csv(matrix, options.delimiter, out);
    }
    if (report) report->write();
    return 0;
}

}  // namespace
}  // namespace tabulome::cli

int main(int argc, char** argv) {
    using namespace tabulome::cli;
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
        print_error("out of memory");
        return kExitFailure;
    } catch (const tabulome::FileError& error) {
        print_error(error.what());
        return kExitFailure;
    } catch (const std::exception& error) {
        print_error(error.what());
        return kExitFailure;
    }
}
