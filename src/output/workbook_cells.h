#pragma once
// How the matrix goes into a spreadsheet workbook, in both Excel formats: the
// rows a sheet is written from (as they are or turned, every column or the
// first ones), which cells hold names and which go in as numbers, how long a
// text may be, the cell's A1 name, and which sheet names a spreadsheet takes.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/string_grid.h"

namespace tabulome {

// The rows a worksheet is written from: the grid's rows, or turned
// (identifiers as rows) its columns, gathered a block at a time so that no
// turned copy of the grid is made. A writer reads the rows in order, and may
// go over them again from the top.
class SheetRows {
public:
    // Not explicit: a grid as it is is its rows. With max_columns (0: no
    // limit) the sheet is the first columns only, so that a format that keeps
    // the first columns of a wider matrix writes them with the grid left whole.
    SheetRows(const StringGrid& grid, bool turned = false, std::size_t max_columns = 0)
        : grid_(grid), turned_(turned), columns_(turned ? grid.row_count() : grid.column_count()) {
        if (max_columns > 0) columns_ = std::min(columns_, max_columns);
    }

    const StringGrid& grid() const { return grid_; }
    std::size_t row_count() const { return turned_ ? grid_.column_count() : grid_.row_count(); }
    std::size_t column_count() const { return columns_; }

    // Calls visit(std::string_view) for the cells of row r, in column order.
    template <class Visit>
    void for_each_cell_in_row(std::size_t r, Visit&& visit) {
        if (!turned_) return grid_.for_each_cell_in_row(r, 0, columns_, visit);
        if (r >= row_count()) return;
        if (r < first_ || r >= first_ + kTurnedRows || tile_.empty()) {
            first_ = r;
            grid_.columns_as_rows(first_, first_ + kTurnedRows, tile_);
        }
        const std::string_view* row = tile_.data() + (r - first_) * grid_.row_count();
        for (std::size_t c = 0; c < columns_; ++c) visit(row[c]);
    }

private:
    static constexpr std::size_t kTurnedRows = 64;
    const StringGrid& grid_;
    bool turned_;
    std::size_t columns_;
    std::size_t first_ = 0;
    std::vector<std::string_view> tile_;  // turned rows [first_, first_ + kTurnedRows)
};

// Whether the cell at (row, column) of a sheet, both counted from 0, holds a
// name: the first row (the header: "Sample", "ID" and the identifiers;
// turned, "Sample" and the sample names) and the first column (the sample
// names; turned, "Sample", "ID" and the identifiers). A name is always a text
// cell, whatever it looks like: a spreadsheet holding the identifier 007 as
// the number 7, or 1e3 as 1000, has lost it. The other cells (the running
// numbers and the values) go in as numbers where excel_cell_number reads one.
constexpr bool is_name_cell(std::size_t row, std::size_t column) { return row == 0 || column == 0; }

// Characters (UTF-16 code units) in one cell, in both formats.
inline constexpr std::size_t kExcelMaxCellCharacters = 32767;

// The A1 name of a cell, both numbers counted from 1: column letters in
// bijective base 26 (1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA), then the row.
std::string a1_cell_name(std::size_t row, std::size_t column);

// How a cell that holds no name (is_name_cell) goes into the workbook: its
// value when it reads as a number with the decimal separator given, nothing
// when it is written as text. A number beyond the range of a double (which no
// spreadsheet cell holds) stays text, so that nothing of it is lost.
std::optional<double> excel_cell_number(std::string_view text, std::string_view decimal_separator);

// Characters of a UTF-8 text as a spreadsheet counts them (UTF-16 code
// units). Bytes that are not UTF-8 count as one replacement character each.
std::size_t excel_text_length(std::string_view utf8);

// Throws FileError naming `path` when a spreadsheet would refuse the sheet
// name (empty, longer than 31 characters, one of : \ / ? * [ ], or a leading
// or trailing apostrophe).
void check_excel_sheet_name(std::string_view sheet_name, const std::string& path);

// Throws FileError naming `path` and the cell when a text cell (a name
// included, however many digits it has) holds more characters than a
// spreadsheet cell takes. Checked before anything is written: cutting the
// text would lose data without a word.
void check_excel_text_length(std::string_view text, std::size_t row, std::size_t column, const std::string& path);

}  // namespace tabulome
