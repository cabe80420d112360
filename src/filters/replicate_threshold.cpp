#include "filters/replicate_threshold.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/both_cores.h"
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

ReplicateMembers replicate_members(const std::vector<Replicate>& replicates, std::size_t samples) {
    const std::size_t rows = std::min(replicates.size(), samples + 1);
    std::int32_t highest = 1;
    for (std::size_t i = 1; i < rows; ++i) highest = std::max(highest, replicates[i].group_index);
    ReplicateMembers members;
    members.sizes = group_sizes(replicates, highest);
    members.rows.resize(members.sizes.size());
    for (std::size_t i = 1; i < rows; ++i)
        if (replicates[i].group_index >= 1)
            members.rows[static_cast<std::size_t>(replicates[i].group_index)].push_back(i);
    return members;
}

void count_members_above(const OutputMatrix& matrix, const ColumnDigest& digest, const ReplicateMembers& members,
                         long double threshold, std::string_view decimal_separator, const MemberCounts& take) {
    const std::size_t columns = std::min(matrix.column_count(), digest.column_count());
    if (columns <= 2) return;
    const std::size_t groups = members.groups();
    const float low = ColumnDigest::lower_edge(threshold);
    const float high = ColumnDigest::upper_edge(threshold);
    std::size_t member_cells = 0;
    for (std::size_t g = 1; g <= groups; ++g) member_cells += members.rows[g].size() * columns;
    // Each half of the columns on its own core, with its own counts; each
    // group's members are counted for all its columns at once, row by row
    // over the floats.
    split_over_cores(2, columns, member_cells, [&](std::size_t begin, std::size_t end) {
        const std::size_t width = end - begin;
        std::vector<std::int32_t> above(width), at_least_low(width);
        // Plain pointers that alias nothing, so that the loop runs in vector
        // registers.
        std::int32_t* __restrict counts = above.data();
        std::int32_t* __restrict reaching = at_least_low.data();
        for (std::size_t g = 1; g <= groups; ++g) {
            const std::vector<std::size_t>& rows = members.rows[g];
            if (rows.empty()) continue;
            std::fill(above.begin(), above.end(), 0);
            std::fill(at_least_low.begin(), at_least_low.end(), 0);
            for (std::size_t row : rows) {
                const float* __restrict value = digest.row(row) + begin;
                for (std::size_t k = 0; k < width; ++k) {
                    counts[k] += value[k] > high;
                    reaching[k] += value[k] >= low;
                }
            }
            for (std::size_t k = 0; k < width; ++k) {
                const std::size_t c = begin + k;
                if (reaching[k] != counts[k]) {
                    // Floats next to the threshold's: the exact values decide.
                    for (std::size_t row : rows)
                        if (const float value = digest.row(row)[c]; value >= low && value <= high)
                            counts[k] += *read_cell_number(matrix.cell(c, row), decimal_separator) > threshold;
                }
                // Only columns holding a non-number are looked through for one.
                if (digest.first_non_number(c) <= digest.sample_count())
                    for (std::size_t row : rows)
                        if (ColumnDigest::is_non_number(digest.row(row)[c])) counts[k] = kMeetsAnyRequirement;
            }
            take(g, begin, end, counts);
        }
    });
}

void build_replicate_marks(const OutputMatrix& matrix, const ColumnDigest& digest,
                           const std::vector<Replicate>& replicates, const ReplicateRequirement& requirement,
                           std::string_view decimal_separator, std::vector<char>& marks, ProgressObserver& observer) {
    const std::size_t columns = std::min(matrix.column_count(), digest.column_count());
    marks.assign(matrix.column_count(), 1);
    marks[0] = 0;
    if (marks.size() > 1) marks[1] = 0;

    const ReplicateMembers members = replicate_members(replicates, digest.sample_count());
    const std::size_t groups = members.groups();
    std::vector<long double> needed(groups + 1);
    bool some_group_needs_nothing = false;
    for (std::size_t g = 1; g <= groups; ++g) {
        needed[g] = requirement.absolute ? requirement.count : members_needed(requirement.percentage, members.sizes[g]);
        // A requirement of 0 or less is met before any cell is read.
        some_group_needs_nothing |= needed[g] <= 0;
    }
    if (some_group_needs_nothing || columns <= 2) {
        std::fill(marks.begin() + std::min<std::size_t>(2, marks.size()), marks.end(), 0);
        return;
    }

    // A column is kept when some group reaches its requirement or a member's
    // cell is not a number; neither depends on the order the cells are read
    // in. Counts are whole numbers: reaching R (2.5, say) means reaching its
    // ceiling; no count of members reaches the largest int.
    std::vector<std::int32_t> needed_count(groups + 1);
    for (std::size_t g = 1; g <= groups; ++g)
        needed_count[g] = static_cast<std::int32_t>(std::min<long double>(std::ceil(needed[g]), kMeetsAnyRequirement));
    observer.progress(0, 1);
    std::vector<char> kept(columns, 0);
    count_members_above(matrix, digest, members, requirement.threshold, decimal_separator,
                        [&](std::size_t g, std::size_t begin, std::size_t end, const std::int32_t* counts) {
                            const std::int32_t need = needed_count[g];
                            char* __restrict keep = kept.data() + begin;
                            for (std::size_t k = 0; k < end - begin; ++k) keep[k] |= counts[k] >= need;
                        });
    for (std::size_t c = 2; c < columns; ++c) marks[c] = !kept[c];
    observer.progress(0, 1);
}

std::string replicate_trace(const std::vector<char>& marks) {
    // Written after every build: one allocation, numbers written in place.
    std::string trace(marks.size() * 24, '\0');
    char* out = trace.data();
    for (std::size_t c = 0; c < marks.size(); ++c) {
        out = std::to_chars(out, out + 20, c).ptr;
        const std::string_view mark = marks[c] ? " -1\n" : " 0\n";
        out = std::copy(mark.begin(), mark.end(), out);
    }
    trace.resize(static_cast<std::size_t>(out - trace.data()));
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
