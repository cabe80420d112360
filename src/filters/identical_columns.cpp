#include "filters/identical_columns.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/identifier_rule.h"
#include "core/utf8_characters.h"

namespace tabulome {

namespace {

bool same_columns(const OutputMatrix& matrix, std::size_t a, std::size_t b) {
    for (std::size_t r = 1; r < matrix.row_count(); ++r)
        if (!same_identifier(matrix.cell(a, r), matrix.cell(b, r))) return false;
    return true;
}

}  // namespace

void find_identical_columns(const OutputMatrix& matrix, const ColumnDigest& digest, std::vector<DuplicateLink>& links,
                            ProgressObserver& observer) {
    observer.status("finding homologous columns...");
    const std::size_t columns = std::min({links.size(), matrix.column_count(), digest.column_count()});
    observer.progress(0, links.size());
    std::fill(links.begin(), links.end(), DuplicateLink{false, -1});

    // Survivors by hash; only columns of equal hashes are compared cell by
    // cell, never all pairs. A column goes to the first survivor it equals,
    // so every member points to the lowest column of its group.
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> survivors;
    survivors.reserve(columns);
    for (std::size_t c = 2; c < columns; ++c) {
        auto& candidates = survivors[digest.hash(c)];
        bool duplicate = false;
        for (std::int32_t survivor : candidates) {
            if (same_columns(matrix, static_cast<std::size_t>(survivor), c)) {
                links[c] = DuplicateLink{true, survivor};
                duplicate = true;
                break;
            }
        }
        if (!duplicate) candidates.push_back(static_cast<std::int32_t>(c));
    }
    observer.progress(0, links.size());
    observer.status("status: idle");
}

std::string homolog_trace(const OutputMatrix& matrix, const std::vector<DuplicateLink>& links) {
    std::string trace;
    for (std::size_t k = 0; k < links.size(); ++k) {
        trace += '\n';
        trace += matrix.cell(k, kHeaderRow);
        trace += "«»";
        trace += std::to_string(links[k].duplicate_of);
        trace += links[k].is_duplicate ? " -1" : " 0";
    }
    return trace;
}

void join_duplicate_headers(OutputMatrix& matrix, const std::vector<DuplicateLink>& links, bool debug_mode,
                            ProgressObserver& observer, std::vector<std::string>* also_join) {
    observer.status("changing column headers...");
    const std::size_t columns = matrix.column_count();
    observer.progress(0, columns);
    // Joined headers are gathered first and written once: a group of a
    // thousand columns would otherwise rewrite an ever longer header a
    // thousand times.
    std::unordered_map<std::size_t, std::string> joined;
    std::unordered_map<std::size_t, std::size_t> joined_characters;
    for (std::size_t c = 2; c < columns && c < links.size(); ++c) {
        if (links[c].is_duplicate) {
            const auto t = static_cast<std::size_t>(links[c].duplicate_of);
            auto [entry, first] = joined.try_emplace(t);
            if (first) {
                entry->second = matrix.cell(t, kHeaderRow);
                joined_characters[t] = character_count(entry->second);
            }
            const std::string_view header = matrix.cell(c, kHeaderRow);
            const std::size_t own = character_count(header);
            std::size_t& length = joined_characters[t];
            if (debug_mode && length + own > 200)
                observer.information(std::string(kLongHeaderMessage) + std::to_string(length + own));
            entry->second += kJoinedHeaderSeparator;
            entry->second += header;
            length += 3 + own;
            if (also_join && c < also_join->size() && t < also_join->size()) {
                (*also_join)[t] += kJoinedHeaderSeparator;
                (*also_join)[t] += (*also_join)[c];
            }
        }
        if ((c + 1) % 10 == 0) observer.progress(c + 1, columns);
    }
    for (const auto& [column, header] : joined) matrix.set_cell(column, kHeaderRow, header);
    observer.progress(0, columns);
    observer.status("status: idle");
}

}  // namespace tabulome
