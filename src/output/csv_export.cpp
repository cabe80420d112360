#include "output/csv_export.h"

namespace tabulome {

namespace {

bool needs_quotes(std::string_view cell, std::string_view delimiter) {
    if (delimiter.size() == 1) {
        const char d = delimiter[0];
        for (char ch : cell)
            if (ch == d || ch == '"' || ch == '\r' || ch == '\n') return true;
        return false;
    }
    if (cell.find_first_of("\"\r\n") != std::string_view::npos) return true;
    return !delimiter.empty() && cell.find(delimiter) != std::string_view::npos;
}

void append_quoted(FdWriter& out, std::string_view cell) {
    out.append('"');
    for (char ch : cell) {
        if (ch == '"') out.append('"');
        out.append(ch);
    }
    out.append('"');
}

}  // namespace

void write_csv(const OutputMatrix& matrix, std::string_view delimiter, FdWriter& out, const RowProgress& progress) {
    const std::size_t rows = matrix.row_count();
    for (std::size_t r = 0; r < rows; ++r) {
        if (progress && r % 10 == 0) progress(r, rows);
        matrix.for_each_cell_in_row(r, [&](std::string_view cell) {
            if (needs_quotes(cell, delimiter)) append_quoted(out, cell);
            else out.append(cell);
            out.append(delimiter);
        });
        out.append("\r\n");
    }
    out.flush();
}

void export_csv(const OutputMatrix& matrix, const std::string& path, std::string_view delimiter,
                const RowProgress& progress) {
    AtomicFile file(path);
    write_csv(matrix, delimiter, file.writer(), progress);
    file.commit();
}

}  // namespace tabulome
