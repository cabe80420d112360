#pragma once
// The output matrix: a row per sample, a column per identifier.
//
//   (0, 0) "Sample"   (1, 0) "ID"   (c, 0) the identifiers, c >= 2
//   (0, r) the sample names       (1, r) the running numbers
//   (c, r) the values as text, with a decimal comma; "0" where a sample has
//          no record for the identifier
//
// Every cell holds text; only the rules that need a number read one
// (cell_number.h).

#include <cstddef>
#include <string>
#include <string_view>

#include "core/string_grid.h"

namespace tabulome {

using OutputMatrix = StringGrid;

inline constexpr std::string_view kSampleHeader = "Sample";
inline constexpr std::string_view kIdHeader = "ID";
inline constexpr std::string_view kMissingValue = "0";
inline constexpr std::size_t kSampleColumn = 0;
inline constexpr std::size_t kRunningNumberColumn = 1;
inline constexpr std::size_t kFirstIdentifierColumn = 2;
inline constexpr std::size_t kHeaderRow = 0;

// "400 samples × 12000 columns", for messages about the matrix's size.
inline std::string matrix_size_text(const OutputMatrix& matrix) {
    const std::size_t samples = matrix.row_count() > 0 ? matrix.row_count() - 1 : 0;
    const std::size_t columns =
        matrix.column_count() > kFirstIdentifierColumn ? matrix.column_count() - kFirstIdentifierColumn : 0;
    return std::to_string(samples) + " samples × " + std::to_string(columns) + " columns";
}

}  // namespace tabulome
