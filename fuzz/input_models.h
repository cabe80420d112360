#pragma once
// Plain models of the input rules, written from the rules' description and
// not from the core's code, for the fuzz checks to compare the core against.
// They favour being obviously right over being fast.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/record_splitting.h"

namespace tabulome::fuzz {

// The field rule: commas and blanks (codes 1 to 32, a run counting once)
// separate fields, double quotes quote a field, doubled inside.
std::vector<std::string> model_fields(std::string_view line);

// Every occurrence of `from` (when not empty) replaced by `to`, left to right.
std::string replace_every(std::string_view text, std::string_view from, std::string_view to);

// The cells of a record line: the separator options applied, spaces turned
// into "_", split, the first min(column_count, max_cells) fields kept, an
// empty field as " ", the commas hidden by the separator option restored.
// A line as records and headers are prepared: the spaces that pad a field
// dropped (a run of spaces at the line's start or end or next to a comma,
// with an even number of double quotes before it), the others as "_".
std::string model_prepared_line(std::string_view line);

std::vector<std::string> model_record_cells(std::string_view line, const SeparatorOptions& options,
                                            std::size_t column_count, std::size_t max_cells);

// The column names of a header line.
std::vector<std::string> model_header_names(std::string_view line, const SeparatorOptions& options);

// The lines of a decoded text: split at line feeds, a final line feed
// starting no further line, carriage returns dropped from each line.
std::vector<std::string> model_lines(std::string_view text);

// The offset of the first byte that is not part of a well-formed UTF-8
// sequence, or npos.
std::size_t model_first_invalid_utf8(std::string_view bytes);

// The code points of valid UTF-8 text.
std::vector<char32_t> model_code_points(std::string_view utf8);

// The text with A to Z lowered and every other byte kept.
std::string model_fold(std::string_view text);

// A cell read by the number rule: the same number written in the C locale's
// form for strtold, or nothing when it is not written as a number. The
// separator must not hold digits, signs, "e", "E" or spaces (the rule is
// ambiguous then).
std::optional<std::string> model_number_text(std::string_view cell, std::string_view separator);

// A table's value as the matrix holds it: a number with a point, a comma or
// `separator` as its mark gets a comma there; anything else stays.
std::string model_matrix_value(std::string value, std::string_view separator);
// Whether a value that is no number is digits with two or more points or
// commas between them (after blanks and a sign): thousands separators.
bool model_grouped_value(std::string_view value);
bool separator_is_unambiguous(std::string_view separator);

}  // namespace tabulome::fuzz
