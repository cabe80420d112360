#pragma once
// The matrix as an Excel 97-2003 workbook (.xls): BIFF8 records in the
// "Workbook" stream of a compound file, one worksheet. Numbers go into NUMBER
// records, texts into the shared string table (UTF-16 where a text has a
// character beyond Latin-1, one byte a character otherwise). The cells stand
// in row blocks of 32 rows, each with its ROW and DBCELL records and found
// through the sheet's INDEX record, and the settings records every worksheet
// carries are there at their defaults, as Excel itself writes a sheet.

#include <string>
#include <string_view>

#include "core/output_matrix.h"
#include "output/atomic_file.h"
#include "output/row_progress.h"
#include "output/workbook_cells.h"

namespace tabulome {

// The sheet is the matrix as it is, or turned (SheetRows). Throws FileError
// before anything is written when the sheet has more than 65,536 rows or 256 columns, a text cell more than 32,767
// characters, or the sheet name is not one a spreadsheet takes; and when the file cannot be written, leaving the old
// file as it was.
void write_xls_workbook(SheetRows sheet, std::string_view sheet_name, const std::string& path,
                        std::string_view decimal_separator, const RowProgress& progress = {});
// The same into `file`, which the caller commits (with other outputs,
// perhaps); FileError names file.target().
void write_xls_workbook(SheetRows sheet, std::string_view sheet_name, AtomicFile& file,
                        std::string_view decimal_separator, const RowProgress& progress = {});

}  // namespace tabulome
