#pragma once
// The matrix as an Office Open XML workbook (.xlsx), written by libxlsxwriter
// in its constant-memory mode: each row goes to disk once the next begins,
// so a large matrix costs no second copy in memory.

#include <string>
#include <string_view>

#include "core/output_matrix.h"

namespace tabulome {

// Throws FileError before anything is written when the matrix has more than
// 1,048,576 rows or 16,384 columns, a text cell more than 32,767 characters,
// or the sheet name is not one a spreadsheet takes; and when the file cannot
// be written, leaving the old file as it was.
void write_xlsx_workbook(const OutputMatrix& matrix, std::string_view sheet_name, const std::string& path,
                         std::string_view decimal_separator);

}  // namespace tabulome
