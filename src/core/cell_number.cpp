#include "core/cell_number.h"

#include <locale.h>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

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

std::string_view strip_leading_zeros(std::string_view digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// Powers of ten that long double holds exactly (5^27 < 2^64).
constexpr int kExactPowers = 27;
long double exact_power_of_ten(int k) {
    static const auto powers = [] {
        std::array<long double, kExactPowers + 1> table{};
        table[0] = 1.0L;
        for (int j = 1; j <= kExactPowers; ++j) table[j] = table[j - 1] * 10.0L;
        return table;
    }();
    return powers[static_cast<std::size_t>(k)];
}

locale_t c_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

std::optional<long double> value_of(const NumberParts& parts) {
    // Fast path, exactly rounded: up to 19 significant digits form an exact
    // integer, and one multiplication or division by an exact power of ten
    // rounds once, as the general conversion does.
    const std::string_view integer = strip_leading_zeros(parts.integer_digits);
    std::string_view fraction = parts.fraction_digits;
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    if (integer.size() + fraction.size() <= 19 && parts.exponent_digits.size() <= 4) {
        std::uint64_t mantissa = 0;
        for (char ch : integer) mantissa = mantissa * 10 + static_cast<unsigned>(ch - '0');
        for (char ch : fraction) mantissa = mantissa * 10 + static_cast<unsigned>(ch - '0');
        int exponent = 0;
        for (char ch : parts.exponent_digits) exponent = exponent * 10 + (ch - '0');
        if (parts.exponent_negative) exponent = -exponent;
        exponent -= static_cast<int>(fraction.size());
        long double value = static_cast<long double>(mantissa);
        bool exact = true;
        if (mantissa == 0) exponent = 0;
        else if (exponent > 0 && exponent <= kExactPowers) value *= exact_power_of_ten(exponent);
        else if (exponent < 0 && -exponent <= kExactPowers) value /= exact_power_of_ten(-exponent);
        else if (exponent != 0) exact = false;
        if (exact) return parts.negative ? -value : value;
    }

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
    // Too large for extended precision is not a number; too small rounds to
    // zero or a subnormal and still is one.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

// The common shape of a value cell, in one pass: an optional sign, digits,
// optionally the separator and more digits, at most 19 digits in all. The
// digits form an exact integer and one division by an exact power of ten
// rounds once, as the general conversion does. Anything else is left to it.
std::optional<long double> read_plain_decimal(std::string_view text, std::string_view separator) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    for (; p != end && is_digit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    if (p != end && !separator.empty() && static_cast<std::size_t>(end - p) >= separator.size() &&
        std::string_view(p, separator.size()) == separator) {
        p += separator.size();
        for (; p != end && is_digit(*p); ++p, ++fraction) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    if (p != end || digits + fraction == 0 || digits + fraction > 19) return std::nullopt;
    long double value = static_cast<long double>(mantissa);
    if (fraction > 0) value /= exact_power_of_ten(fraction);
    return negative ? -value : value;
}

}  // namespace

std::optional<long double> read_cell_number_in_full(std::string_view text, std::string_view decimal_separator) {
    if (const auto value = read_plain_decimal(text, decimal_separator)) return value;
    const auto parts = parse_parts(text, decimal_separator);
    if (!parts) return std::nullopt;
    return value_of(*parts);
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
