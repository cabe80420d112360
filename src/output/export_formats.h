#pragma once
// The formats the matrix is exported in, one entry each: its name, file
// ending, limits and writer. The batch tool picks the entry by the output's
// ending, the window by the entry's radio button, which it builds from the
// entry as it does the save dialog and the messages; neither knows a format
// by name, so a new format is an entry here and its writer.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/output_matrix.h"
#include "output/atomic_file.h"
#include "output/row_progress.h"

namespace tabulome {

// What the writers take beside the matrix; each format reads what it needs.
struct ExportOptions {
    std::string_view delimiter{};          // between cells of a text format
    std::string_view decimal_separator{};  // which cells a workbook holds as numbers
    // The matrix turned, in every format: row 1 "Sample" and the sample
    // names, row 2 "ID" and the running numbers, then a row per identifier.
    // The format's limits then bound the samples and identifiers, and a
    // matrix beyond them is refused, never cut.
    bool identifiers_as_rows = false;
};

struct ExportFormat {
    std::string_view ending{};        // without the dot, lower case: "xlsx"
    std::string_view control_name{};  // the window's radio button
    std::string_view caption{};       // its text
    // Its width in the window's "as" box; the CSV one leaves room for the
    // delimiter field beside it.
    int button_width = 0;
    bool window_default = false;       // checked when the window opens
    std::string_view dialog_title{};   // the save dialog's title
    std::string_view dialog_suffix{};  // what the save dialog appends to a name without ending
    std::string_view saving_status{};  // the window's status line while writing
    // A workbook: the save dialog proposes a name made of the applied filters,
    // the window is greyed while it is written and says "File saved!" after.
    bool workbook = false;
    // The matrix the format takes at most; 0: no limit. A larger one is
    // refused by the writer, unless the format keeps its first columns.
    std::size_t max_columns = 0;
    std::size_t max_rows = 0;
    // For a format that keeps its first max_columns columns of a wider matrix
    // (the file holds only those, the matrix itself stays whole; the caller
    // shows this warning first); null for the others.
    std::string (*column_cut_warning)(std::size_t column_count) = nullptr;
    std::string_view column_cut_by{};  // who keeps only the first columns, for the report
    // Writes the matrix into `file`, which the caller commits: all of it, or
    // the first columns where the format keeps those, read in place (no
    // copy). Throws FileError (a matrix beyond the limits: before writing
    // anything).
    void (*write)(const OutputMatrix& matrix, AtomicFile& file, const ExportOptions& options,
                  const RowProgress& progress) = nullptr;
};

// Every format, in the order the window lists them.
std::span<const ExportFormat> export_formats();

// The format a file name asks for by its ending (any case), or CSV for any
// other name: the batch tool writes CSV unless told otherwise.
const ExportFormat& export_format_for_file_name(std::string_view path);

// The window's format for its radio button's object name, or null.
const ExportFormat* export_format_for_control(std::string_view control_name);

// The warning shown before a matrix of `column_count` columns is written as
// a file of only the format's first columns; empty when the file holds every
// column (a matrix written turned always does, or is refused).
std::string column_cut_warning(const ExportFormat& format, std::size_t column_count, bool identifiers_as_rows = false);

}  // namespace tabulome
