#include "filters/header_prefix_filter.h"

#include <algorithm>

namespace tabulome {

namespace {

bool is_blank(char c) { return c >= 1 && c <= 32; }

}  // namespace

void mark_header_prefix(const OutputMatrix& matrix, const std::vector<std::string>* headers,
                        const std::vector<std::string>& prefixes, std::vector<char>& marks) {
    marks.assign(matrix.column_count(), 0);
    if (prefixes.empty()) return;
    for (std::size_t c = kFirstIdentifierColumn; c < matrix.column_count(); ++c) {
        const std::string_view header =
            headers && c < headers->size() ? std::string_view((*headers)[c]) : matrix.cell(c, kHeaderRow);
        marks[c] = std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
            return !prefix.empty() && header.starts_with(prefix);
        });
    }
}

void add_dropped_prefix(std::vector<std::string>& prefixes, std::string_view prefix) {
    if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end()) prefixes.emplace_back(prefix);
}

std::vector<std::string> dropped_prefixes_in(std::string_view text) {
    std::vector<std::string> prefixes;
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_blank(text[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && !is_blank(text[at])) ++at;
        add_dropped_prefix(prefixes, text.substr(start, at - start));
    }
    return prefixes;
}

}  // namespace tabulome
