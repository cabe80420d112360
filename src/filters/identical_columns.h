#pragma once
// Merging identical columns: homologous proteins often carry the same values
// in every sample and would otherwise weigh more in a later analysis. Cells
// are equal when their texts are equal with the letters a to z folded; the
// headers in row 0 are not compared.

#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/progress.h"
#include "filters/column_digest.h"
#include "filters/column_marks.h"

namespace tabulome {

// Rewrites every link: a column identical to an earlier one points to the
// lowest-numbered column of its group, which is itself never a duplicate.
// Columns 0 and 1 never take part; the last column does.
// `digest` holds the matrix's column hashes.
void find_identical_columns(const OutputMatrix& matrix, const ColumnDigest& digest, std::vector<DuplicateLink>& links,
                            ProgressObserver& observer);

// The debug trace of a search: for every column a line break, then the
// header, "«»", duplicate_of, a blank and "-1" or "0".
std::string homolog_trace(const OutputMatrix& matrix, const std::vector<DuplicateLink>& links);

// The debug mode's message when a joined header grows beyond 200
// characters, followed by its length. The shown text is German ("length of
// the column header: ") and stays word for word.
inline constexpr std::string_view kLongHeaderMessage = "Länge Spaltenheader: ";
inline constexpr std::string_view kJoinedHeaderSeparator = "«!»";

// Appends the header of every duplicate, after "«!»", to the header of the
// column it duplicates, in column order. `also_join` (may be null), indexed
// like the columns, gets the same joining: the untrimmed headers of the
// current columns.
void join_duplicate_headers(OutputMatrix& matrix, const std::vector<DuplicateLink>& links, bool debug_mode,
                            ProgressObserver& observer, std::vector<std::string>* also_join = nullptr);

}  // namespace tabulome
