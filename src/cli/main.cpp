// tabulome-cli: the batch form of the road from result tables to a matrix.

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/interruption.h"
#include "cli/progress_bar.h"
#include "cli/terminal_text.h"
#include "core/cell_number.h"
#include "core/file_error.h"
#include "core/file_identity.h"
#include "core/memory_limit.h"
#include "core/progress.h"
#include "output/atomic_file.h"
#include "output/csv_export.h"
#include "output/export_formats.h"
#include "run/command_line.h"
#include "run/run_report.h"
#include "run/run_road.h"

namespace tabulome::cli {
namespace {

// The run as both front ends describe it.
using namespace tabulome::run;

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

int run(const CliOptions& options) {
    const InputSettings& input = options.run.input;
    const ExportSettings& out = options.run.output;
    ProgressBar bar(!options.quiet && ::isatty(STDERR_FILENO));
    CliObserver observer(options.quiet, bar);
    std::optional<RunReport> report;
    if (out.report) {
        report.emplace(options.run);
        observer.report = &*report;
    }
    g_step = "finding the tables";
    const RunTables tables = find_run_tables(input, observer);
    const std::vector<std::string>& files = tables.files;
    if (files.empty()) {
        print_error(no_tables_message(input));
        return kExitFailure;
    }
    for (const std::optional<std::string>& target : {out.output, out.report})
        if (target)
            if (const auto input_file = input_overwritten_by(*target, files))
                throw UsageError(overwrite_input_message(*input_file));
    if (out.output && out.report && same_file(*out.output, *out.report))
        throw UsageError("--report and --output name the same file " + *out.report);

    const RunHooks hooks{.step = [](const char* step) { g_step = step; },
                         .converted =
                             [&] {
                                 observer.converting = false;
                                 bar.clear();
                             },
                         .layout = options.layout};
    const OutputMatrix matrix = run_tables(options.run, tables, observer, report ? &*report : nullptr, hooks);

    g_step = "writing the matrix";
    // The matrix and the page go to temporary files first and are put in
    // place together once both are whole: a run that fails leaves both old
    // files, never a new matrix beside an old page. Both are opened before
    // anything is written, so that a target that cannot be written stops
    // the run before the long part.
    std::optional<AtomicFile> matrix_file;
    std::optional<AtomicFile> report_file;
    if (out.output) matrix_file.emplace(*out.output);
    if (report) report_file.emplace(*out.report);
    if (matrix_file) {
        const ExportFormat& format = export_format_for_file_name(*out.output);
        // A format that keeps its first columns writes only those, as the
        // window does; the warning says so first.
        const std::string warning = column_cut_warning(format, matrix.column_count(), out.identifiers_as_rows);
        if (!warning.empty()) observer.information(warning);
        write_matrix(matrix, format, out, *matrix_file);
    } else {
        FdWriter stdout_writer(STDOUT_FILENO, "standard output");
        write_csv(matrix, out.delimiter, stdout_writer, {}, out.identifiers_as_rows);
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
    using namespace tabulome::run;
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
        if (options.list_layouts) {
            std::fputs(tabulome::table_layout_listing().c_str(), stdout);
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
