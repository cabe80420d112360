#include "filter_models.h"

#include <algorithm>

#include "core/cell_number.h"
#include "core/identifier_rule.h"

namespace tabulome::fuzz {

std::vector<char> model_threshold_marks(const OutputMatrix& m, long double x, std::int32_t allowed,
                                        std::string_view separator) {
    std::vector<char> marks(m.column_count(), 0);
    const std::size_t samples = m.row_count() - 1;
    for (std::size_t c = 2; c < m.column_count(); ++c) {
        std::int32_t below = 0;
        bool decided = false, fails = false;
        for (std::size_t r = 1; r <= samples && !decided; ++r) {
            const auto v = read_cell_number(m.cell(c, r), separator);
            if (!v) {
                decided = true;  // survives
            } else {
                if (*v < x) ++below;
                if (below > allowed) decided = fails = true;
            }
        }
        if (!decided && samples == 0) fails = 0 > allowed;
        marks[c] = fails;
    }
    return marks;
}

std::vector<char> model_replicate_marks(const OutputMatrix& m, const std::vector<Replicate>& replicates,
                                        const ReplicateRequirement& requirement, std::string_view separator) {
    std::vector<char> marks(m.column_count(), 1);
    marks[0] = 0;
    if (marks.size() > 1) marks[1] = 0;
    const std::size_t rows = std::min(replicates.size(), m.row_count());
    std::int32_t highest = 1;
    for (std::size_t i = 1; i < rows; ++i) highest = std::max(highest, replicates[i].group_index);
    const auto sizes = group_sizes(replicates, highest);
    std::vector<long double> needed(static_cast<std::size_t>(highest) + 1);
    for (std::int32_t g = 1; g <= highest; ++g) {
        needed[g] = requirement.absolute ? requirement.count : members_needed(requirement.percentage, sizes[g]);
        if (needed[g] <= 0) {
            std::fill(marks.begin() + std::min<std::size_t>(2, marks.size()), marks.end(), 0);
            return marks;
        }
    }
    for (std::size_t c = 2; c < m.column_count(); ++c) {
        bool kept = false;
        for (std::int32_t g = 1; g <= highest && !kept; ++g) {
            int count = 0;
            for (std::size_t r = 1; r < rows && !kept; ++r) {
                if (replicates[r].group_index != g) continue;
                const auto v = read_cell_number(m.cell(c, r), separator);
                if (!v || (*v > requirement.threshold && ++count >= needed[g])) kept = true;
            }
        }
        marks[c] = !kept;
    }
    return marks;
}

std::vector<std::int32_t> model_duplicate_links(const OutputMatrix& m) {
    std::vector<std::int32_t> links(m.column_count(), -1);
    std::vector<std::size_t> survivors;
    for (std::size_t c = 2; c < m.column_count(); ++c) {
        for (std::size_t s : survivors) {
            bool same = true;
            for (std::size_t r = 1; r < m.row_count() && same; ++r) same = same_identifier(m.cell(s, r), m.cell(c, r));
            if (same) {
                links[c] = static_cast<std::int32_t>(s);
                break;
            }
        }
        if (links[c] < 0) survivors.push_back(c);
    }
    return links;
}

}  // namespace tabulome::fuzz
