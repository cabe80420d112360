#include "output/workbook_cells.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/cell_number.h"
#include "core/file_error.h"
#include "core/text/text_decoding.h"

namespace tabulome {

std::string a1_cell_name(std::size_t row, std::size_t column) {
    if (row == 0 || column == 0) throw std::out_of_range("A1 cell names count rows and columns from 1");
    std::string letters;
    for (std::size_t c = column; c > 0; c = (c - 1) / 26) letters.push_back(static_cast<char>('A' + (c - 1) % 26));
    std::reverse(letters.begin(), letters.end());
    return letters + std::to_string(row);
}

std::optional<double> excel_cell_number(std::string_view text, std::string_view decimal_separator) {
    const auto value = read_cell_number(text, decimal_separator);
    if (!value) return std::nullopt;
    const double number = static_cast<double>(*value);
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::size_t excel_text_length(std::string_view utf8) { return utf16_length(utf8); }

void check_excel_sheet_name(std::string_view sheet_name, const std::string& path) {
    const std::string quoted = "the sheet name \"" + std::string(sheet_name) + "\"";
    const std::size_t length = excel_text_length(sheet_name);
    if (length == 0) throw FileError(path, "the sheet name is empty");
    if (length > 31) throw FileError(path, quoted + " is longer than 31 characters");
    if (sheet_name.find_first_of(":\\/?*[]") != std::string_view::npos)
        throw FileError(path, quoted + " holds one of the characters : \\ / ? * [ ]");
    if (sheet_name.front() == '\'' || sheet_name.back() == '\'')
        throw FileError(path, quoted + " begins or ends with an apostrophe");
}

void check_excel_text_length(std::string_view text, std::size_t row, std::size_t column, const std::string& path) {
    // Most texts are far below the limit in bytes already; only long ones are counted.
    if (text.size() <= kExcelMaxCellCharacters) return;
    const std::size_t length = excel_text_length(text);
    if (length <= kExcelMaxCellCharacters) return;
    throw FileError(path, "cell " + a1_cell_name(row + 1, column + 1) + " holds " + std::to_string(length) +
                              " characters; a spreadsheet cell holds at most " +
                              std::to_string(kExcelMaxCellCharacters));
}

}  // namespace tabulome
