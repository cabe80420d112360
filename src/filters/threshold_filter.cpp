#include "filters/threshold_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/both_cores.h"
#include "core/cell_number.h"

namespace tabulome {

std::optional<std::int32_t> allowed_below_count(long double percentage, std::size_t samples) {
    const double product = (1.0 - static_cast<double>(percentage) / 100.0) * static_cast<double>(samples);
    const double rounded = std::round(product);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::string percentage_out_of_range_message(std::string_view percentage) {
    return "The percentage " + std::string(percentage) + " is out of range for the threshold filter.";
}

std::vector<std::int32_t> threshold_counts(const OutputMatrix& matrix, const ColumnDigest& digest,
                                           long double threshold, std::string_view decimal_separator) {
    const std::size_t columns = std::min(matrix.column_count(), digest.column_count());
    const std::size_t samples = digest.sample_count();

    // Rows are read top down as the rule says, until each column's first
    // non-number, which decides for the column: it survives unless its count
    // was passed before. The count only grows, so counting every number above
    // that row and comparing once gives the same verdict. All columns are
    // counted at once, row by row over the floats.
    const float low = ColumnDigest::lower_edge(threshold);
    const float high = ColumnDigest::upper_edge(threshold);
    std::vector<std::int32_t> below(columns, 0);
    std::vector<std::int32_t> unsure(columns, 0);
    split_over_cores(2, columns, samples * columns, [&](std::size_t begin, std::size_t end) {
        // Plain pointers that alias nothing, so that the loop runs in vector
        // registers.
        std::int32_t* __restrict counts = below.data();
        std::int32_t* __restrict near = unsure.data();
        const std::uint32_t* __restrict first = digest.first_non_numbers();
        for (std::size_t r = 1; r <= samples; ++r) {
            const float* __restrict row = digest.row(r);
            const auto row_number = static_cast<std::uint32_t>(r);
            for (std::size_t c = begin; c < end; ++c) {
                const std::int32_t counted = row_number < first[c];
                counts[c] += counted & (row[c] < low);
                near[c] |= counted & (row[c] >= low) & (row[c] <= high);
            }
        }
    });
    // A float next to the threshold's may stand for a value on either side:
    // those cells are read again exactly.
    for (std::size_t c = 2; c < columns; ++c) {
        if (!unsure[c]) continue;
        for (std::size_t r = 1; r < digest.first_non_number(c); ++r) {
            const float value = digest.row(r)[c];
            if (value >= low && value <= high)
                below[c] += *read_cell_number(matrix.cell(c, r), decimal_separator) < threshold;
        }
    }
    // A column whose first sample cell is not a number survives whatever the
    // allowed number; with no sample rows, the empty count decides.
    for (std::size_t c = 0; c < columns; ++c)
        if (c < 2 || (digest.first_non_number(c) == 1 && samples > 0)) below[c] = kSurvivesAnyCount;
    return below;
}

void build_threshold_list(const OutputMatrix& matrix, const ColumnDigest& digest, long double threshold,
                          std::int32_t allowed, std::string_view decimal_separator, std::vector<char>& marks,
                          ProgressObserver& observer) {
    observer.status("building threshold list...");
    observer.progress(0, marks.size());
    const std::vector<std::int32_t> counts = threshold_counts(matrix, digest, threshold, decimal_separator);
    // Columns the matrix does not have (the array may be longer) read only
    // empty cells, which are not numbers: they survive.
    std::fill(marks.begin(), marks.end(), 0);
    const std::size_t columns = std::min(marks.size(), counts.size());
    for (std::size_t c = 2; c < columns; ++c) marks[c] = counts[c] > allowed ? 1 : 0;
    observer.progress(0, marks.size());
    observer.status("threshold list built.");
}

}  // namespace tabulome
