/*
 * Names and saves Excel workbooks: the save dialog's proposed name built from filter texts, the
 * warning for a matrix wider than the 97-2003 format, and the save itself. The path overload
 * checks the sheet name, writes through an AtomicFile and commits only once the writer has
 * returned, so a throw leaves the old file alone. The AtomicFile overload picks the .xls or .xlsx
 * writer, so a caller can commit the file together with other outputs of one run.
 */
#include "output/excel_export.h"

#include "core/memory_limit.h"
#include "output/xls_writer.h"
#include "output/xlsx_writer.h"

namespace tabulome {

std::string proposed_excel_file_name(const std::vector<std::string>& parameter_texts) {
    std::string name;
    // The separator goes only between entries: {"a", "b"} gives "a___b", one entry gives itself,
    // and an empty list gives an empty name.
    for (std::size_t i = 0; i < parameter_texts.size(); ++i) name += (i == 0 ? "" : "___") + parameter_texts[i];
    return name;
}

std::string excel97_column_warning(std::size_t column_count) {
    // Up to 256 columns it returns nothing; 300 columns give "The last 44 of the 300 columns".
    if (column_count <= kExcel97MaxColumns) return {};
    return "The .xls file will hold only the first " + std::to_string(kExcel97MaxColumns) +
           " columns, \"Sample\" and \"ID\" included: Excel versions lower than 2007 take no more. The last " +
           std::to_string(column_count - kExcel97MaxColumns) + " of the " + std::to_string(column_count) +
           " columns are left out of it.";
}

void save_matrix_to_excel(const OutputMatrix& matrix, std::string_view sheet_name, const std::string& path,
                          ExcelVariant variant, std::string_view decimal_separator, const RowProgress& progress) {
    // The check runs before the AtomicFile is created, so a rejected name throws before any file
    // object exists.
    check_excel_sheet_name(sheet_name, path);
    AtomicFile file(path);
    save_matrix_to_excel(matrix, sheet_name, file, variant, decimal_separator, progress);
    // This is reached only when the write did not throw.
    file.commit();
}

void save_matrix_to_excel(SheetRows sheet, std::string_view sheet_name, AtomicFile& file, ExcelVariant variant,
                          std::string_view decimal_separator, const RowProgress& progress) {
    const bool excel97 = variant == ExcelVariant::Excel97;
    // The step's text names the format, the target file and the matrix size.
    naming_memory_step(std::string("writing the ") + (excel97 ? ".xls" : ".xlsx") + " workbook " + file.target() +
                           " of " + matrix_size_text(sheet.grid()),
                       [&] {
                           if (excel97) write_xls_workbook(sheet, sheet_name, file, decimal_separator, progress);
                           else write_xlsx_workbook(sheet, sheet_name, file, decimal_separator, progress);
                       });
}

}  // namespace tabulome
