#include "core/cell_number.h"

#include <locale.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fast_float/fast_float.h>

namespace tabulome {

namespace {

struct NumberParts {
    bool negative = false;
    std::string_view integer_digits;
    std::string_view fraction_digits;
    bool exponent_negative = false;
    std::string_view exponent_digits;  // empty: no exponent
};

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

std::optional<NumberParts> parse_parts(std::string_view s, std::string_view separator) {
    NumberParts parts;
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto digits_from = [&](std::size_t start) {
        std::size_t end = start;
        while (end < n && is_digit(s[end])) ++end;
        i = end;
        return s.substr(start, end - start);
    };

    while (i < n && s[i] == ' ') ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) parts.negative = s[i++] == '-';
    parts.integer_digits = digits_from(i);
    bool has_separator = false;
    if (!separator.empty() && s.substr(i).starts_with(separator)) {
        has_separator = true;
        parts.fraction_digits = digits_from(i + separator.size());
    }
    if (parts.integer_digits.empty() && !has_separator) return std::nullopt;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) parts.exponent_negative = s[i++] == '-';
        parts.exponent_digits = digits_from(i);
        if (parts.exponent_digits.empty()) return std::nullopt;
    }
    while (i < n && s[i] == ' ') ++i;
    if (i != n) return std::nullopt;
    return parts;
}

// Powers of ten that a double holds exactly.
constexpr int kExactPowers = 22;
constexpr std::array<double, kExactPowers + 1> kPowersOfTen = [] {
    std::array<double, kExactPowers + 1> table{};
    table[0] = 1.0;
    for (int j = 1; j <= kExactPowers; ++j) table[j] = table[j - 1] * 10.0;
    return table;
}();
// Integers up to 2^53 are exact doubles.
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

locale_t c_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// A number beyond a double's range, in extended precision; nothing beyond that.
std::optional<long double> extended_value_of(const NumberParts& parts) {
    std::string text;
    text.reserve(parts.integer_digits.size() + parts.fraction_digits.size() + parts.exponent_digits.size() + 6);
    if (parts.negative) text += '-';
    text += parts.integer_digits.empty() ? std::string_view("0") : parts.integer_digits;
    text += '.';
    text += parts.fraction_digits;
    if (!parts.exponent_digits.empty()) {
        text += parts.exponent_negative ? "e-" : "e";
        text += parts.exponent_digits;
    }
    errno = 0;
    const long double value = strtold_l(text.c_str(), nullptr, c_locale());
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

std::optional<long double> value_of(const NumberParts& parts) {
    if (parts.integer_digits.empty() && parts.fraction_digits.empty()) return parts.negative ? -0.0L : 0.0L;
    // fast_float reads the digits correctly rounded, with a point between
    // them: the parts are joined so, in a buffer on the stack when they fit.
    const std::size_t size =
        parts.integer_digits.size() + parts.fraction_digits.size() + parts.exponent_digits.size() + 5;
    char small[64];
    std::string large;
    char* text = small;
    if (size > sizeof small) {
        large.resize(size);
        text = large.data();
    }
    char* at = text;
    const auto put = [&](std::string_view part) {
        std::copy(part.begin(), part.end(), at);
        at += part.size();
    };
    put(parts.integer_digits.empty() ? std::string_view("0") : parts.integer_digits);
    *at++ = '.';
    put(parts.fraction_digits);
    if (!parts.exponent_digits.empty()) {
        *at++ = 'e';
        if (parts.exponent_negative) *at++ = '-';
        put(parts.exponent_digits);
    }
    double value = 0;
    const auto result = fast_float::from_chars(text, at, value);
    if (result.ec != std::errc() || result.ptr != at || std::isinf(value)) return extended_value_of(parts);
    return parts.negative ? -value : value;
}

// The common shape of a value cell, in one pass: an optional sign, digits,
// optionally the separator and more digits, at most 19 digits in all. When
// the digits form an integer a double holds exactly and at most 22 follow
// the separator, one division by an exact power of ten rounds once, to the
// nearest double; larger digits of this shape go to the general conversion
// as they were found. Any other shape is left to the caller.
std::optional<long double> read_plain_decimal(std::string_view text, std::string_view separator) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    const char* const integer = p;
    for (; p != end && is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    const auto digits = static_cast<std::size_t>(p - integer);
    const char* fraction = p;
    if (p != end && !separator.empty() && static_cast<std::size_t>(end - p) >= separator.size() &&
        std::string_view(p, separator.size()) == separator) {
        p += separator.size();
        fraction = p;
        for (; p != end && is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    const auto fraction_digits = static_cast<std::size_t>(p - fraction);
    if (p != end || digits + fraction_digits == 0 || digits + fraction_digits > 19) return std::nullopt;
    if (mantissa > kExactMantissa || fraction_digits > kExactPowers) {
        NumberParts parts;
        parts.negative = negative;
        parts.integer_digits = std::string_view(integer, digits);
        parts.fraction_digits = std::string_view(fraction, fraction_digits);
        return value_of(parts);
    }
    const double value = static_cast<double>(mantissa) / kPowersOfTen[fraction_digits];
    return negative ? -value : value;
}

bool is_mark(char ch) { return ch == '.' || ch == ','; }

}  // namespace

std::optional<long double> read_cell_number_in_full(std::string_view text, std::string_view decimal_separator) {
    if (const auto value = read_plain_decimal(text, decimal_separator)) return value;
    const auto parts = parse_parts(text, decimal_separator);
    if (!parts) return std::nullopt;
    return value_of(*parts);
}

std::size_t put_in_matrix_form_in_full(char* text, std::size_t length, std::string_view decimal_separator,
                                       TableValue& kind) {
    // The shape parse_parts takes, with any of the marks.
    std::size_t i = 0;
    while (i < length && text[i] == ' ') ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t first_digit = i;
    std::size_t digits = 0;
    for (; i < length && is_digit(text[i]); ++i) ++digits;
    // The separator first: it may begin with a point or a comma.
    std::size_t mark = length, mark_size = 0;
    if (!decimal_separator.empty() && std::string_view(text + i, length - i).starts_with(decimal_separator)) {
        mark = i, mark_size = decimal_separator.size();
    } else if (i < length && is_mark(text[i])) {
        mark = i, mark_size = 1;
    }
    if (mark_size > 0)
        for (i += mark_size; i < length && is_digit(text[i]); ++i) ++digits;
    bool number = digits > 0 || mark_size > 0;
    if (number && i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent = i;
        while (i < length && is_digit(text[i])) ++i;
        number = i > exponent;
    }
    while (i < length && text[i] == ' ') ++i;
    if (number && i == length) {
        kind = TableValue::number;
        if (mark_size == 0) return length;
        text[mark] = ',';
        if (mark_size == 1) return length;
        std::copy(text + mark + mark_size, text + length, text + mark + 1);
        return length - mark_size + 1;
    }
    // Digits with several points or commas: a number with thousands
    // separators, or a date; either way not read.
    kind = TableValue::text;
    std::size_t marks = 0;
    for (i = first_digit; i < length; ++i) {
        if (is_mark(text[i])) ++marks;
        else if (!is_digit(text[i])) return length;
    }
    if (marks >= 2 && is_digit(text[first_digit]) && is_digit(text[length - 1])) kind = TableValue::grouped;
    return length;
}

bool reads_as_number(std::string_view text, std::string_view decimal_separator) {
    // The shape read_plain_decimal takes, whose value is always finite.
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t digits = 0;
    for (; i < n && is_digit(text[i]); ++i) ++digits;
    if (i < n && !decimal_separator.empty() && text.substr(i).starts_with(decimal_separator))
        for (i += decimal_separator.size(); i < n && is_digit(text[i]); ++i) ++digits;
    if (i == n && digits > 0 && digits <= 19) return true;
    return read_cell_number_in_full(text, decimal_separator).has_value();
}

bool reads_as_negative_number_in_full(std::string_view text, std::string_view decimal_separator) {
    // Cells of blanks and a digit after blanks are done here.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || text[first] != '-') return false;
    const auto parts = parse_parts(text, decimal_separator);
    if (!parts || !parts->negative) return false;
    const auto value = value_of(*parts);
    return value && *value < 0;
}

long double round_half_away_from_zero(long double value) { return std::roundl(value); }

}  // namespace tabulome
