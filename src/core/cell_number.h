#pragma once
// Reading a cell of the matrix as a number. The matrix holds texts; where a
// rule needs a number, a cell counts as one only when it is written exactly as
// one: optional blanks, an optional sign, digits with the decimal separator
// given, an optional exponent, optional blanks.

#include <optional>
#include <string_view>

namespace tabulome {

// The conversion writes every value with decimal commas: unless the user
// chooses another separator, cells are read so.
inline constexpr std::string_view kDefaultDecimalSeparator = ",";

// The value of the cell, or nothing when it does not read as a number
// (including a value too large for extended precision).
std::optional<long double> read_cell_number_in_full(std::string_view text, std::string_view decimal_separator);

inline std::optional<long double> read_cell_number(std::string_view text, std::string_view decimal_separator) {
    // Most cells of a sparse study are the "0" of a missing record; the
    // filters read millions of them, so they cost no call.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return static_cast<long double>(text[0] - '0');
    return read_cell_number_in_full(text, decimal_separator);
}

// Whether the cell reads as a number, as read_cell_number_in_full finds;
// cheaper where only that is asked, as the common shapes form no value.
bool reads_as_number(std::string_view text, std::string_view decimal_separator);

// Whether the cell reads as a number below zero; cheaper than reading the
// value, as only a minus sign needs one.
bool reads_as_negative_number_in_full(std::string_view text, std::string_view decimal_separator);

inline bool reads_as_negative_number(std::string_view text, std::string_view decimal_separator) {
    // Only a minus sign, after blanks or none, starts a negative number; the
    // failed-quantification scan reads every value cell, nearly all of them
    // starting with a digit, so those cost no call.
    if (text.empty() || (text[0] != '-' && text[0] != ' ')) return false;
    return reads_as_negative_number_in_full(text, decimal_separator);
}

// Rounding to a whole number, halves away from zero.
long double round_half_away_from_zero(long double value);

}  // namespace tabulome
