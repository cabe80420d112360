#pragma once
// The shortest text of a DOUBLE that reads back as the same value, exactly as
// std::to_chars(first, last, value) writes it, reached quicker for the values
// tables mostly hold (up to 15 significant digits, written without exponent).

#include <cstddef>

namespace tabulome {

// Writes the text at `p` (room for kShortestDoubleRoom bytes) and returns its end.
inline constexpr std::size_t kShortestDoubleRoom = 32;
char* put_shortest_double(char* p, double value);
// The same with `point` for its decimal point (a table's decimal comma).
// `plain_digits` tells whether the text is this file's own plain form: an
// optional minus, 1 to 19 digits and at most one point among them.
char* put_shortest_double(char* p, double value, char point, bool& plain_digits);

}  // namespace tabulome
