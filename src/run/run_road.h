#pragma once
// The road from result tables to a written matrix, step by step, as both
// front ends walk it: the tables found, the columns chosen in the first
// header, the request and the conversion, the removal of failed
// quantifications, the filters and the trimming, the file written. The batch
// tool takes every step at once (run_tables); the window takes the first
// ones when Start is clicked, filters and trims on its model through the
// filter list, and writes through write_matrix. Its "Save report…" runs the
// whole road as the batch tool does.

#include <functional>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/output_matrix.h"
#include "core/progress.h"
#include "core/quantification_errors.h"
#include "core/string_grid.h"
#include "output/atomic_file.h"
#include "output/export_formats.h"
#include "run/run_report.h"
#include "run/run_settings.h"
#include "run/table_layouts.h"

namespace tabulome::run {

// What a front end hears of the road besides the observer's reports.
struct RunHooks {
    // A step begins; its name completes a message when memory runs out.
    std::function<void(const char* step)> step;
    // The conversion is done: what follows reports no progress of files.
    std::function<void()> converted;
    // The layout the columns came from, if any: a table lacking one of them
    // is told with the layout's name, as the user chose the program, not the column.
    const ProgramLayout* layout = nullptr;
};

// The tables the input names, in order, and for each the folder searched
// for it (empty for a file named directly): they name the samples.
struct RunTables {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// Each folder searched for the patterns (its warnings to the observer), each
// file as named. Throws FileError for a path that does not exist or is no
// regular file.
RunTables find_run_tables(const InputSettings& input, ProgressObserver& observer);

// "No files found." and what the folders searched hold instead, for
// tables that find_run_tables() found none of.
std::string no_tables_message(const InputSettings& input);

// The request that converts `tables` as `input` says, its columns chosen in
// `names`, the first header (that of `header_file`). Throws UsageError, naming
// the option, for a header of one column or a column choice that does not
// fit it; with the note of `layout` (may be null) when the column is one it
// chose. A front end sets what is its own after (hints, threads, limits).
ConversionRequest conversion_request(const InputSettings& input, const RunTables& tables,
                                     const std::vector<std::string>& names, const std::string& header_file,
                                     const ProgramLayout* layout);

// convert_files() on the request; a table lacking a column that `layout`
// chose and `input` still uses is told with the layout's name.
OutputMatrix convert_tables(const ConversionRequest& request, const InputSettings& input, const ProgramLayout* layout,
                            ProgressObserver& observer, StringGrid* read_buffer = nullptr);

// Empties and removes the samples whose quantification failed (see
// delete_quantification_errors), unless `input` keeps them; `tell`: each
// sample emptied is told. `removed`, when given, receives the removed rows.
// A matrix the memory cannot hold the step for throws MemoryLimitError.
void remove_failed_quantifications(OutputMatrix& matrix, const InputSettings& input, ProgressObserver& observer,
                                   bool tell = true, std::vector<RemovedSample>* removed = nullptr);

// Writes the matrix in `format` into `file`, as `settings` say (delimiter,
// turned); the caller commits the file, and has shown the format's
// column_cut_warning first where it has one.
void write_matrix(const OutputMatrix& matrix, const ExportFormat& format, const ExportSettings& settings,
                  AtomicFile& file, const RowProgress& progress = {});

// Runs the road on the tables (not none) and returns the final matrix; the
// report, when given, gathers its figures on the way and is prepared from
// the final matrix. Throws UsageError for a column choice that does not fit
// the first header, FilterError, FileError or std::runtime_error otherwise.
OutputMatrix run_tables(const RunSettings& settings, const RunTables& tables, ProgressObserver& observer,
                        RunReport* report, const RunHooks& hooks = {});

// Writes the report of `settings` to settings.output.report as
// `tabulome-cli ... --report` writes it, without writing the matrix; the
// road's warnings go into the page only. Throws as run_tables() does, when
// no table is found or the page would replace one, and FileError when it
// cannot be written (the old file then stays as it was).
// `progress`, when given, hears how many tables of how many are read.
void write_run_report(const RunSettings& settings,
                      const std::function<void(std::size_t position, std::size_t maximum)>& progress = {});

}  // namespace tabulome::run
