#pragma once
// The matrix as an Excel workbook: one worksheet, the matrix from cell A1;
// the header row and the sample names (turned, the sample names' row and the
// identifiers' column) are text cells whatever they look like, the running
// numbers and the values that read as numbers are number cells, every other
// non-empty cell is text (workbook_cells.h).
//
// Two variants: "Excel" writes the 97-2003 format (.xls, at most 256 columns
// and 65,536 rows; the export writes a wider matrix's first 256 columns),
// "Excel (2007 or higher)" writes Office Open XML (.xlsx).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_error.h"
#include "core/output_matrix.h"
#include "output/atomic_file.h"
#include "output/row_progress.h"
#include "output/workbook_cells.h"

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

// The file name the save dialog proposes: the filters' parameter texts, one
// per filter that names itself there, joined by "___" (only the underscores
// when no filter was applied).
std::string proposed_excel_file_name(const std::vector<std::string>& parameter_texts);

// The message the "Excel" variant shows before it writes only the first 256
// of a matrix's `column_count` columns; empty when they all fit.
std::string excel97_column_warning(std::size_t column_count);

// Writes the workbook with one worksheet named `sheet_name`, replacing the
// file at `path` only once it is completely written. Throws FileError naming
// the file and the reason (a matrix beyond the format's limits, a folder that
// cannot be written, a full disk); the old file then stays as it was.
void save_matrix_to_excel(const OutputMatrix& matrix, std::string_view sheet_name, const std::string& path,
                          ExcelVariant variant, std::string_view decimal_separator, const RowProgress& progress = {});
// The same into `file`, which the caller commits, alone or with other
// outputs of one run; the sheet is the matrix as it is, or turned.
void save_matrix_to_excel(SheetRows sheet, std::string_view sheet_name, AtomicFile& file, ExcelVariant variant,
                          std::string_view decimal_separator, const RowProgress& progress = {});

}  // namespace tabulome
