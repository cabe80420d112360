#include <gtest/gtest.h>

#include <locale.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "core/cell_number.h"

namespace tabulome {
namespace {

TEST(CellNumber, WhatReadsAsANumber) {
    const struct {
        std::string text;
        std::string separator;
        std::optional<long double> value;
    } cases[] = {
        {"12,5", ",", 12.5L},
        {"12,5", ".", std::nullopt},  // a decimal comma under a period locale
        {"12.5", ".", 12.5L},
        {"-1", ".", -1.0L},  // integers read under any locale
        {"  +3  ", ",", 3.0L},
        {"0,001", ",", 0.001},  // the nearest double, as every value is read
        {",5", ",", 0.5L},
        {"5,", ",", 5.0L},
        {",", ",", 0.0L},  // the separator alone counts as a number
        {"1E3", ",", 1000.0L},
        {"2,5e-2", ",", 0.025},
        {"1e+2", ",", 100.0L},
        {"1e", ",", std::nullopt},
        {"e5", ",", std::nullopt},
        {"-", ",", std::nullopt},
        {"", ",", std::nullopt},
        {" ", ",", std::nullopt},
        {"1.234,5", ",", std::nullopt},  // no thousands separator
        {"1,234,5", ",", std::nullopt},
        {"12a", ",", std::nullopt},
        {"\t1", ",", std::nullopt},     // only spaces count as blanks here
        {"1e5000", ",", std::nullopt},  // beyond extended precision
        {"1e-5000", ",", 0.0L},         // underflow is still a number
        {"1,1e4932", ",", 1.1e4932L},   // extended precision ends near 1,19e4932
        {"1,2e4932", ",", std::nullopt},
        {"12345678901234567890123", ",", 12345678901234567890123.0},  // the nearest double
        {"0,1", "<>", std::nullopt},
        {"0<>1", "<>", 0.1},  // a separator of several characters
    };
    for (const auto& c : cases) {
        const auto value = read_cell_number(c.text, c.separator);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text << " with " << c.separator;
        EXPECT_EQ(reads_as_number(c.text, c.separator), c.value.has_value()) << c.text << " with " << c.separator;
        if (value) {
            EXPECT_EQ(*value, *c.value) << c.text;
        }
    }
}

TEST(CellNumber, ReadsTheNearestDouble) {
    // Each is the double the compiler makes of the same literal: read and
    // written again, a value keeps its text. A reading through extended
    // precision rounds twice and misses 940.524203 and 0.2411079.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0,1", 0.1},
        {"123456,789012", 123456.789012},
        {"940,524203", 940.524203},
        {"0,2411079", 0.2411079},
        {"9999999999999999999", 9999999999999999999.0},
        {"9007199254740993", 9007199254740993.0},  // 2^53 + 1: halfway, to even
        {"1,5e-30", 1.5e-30},
        {"3e25", 3e25},
        {"4,9406564584124654e-324", 4.9406564584124654e-324},  // the least subnormal
        {"1,7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        const auto value = read_cell_number(c.text, ",");
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(*value)), std::bit_cast<std::uint64_t>(c.value))
            << c.text;
        EXPECT_EQ(*value, static_cast<long double>(c.value)) << c.text;
    }
}

// Random decimal texts of the shapes tables hold, each read with a comma
// and compared bit for bit with the C library's strtod of the same text with
// a point: short and 17-digit mantissas, texts just beside the halfway point
// between two doubles, exponents down to the subnormals.
TEST(CellNumber, EveryDecimalTextReadsAsStrtodReadsIt) {
    std::mt19937_64 random(20261217);
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    char buffer[64];
    std::size_t compared = 0;
    for (int i = 0; i < 2'000'000; ++i) {
        std::string point;
        switch (i % 4) {
        case 0: {  // a short decimal, as most tables write them
            const int whole = static_cast<int>(random() % 7), fraction = static_cast<int>(random() % 9);
            point = (whole ? digits(whole) : "0") + "." + digits(fraction);
            break;
        }
        case 1:  // 17 significant digits, a double's full text
            point = digits(1) + "." + digits(16) + "e" + std::to_string(static_cast<int>(random() % 80) - 40);
            break;
        case 2: {  // just beside the halfway point between two neighbouring doubles
            const double a = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 100);
            const long double half = (static_cast<long double>(a) + std::nextafter(a, 2 * a + 1)) / 2;
            std::snprintf(buffer, sizeof buffer, "%.*Le", 17 + static_cast<int>(random() % 6), half);
            point = buffer;
            break;
        }
        default:  // long mantissas and wide exponents, subnormals included
            point = digits(1 + static_cast<int>(random() % 25)) + "." + digits(static_cast<int>(random() % 10)) + "e" +
                    std::to_string(static_cast<int>(random() % 640) - 340);
        }
        if (random() % 2) point.insert(0, "-");
        errno = 0;
        const double expected = strtod_l(point.c_str(), nullptr, c_locale);
        if (errno == ERANGE && std::isinf(expected)) continue;  // beyond a double: read in extended precision
        std::string comma = point;
        std::replace(comma.begin(), comma.end(), '.', ',');
        const auto value = read_cell_number(comma, ",");
        ASSERT_TRUE(value) << comma;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(*value)), std::bit_cast<std::uint64_t>(expected))
            << comma;
        ++compared;
    }
    freelocale(c_locale);
    EXPECT_GT(compared, 1'900'000u);  // the ones beyond a double's range are few
}

TEST(CellNumber, TableValuesTakeTheMatrixForm) {
    // A point, a comma or the chosen separator marks the decimals; the
    // matrix writes a comma. Anything else stays as written.
    const struct {
        std::string value;
        std::string separator;
        std::string written;
        TableValue kind;
    } cases[] = {
        {"1.5", ",", "1,5", TableValue::number},
        {"1,5", ",", "1,5", TableValue::number},
        {"1.5", ".", "1,5", TableValue::number},
        {"-0.25e-3", ".", "-0,25e-3", TableValue::number},
        {"12", ".", "12", TableValue::number},
        {".5", ",", ",5", TableValue::number},
        {"3\u066B14", "\u066B", "3,14", TableValue::number},  // a mark of two bytes becomes one
        {"1,234.5", ",", "1,234.5", TableValue::grouped},
        {"1.234,5", ".", "1.234,5", TableValue::grouped},
        {"-1,234,567", ",", "-1,234,567", TableValue::grouped},
        {"12.03.2024", ",", "12.03.2024", TableValue::grouped},
        {"n.d.", ",", "n.d.", TableValue::text},
        {"P.1", ",", "P.1", TableValue::text},
        {"1.5e", ",", "1.5e", TableValue::text},
        {"NA", ",", "NA", TableValue::text},
        {" ", ",", " ", TableValue::text},
    };
    for (const auto& c : cases) {
        std::string text = c.value;
        TableValue kind = TableValue::text;
        text.resize(put_in_matrix_form(text.data(), text.size(), c.separator, kind));
        EXPECT_EQ(text, c.written) << c.value << " with " << c.separator;
        EXPECT_EQ(kind, c.kind) << c.value << " with " << c.separator;
        // What the matrix reads as a number is what the table held as one.
        EXPECT_EQ(reads_as_number(text, kMatrixDecimalSeparator), kind == TableValue::number) << c.value;
    }
}

TEST(CellNumber, NegativeMeansBelowZero) {
    EXPECT_TRUE(reads_as_negative_number("-0,5", ","));
    EXPECT_TRUE(reads_as_negative_number("  -1", "."));
    EXPECT_FALSE(reads_as_negative_number("-0", ","));
    EXPECT_FALSE(reads_as_negative_number("-0,0e5", ","));
    EXPECT_FALSE(reads_as_negative_number("-0,5", "."));  // not a number under a period locale
    EXPECT_FALSE(reads_as_negative_number("-abc", ","));
    EXPECT_FALSE(reads_as_negative_number("-1e-5000", ","));  // rounds to minus zero
    EXPECT_FALSE(reads_as_negative_number("5", ","));
    EXPECT_FALSE(reads_as_negative_number("", ","));
    EXPECT_FALSE(reads_as_negative_number("   ", ","));
    EXPECT_FALSE(reads_as_negative_number("\t-1", ","));  // only blanks may lead
}

TEST(CellNumber, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(round_half_away_from_zero(2.5L), 3.0L);
    EXPECT_EQ(round_half_away_from_zero(-2.5L), -3.0L);
    EXPECT_EQ(round_half_away_from_zero(1.32L), 1.0L);
    EXPECT_EQ(round_half_away_from_zero(0.5L), 1.0L);
}

}  // namespace
}  // namespace tabulome
