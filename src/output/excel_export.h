#pragma once
// The matrix as an Excel workbook: one worksheet, the matrix from cell A1,
// every cell that reads as a number (cell_number.h) written as a number, every
// other non-empty cell as text, the header row and sample names included.
//
// Two variants: "Excel" writes the 97-2003 format (.xls, at most 256 columns
// and 65,536 rows; the export first cuts the matrix to its first 256 columns),
// "Excel (2007 or higher)" writes Office Open XML (.xlsx).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_error.h"
#include "core/output_matrix.h"
#include "output/atomic_file.h"
#include "output/row_progress.h"

namespace tabulome {

enum class ExcelVariant {
    Excel97,    // .xls
    Excel2007,  // .xlsx
};

inline constexpr std::string_view kExcelSheetName = "Data";
inline constexpr std::string_view kFileSavedMessage = "File saved!";

inline constexpr std::size_t kExcel97MaxColumns = 256;
inline constexpr std::size_t kExcel97MaxRows = 65536;
inline constexpr std::size_t kExcel2007MaxColumns = 16384;
inline constexpr std::size_t kExcel2007MaxRows = 1048576;
// Characters (UTF-16 code units) in one cell, in both formats.
inline constexpr std::size_t kExcelMaxCellCharacters = 32767;

// The A1 name of a cell, both numbers counted from 1: column letters in
// bijective base 26 (1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA), then the row.
std::string a1_cell_name(std::size_t row, std::size_t column);

// The file name the save dialog proposes: the three filter parameter texts
// joined by "___" (six underscores when no filter was applied).
std::string proposed_excel_file_name(std::string_view threshold_text, std::string_view replicate_text,
                                     std::string_view merge_text);

// The message the "Excel" variant shows before cutting a matrix of
// `column_count` columns; empty when it fits into 256 columns.
std::string excel97_column_warning(std::size_t column_count);

// Keeps the first 256 columns and drops the others for good (the preview
// shows the cut matrix afterwards); nothing happens to a matrix that fits.
void cut_to_excel97_columns(OutputMatrix& matrix);

// The variant that a file name asks for by its extension (.xls or .xlsx, any
// case), or nothing.
std::optional<ExcelVariant> excel_variant_for_file_name(std::string_view path);

// How a cell goes into the workbook: its value when it reads as a number with
// the decimal separator given, nothing when it is written as text. A number
// beyond the range of a double (which no spreadsheet cell holds) stays text,
// so that nothing of it is lost.
std::optional<double> excel_cell_number(std::string_view text, std::string_view decimal_separator);

// Characters of a UTF-8 text as a spreadsheet counts them (UTF-16 code
// units). Bytes that are not UTF-8 count as one replacement character each.
std::size_t excel_text_length(std::string_view utf8);

// Throws FileError naming `path` when a spreadsheet would refuse the sheet
// name (empty, longer than 31 characters, one of : \ / ? * [ ], or a leading
// or trailing apostrophe).
void check_excel_sheet_name(std::string_view sheet_name, const std::string& path);

// Throws FileError naming `path` and the cell when a text cell holds more
// characters than a spreadsheet cell takes. Checked before anything is
// written: cutting the text would lose data without a word.
void check_excel_text_length(std::string_view text, std::size_t row, std::size_t column, const std::string& path);

// Writes the workbook with one worksheet named `sheet_name`, replacing the
// file at `path` only once it is completely written. Throws FileError naming
// the file and the reason (a matrix beyond the format's limits, a folder that
// cannot be written, a full disk); the old file then stays as it was.
void save_matrix_to_excel(const OutputMatrix& matrix, std::string_view sheet_name, const std::string& path,
                          ExcelVariant variant, std::string_view decimal_separator, const RowProgress& progress = {});
// The same into `file`, which the caller commits, alone or with other
// outputs of one run.
void save_matrix_to_excel(const OutputMatrix& matrix, std::string_view sheet_name, AtomicFile& file,
                          ExcelVariant variant, std::string_view decimal_separator, const RowProgress& progress = {});

}  // namespace tabulome
