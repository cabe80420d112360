#include "output/export_formats.h"

#include <array>
#include <string>

#include "core/file_error.h"

#include "output/csv_export.h"
#include "output/excel_export.h"

namespace tabulome {

namespace {

std::string count_text(std::size_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

// Hands `write` the matrix's rows as the options ask for them: as they are
// (a format that keeps its first columns: those only, through a view, so the
// matrix is neither cut nor copied), or turned, once the turned matrix is
// known to fit the format (0: no limit).
template <class Write>
void write_as_asked(const OutputMatrix& matrix, AtomicFile& file, const ExportOptions& options, std::size_t max_columns,
                    std::size_t max_rows, bool keeps_first_columns, std::string_view format_name,
                    std::string_view instead, Write&& write) {
    if (!options.identifiers_as_rows) return write(SheetRows(matrix, false, keeps_first_columns ? max_columns : 0));
    const std::size_t samples = matrix.row_count() - 1;
    const std::size_t identifiers = matrix.column_count() - kFirstIdentifierColumn;
    if ((max_columns > 0 && samples + 1 > max_columns) || (max_rows > 0 && identifiers + 2 > max_rows))
        throw FileError(file.target(), "with identifiers as rows " + std::string(format_name) + " holds at most " +
                                           count_text(max_columns - 1) + " samples and " + count_text(max_rows - 2) +
                                           " identifiers; the matrix has " + count_text(samples) + " samples and " +
                                           count_text(identifiers) + " identifiers" + std::string(instead));
    write(SheetRows(matrix, true));
}

// CSV has no limits, and turns the matrix as it writes it.
void write_csv_file(const OutputMatrix& matrix, AtomicFile& file, const ExportOptions& options,
                    const RowProgress& progress) {
    write_csv(matrix, options.delimiter, file.writer(), progress, options.identifiers_as_rows);
}

template <ExcelVariant variant>
void write_workbook(const OutputMatrix& matrix, AtomicFile& file, const ExportOptions& options,
                    const RowProgress& progress) {
    constexpr bool old_format = variant == ExcelVariant::Excel97;
    // The older format keeps the first columns of a wider matrix (its entry
    // warns of it); the newer one refuses a matrix beyond its limits.
    write_as_asked(matrix, file, options, old_format ? kExcel97MaxColumns : kExcel2007MaxColumns,
                   old_format ? kExcel97MaxRows : kExcel2007MaxRows, old_format,
                   old_format ? "an Excel 97-2003 worksheet" : "an Excel worksheet",
                   old_format ? " (save as .xlsx instead)" : "", [&](SheetRows sheet) {
                       save_matrix_to_excel(sheet, kExcelSheetName, file, variant, options.decimal_separator, progress);
                   });
}

// CSV first: it is what a name without a known ending gets.
const std::array kFormats = {
    ExportFormat{.ending = "csv",
                 .control_name = "save_as_csv",
                 .caption = "CSV",
                 .button_width = 50,
                 .dialog_title = "Save as CSV-file",
                 .dialog_suffix = "csv",
                 .saving_status = "saving to csv-file...",
                 .write = write_csv_file},
    ExportFormat{.ending = "xls",
                 .control_name = "save_as_excel",
                 .caption = "Excel",
                 .button_width = 125,
                 .window_default = true,
                 .dialog_title = "Save as Excel Worksheet",
                 .dialog_suffix = "xls",
                 .saving_status = "saving to Excel file...",
                 .workbook = true,
                 .max_columns = kExcel97MaxColumns,
                 .max_rows = kExcel97MaxRows,
                 .column_cut_warning = excel97_column_warning,
                 .column_cut_by = "Excel 97-2003",
                 .write = write_workbook<ExcelVariant::Excel97>},
    ExportFormat{.ending = "xlsx",
                 .control_name = "save_as_excel2007",
                 .caption = "Excel (2007 or higher)",
                 .button_width = 128,
                 .dialog_title = "Save as Excel Worksheet",
                 .dialog_suffix = "xlsx",
                 .saving_status = "saving to Excel file...",
                 .workbook = true,
                 .max_columns = kExcel2007MaxColumns,
                 .max_rows = kExcel2007MaxRows,
                 .write = write_workbook<ExcelVariant::Excel2007>},
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

std::span<const ExportFormat> export_formats() { return kFormats; }

const ExportFormat& export_format_for_file_name(std::string_view path) {
    // The ending of the name itself, not of a folder on its way.
    const auto dot = path.find_last_of("./");
    if (dot != std::string_view::npos && path[dot] == '.')
        for (const ExportFormat& format : kFormats)
            if (equal_ignoring_case(path.substr(dot + 1), format.ending)) return format;
    return kFormats.front();
}

const ExportFormat* export_format_for_control(std::string_view control_name) {
    for (const ExportFormat& format : kFormats)
        if (format.control_name == control_name) return &format;
    return nullptr;
}

std::string column_cut_warning(const ExportFormat& format, std::size_t column_count, bool identifiers_as_rows) {
    if (identifiers_as_rows || !format.column_cut_warning || column_count <= format.max_columns) return {};
    return format.column_cut_warning(column_count);
}

}  // namespace tabulome
