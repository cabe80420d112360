#pragma once
// The absolute threshold filter: a column survives when at most the allowed
// number of its samples hold a value below x, or when one of its cells does
// not read as a number before that count is passed.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/column_digest.h"

namespace tabulome {

// The allowed count A: (1 - y/100) × samples at double precision, rounded
// half away from zero. Nothing when it does not fit 32 bits.
std::optional<std::int32_t> allowed_below_count(long double percentage, std::size_t samples);

// What the user is told when there is no allowed count, the percentage
// written as the user wrote it.
std::string percentage_out_of_range_message(std::string_view percentage);

// The count of a column that survives whatever the allowed number: its
// first sample cell is not a number.
inline constexpr std::int32_t kSurvivesAnyCount = std::numeric_limits<std::int32_t>::min();

// Per column, the samples that count against the allowed number at x: the
// values below x in the rows above the column's first non-number. A column
// fails at an allowed count A when its count exceeds A. One entry per column
// both the matrix and the digest hold; entries 0 and 1 are kSurvivesAnyCount.
// Cells are read with the given decimal separator, as in the digest.
std::vector<std::int32_t> threshold_counts(const OutputMatrix& matrix, const ColumnDigest& digest,
                                           long double threshold, std::string_view decimal_separator);

// Rewrites every entry of `marks` (set: the column fails); entries 0 and 1
// are cleared. Cells are read with the given decimal separator; `digest`
// holds the matrix's cells read with the same separator.
void build_threshold_list(const OutputMatrix& matrix, const ColumnDigest& digest, long double threshold,
                          std::int32_t allowed, std::string_view decimal_separator, std::vector<char>& marks,
                          ProgressObserver& observer);

}  // namespace tabulome
