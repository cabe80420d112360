#include "core/cell_number.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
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
    long double p = 1.0L;
    for (int j = 0; j < k; ++j) p *= 10.0L;
    return p;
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
        if (mantissa == 0)
            exponent = 0;
        else if (exponent > 0 && exponent <= kExactPowers)
            value *= exact_power_of_ten(exponent);
        else if (exponent < 0 && -exponent <= kExactPowers)
            value /= exact_power_of_ten(-exponent);
        else if (exponent != 0)
            exact = false;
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

}  // namespace

std::optional<long double> read_cell_number(std::string_view text, std::string_view decimal_separator) {
    const auto parts = parse_parts(text, decimal_separator);
    if (!parts) return std::nullopt;
    return value_of(*parts);
}

bool reads_as_negative_number(std::string_view text, std::string_view decimal_separator) {
    // Most cells have no minus sign after their leading blanks; they are done here.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || text[first] != '-') return false;
    const auto parts = parse_parts(text, decimal_separator);
    if (!parts || !parts->negative) return false;
    const auto value = value_of(*parts);
    return value && *value < 0;
}

long double round_half_away_from_zero(long double value) { return std::roundl(value); }

}  // namespace tabulome
