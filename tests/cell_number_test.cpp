#include <gtest/gtest.h>

#include <optional>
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
        {"0,001", ",", 0.001L},
        {",5", ",", 0.5L},
        {"5,", ",", 5.0L},
        {",", ",", 0.0L},  // the separator alone counts as a number
        {"1E3", ",", 1000.0L},
        {"2,5e-2", ",", 0.025L},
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
        {"12345678901234567890123", ",", 12345678901234567890123.0L},
        {"0,1", "<>", std::nullopt},
        {"0<>1", "<>", 0.1L},  // a separator of several characters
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

TEST(CellNumber, ReadsExactlyRoundedValues) {
    // The fast path must agree with the correctly rounded conversion.
    EXPECT_EQ(*read_cell_number("0,1", ","), 0.1L);
    EXPECT_EQ(*read_cell_number("123456,789012", ","), 123456.789012L);
    EXPECT_EQ(*read_cell_number("9999999999999999999", ","), 9999999999999999999.0L);
    EXPECT_EQ(*read_cell_number("1,5e-30", ","), 1.5e-30L);
    EXPECT_EQ(*read_cell_number("3e25", ","), 3e25L);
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
