#include "filters/header_prefix_filter.h"

namespace tabulome {

void mark_header_prefix(const OutputMatrix& matrix, const std::vector<std::string>* headers, std::string_view prefix,
                        std::vector<char>& marks) {
    marks.assign(matrix.column_count(), 0);
    if (prefix.empty()) return;
    for (std::size_t c = kFirstIdentifierColumn; c < matrix.column_count(); ++c) {
        const std::string_view header =
            headers && c < headers->size() ? std::string_view((*headers)[c]) : matrix.cell(c, kHeaderRow);
        marks[c] = header.starts_with(prefix);
    }
}

}  // namespace tabulome
