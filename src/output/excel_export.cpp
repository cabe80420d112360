#include "output/excel_export.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/cell_number.h"
#include "core/memory_limit.h"
#include "core/text_decoding.h"
#include "output/xls_writer.h"
#include "output/xlsx_writer.h"

namespace tabulome {

std::string a1_cell_name(std::size_t row, std::size_t column) {
    if (row == 0 || column == 0) throw std::out_of_range("A1 cell names count rows and columns from 1");
    std::string letters;
    for (std::size_t c = column; c > 0; c = (c - 1) / 26) letters.push_back(static_cast<char>('A' + (c - 1) % 26));
    std::reverse(letters.begin(), letters.end());
    return letters + std::to_string(row);
}

std::string proposed_excel_file_name(std::string_view threshold_text, std::string_view replicate_text,
                                     std::string_view merge_text) {
    std::string name(threshold_text);
    name += "___";
    name += replicate_text;
    name += "___";
    name += merge_text;
    return name;
}

std::string excel97_column_warning(std::size_t column_count) {
    if (column_count <= kExcel97MaxColumns) return {};
    return "Warning: Excel versions lower than 2007 can only save " + std::to_string(kExcel97MaxColumns) +
           " Columns. The program will not save the last " + std::to_string(column_count - kExcel97MaxColumns) +
           " columns.";
}

void cut_to_excel97_columns(OutputMatrix& matrix) {
    if (matrix.column_count() > kExcel97MaxColumns) matrix.set_column_count(kExcel97MaxColumns);
}

std::optional<ExcelVariant> excel_variant_for_file_name(std::string_view path) {
    const auto dot = path.find_last_of("./");
    if (dot == std::string_view::npos || path[dot] != '.') return std::nullopt;
    std::string extension(path.substr(dot + 1));
    for (char& ch : extension)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (extension == "xls") return ExcelVariant::Excel97;
    if (extension == "xlsx") return ExcelVariant::Excel2007;
    return std::nullopt;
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

void save_matrix_to_excel(const OutputMatrix& matrix, std::string_view sheet_name, const std::string& path,
                          ExcelVariant variant, std::string_view decimal_separator, const RowProgress& progress) {
    check_excel_sheet_name(sheet_name, path);
    AtomicFile file(path);
    save_matrix_to_excel(matrix, sheet_name, file, variant, decimal_separator, progress);
    file.commit();
}

void save_matrix_to_excel(const OutputMatrix& matrix, std::string_view sheet_name, AtomicFile& file,
                          ExcelVariant variant, std::string_view decimal_separator, const RowProgress& progress) {
    const bool excel97 = variant == ExcelVariant::Excel97;
    naming_memory_step(std::string("writing the ") + (excel97 ? ".xls" : ".xlsx") + " workbook " + file.target() +
                           " of " + matrix_size_text(matrix),
                       [&] {
                           if (excel97) write_xls_workbook(matrix, sheet_name, file, decimal_separator, progress);
                           else write_xlsx_workbook(matrix, sheet_name, file, decimal_separator, progress);
                       });
}

}  // namespace tabulome
