#pragma once
// Reading a cell of the matrix as a number. The matrix holds texts; where a
// rule needs a number, a cell counts as one only when it is written exactly as
// one: optional blanks, an optional sign, digits with the decimal separator
// given, an optional exponent, optional blanks.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tabulome {

// The matrix writes every number with a decimal comma, whatever its table
// wrote: every rule after the conversion reads the matrix's cells so.
inline constexpr std::string_view kMatrixDecimalSeparator = ",";

// The decimal separator the input tables are read with unless the user
// chooses another.
inline constexpr std::string_view kDefaultDecimalSeparator = ",";

// The value of the cell, or nothing when it does not read as a number. The
// value is the double nearest to the written number (correctly rounded, so
// that a number read and written again keeps its text); only a number beyond
// a double's range is read in extended precision, and one beyond that is no
// number.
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

// What a value of an input table is. Its decimal mark may be a point, a comma
// or the decimal separator the tables are read with: tables written under
// different locales give the same numbers. A value with more than one mark
// (1,234.5, 1.234,5, 1,234,567) is no number, as a thousands separator cannot
// be told from a decimal mark; `grouped` names such a value for its warning.
enum class TableValue { number, grouped, text };

// Writes a value of an input table in the matrix's form, in place: a
// number's decimal mark becomes a comma; any other value keeps its text as
// written. Returns the new length, shorter than `length` only when the
// separator takes more than one byte, and what the value is. A `number` is
// one by its shape: written so, it reads with kMatrixDecimalSeparator as the
// number it was, and a value that is none never reads as a number there.
std::size_t put_in_matrix_form_in_full(char* text, std::size_t length, std::string_view decimal_separator,
                                       TableValue& kind);

inline std::size_t put_in_matrix_form(char* text, std::size_t length, std::string_view decimal_separator,
                                      TableValue& kind) {
    // The common shapes, digits with a point or a comma among them, cost no
    // call: the conversion puts every value of a study through here.
    const auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    std::size_t i = 0;
    while (i < length && is_digit(text[i])) ++i;
    if (i == length && i > 0) {
        kind = TableValue::number;
        return length;
    }
    // A separator of several bytes that starts with the mark is weighed in full.
    if (i > 0 && (text[i] == '.' || text[i] == ',') &&
        (decimal_separator.size() <= 1 || decimal_separator[0] != text[i])) {
        std::size_t j = i + 1;
        while (j < length && is_digit(text[j])) ++j;
        if (j == length) {
            text[i] = ',';
            kind = TableValue::number;
            return length;
        }
    }
    return put_in_matrix_form_in_full(text, length, decimal_separator, kind);
}

// Rounding to a whole number, halves away from zero.
long double round_half_away_from_zero(long double value);

}  // namespace tabulome
