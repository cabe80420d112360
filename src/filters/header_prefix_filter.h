#pragma once
// Dropping identifiers by the start of their name: search engines tag decoy
// and contaminant proteins so ("REV__", "CON__"), and a study drops them
// before its statistics.

#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"

namespace tabulome {

// Marks each identifier column whose header starts with `prefix`; an empty
// prefix marks none. `headers`, when given, holds the headers to read, by
// column (the window's untrimmed ones); otherwise the matrix's header row.
void mark_header_prefix(const OutputMatrix& matrix, const std::vector<std::string>* headers, std::string_view prefix,
                        std::vector<char>& marks);

}  // namespace tabulome
