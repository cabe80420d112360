#include "filters/replicate_threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/cell_number.h"

namespace tabulome {

long double members_needed(long double percentage, std::size_t size) {
    return round_half_away_from_zero(percentage * static_cast<long double>(size) / 100.0L);
}

std::vector<std::size_t> group_sizes(const std::vector<Replicate>& replicates, std::int32_t groups) {
    std::vector<std::size_t> sizes(static_cast<std::size_t>(std::max(groups, 0)) + 1, 0);
    for (std::size_t i = 1; i < replicates.size(); ++i) {
        const std::int32_t g = replicates[i].group_index;
        if (g >= 1 && g <= groups) ++sizes[static_cast<std::size_t>(g)];
    }
    return sizes;
}

std::string group_sizes_text(const std::vector<std::size_t>& sizes) {
    std::string text;
    for (std::size_t g = 1; g < sizes.size(); ++g) text += std::to_string(g) + " " + std::to_string(sizes[g]) + "\r";
    return text;
}

void build_replicate_marks(const OutputMatrix& matrix, const std::vector<Replicate>& replicates,
                           const ReplicateRequirement& requirement, std::string_view decimal_separator,
                           std::vector<char>& marks, ProgressObserver& observer) {
    const std::size_t columns = matrix.column_count();
    marks.assign(columns, 1);
    marks[0] = 0;
    if (columns > 1) marks[1] = 0;

    const std::size_t rows = std::min(replicates.size(), matrix.row_count());
    std::int32_t highest = 1;
    for (std::size_t i = 1; i < rows; ++i) highest = std::max(highest, replicates[i].group_index);
    const auto groups = static_cast<std::size_t>(highest);
    const std::vector<std::size_t> sizes = group_sizes(replicates, highest);
    std::vector<long double> needed(groups + 1);
    bool some_group_needs_nothing = false;
    for (std::size_t g = 1; g <= groups; ++g) {
        needed[g] = requirement.absolute ? requirement.count : members_needed(requirement.percentage, sizes[g]);
        // A requirement of 0 or less is met before any cell is read.
        some_group_needs_nothing |= needed[g] <= 0;
    }
    if (some_group_needs_nothing || columns <= 2) {
        std::fill(marks.begin() + std::min<std::size_t>(2, columns), marks.end(), 0);
        return;
    }

    std::vector<std::size_t> member_rows;
    for (std::size_t i = 1; i < rows; ++i)
        if (replicates[i].group_index >= 1) member_rows.push_back(i);

    // A column is kept when some group reaches its requirement or a member's
    // cell is not a number: the order in which groups are examined cannot
    // change that, so the cells are read row by row over a block of columns,
    // with one count per group and column, and a column stops being read once
    // it is kept. The block width bounds the counts' memory.
    const std::size_t block = std::clamp<std::size_t>((std::size_t{4} << 20) / (groups + 1), 16, 4096);
    std::vector<std::int32_t> counts;
    std::vector<char> kept;
    observer.progress(0, columns - 1);
    for (std::size_t first = 2; first < columns; first += block) {
        const std::size_t last = std::min(columns, first + block);
        const std::size_t width = last - first;
        counts.assign((groups + 1) * width, 0);
        kept.assign(width, 0);
        std::size_t open = width;
        for (std::size_t row : member_rows) {
            if (open == 0) break;
            const auto g = static_cast<std::size_t>(replicates[row].group_index);
            std::int32_t* group_counts = counts.data() + g * width;
            std::size_t k = 0;
            matrix.for_each_cell_in_row(row, first, last, [&](std::string_view cell) {
                if (!kept[k]) {
                    const auto value = read_cell_number(cell, decimal_separator);
                    if (!value || (*value > requirement.threshold && ++group_counts[k] >= needed[g])) {
                        kept[k] = 1;
                        --open;
                    }
                }
                ++k;
            });
        }
        for (std::size_t k = 0; k < width; ++k) marks[first + k] = !kept[k];
        observer.progress(last - 1, columns - 1);
    }
    observer.progress(0, columns - 1);
}

std::string replicate_trace(const std::vector<char>& marks) {
    std::string trace;
    for (std::size_t c = 0; c < marks.size(); ++c) {
        trace += std::to_string(c);
        trace += marks[c] ? " -1\n" : " 0\n";
    }
    return trace;
}

std::string percentage_hint_table(std::string_view field_text, std::optional<long double> percentage) {
    std::string table = "# of techn.    ";
    table += field_text;
    table += "%\r replicates    \r";
    for (int k = 1; k <= 10; ++k) {
        table += "     ";
        table += k < 10 ? "  " + std::to_string(k) : std::string("10");
        table += "           l      ";
        if (percentage) {
            const long double needed = members_needed(*percentage, static_cast<std::size_t>(k));
            char digits[64];
            std::snprintf(digits, sizeof digits, "%.0Lf", needed + 0.0L);  // no "-0"
            table += digits;
        }
        table += "  \r";
    }
    return table;
}

}  // namespace tabulome
