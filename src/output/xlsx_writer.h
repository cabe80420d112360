#pragma once
// The matrix as an Office Open XML workbook (.xlsx): the package parts written
// by us into a zip archive (zip_writer.h), the sheet streamed row by row, so
// that a large matrix costs no second copy in memory and every byte goes
// through checked writes.

#include <string>
#include <string_view>

#include "core/output_matrix.h"
#include "output/atomic_file.h"
#include "output/row_progress.h"
#include "output/workbook_cells.h"

namespace tabulome {

// The sheet is the matrix as it is, or turned (SheetRows). Throws FileError
// before anything is written when the sheet has more than 1,048,576 rows or 16,384 columns, a text cell more than
// 32,767 characters, or the sheet name is not one a spreadsheet takes; and when the file cannot be written, leaving the
// old file as it was.
void write_xlsx_workbook(SheetRows sheet, std::string_view sheet_name, const std::string& path,
                         std::string_view decimal_separator, const RowProgress& progress = {});
// The same into `file`, which the caller commits (with other outputs,
// perhaps); FileError names file.target().
void write_xlsx_workbook(SheetRows sheet, std::string_view sheet_name, AtomicFile& file,
                         std::string_view decimal_separator, const RowProgress& progress = {});

// A cell that reads as a number (the cells excel_cell_number takes) as a
// sheet's <v> element holds it: the cell's own decimal with all its digits,
// in the form every reader takes (xsd:double): no blanks, no '+', '.' as the
// decimal separator with a digit before it, no leading zeros, the exponent
// kept without them. A zero loses its exponent; a value too small for a
// double (below 1e-324) is the zero every reader makes of it. Appends to `out`
// and returns true, or returns false for a text cell and leaves `out` alone.
bool append_xlsx_number(std::string& out, std::string_view cell, std::string_view decimal_separator);

// A text as a cell's <t> element holds it: XML's five specials escaped,
// characters XML cannot hold (controls but tab and line feed, carriage
// return, U+FFFE, U+FFFF) as the spreadsheet escape _xHHHH_, an underscore
// that would begin such an escape by chance as _x005F_, and bytes that are
// not UTF-8 as U+FFFD. Appends to `out`.
void append_xlsx_text(std::string& out, std::string_view text);

}  // namespace tabulome
