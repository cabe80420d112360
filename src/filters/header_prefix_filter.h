#pragma once
// Dropping identifiers by the start of their name: search engines tag decoy
// and contaminant proteins so ("REV__", "CON__"), and a study drops them
// before its statistics.

#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"

namespace tabulome {

// Marks each identifier column whose header starts with one of `prefixes`
// (case counts); an empty prefix marks none, and so does an empty list.
// `headers`, when given, holds the headers to read, by column (the window's
// untrimmed ones); otherwise the matrix's header row.
void mark_header_prefix(const OutputMatrix& matrix, const std::vector<std::string>* headers,
                        const std::vector<std::string>& prefixes, std::vector<char>& marks);

// Adds `prefix` at the end of `prefixes` unless it is there already: a
// prefix given twice counts once, and the list keeps the order first given.
void add_dropped_prefix(std::vector<std::string>& prefixes, std::string_view prefix);

// The prefixes written in one text, apart by blanks (codes 1 to 32), as the
// window's field takes them: the record rule leaves no blank in an
// identifier, so none can be part of a prefix.
std::vector<std::string> dropped_prefixes_in(std::string_view text);

}  // namespace tabulome
