// The shortest text of a DOUBLE: the quick road for values of up to 15
// digits must write what std::to_chars writes, including where to_chars
// prefers the exponent form and where the value needs 16 or 17 digits;
// with a decimal comma, and telling when it wrote plain digits.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/shortest_double.h"

namespace tabulome {
namespace {

std::string shortest(double value) {
    char text[kShortestDoubleRoom];
    return std::string(text, put_shortest_double(text, value));
}

std::string library(double value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

TEST(ShortestDouble, TextsWrittenByHand) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {128010.65, "128010.65"},
        {0.1, "0.1"},
        {0.30000000000000004, "0.30000000000000004"},  // 17 digits: beyond the quick road
        {123456789012345.0, "123456789012345"},        // 15 digits, the most it takes
        {1234567890123456.0, "1234567890123456"},
        {10000.0, "10000"},   // a tie between the two forms: plain
        {100000.0, "1e+05"},  // the exponent form is shorter
        {1234500000.0, "1234500000"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {0.00012345, "0.00012345"},
        {1.5e-8, "1.5e-08"},
        {9.999999999999999e14, "999999999999999.9"},
        {1e15, "1e+15"},
        {5e-324, "5e-324"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortest(c.value), c.text) << c.text;
}

// Values as tables hold them (a few decimals, any exponent), their
// neighbours one step away, powers of ten and their multiples, and random
// bit patterns: every text as the library's.
TEST(ShortestDouble, EveryTextAsTheLibrarys) {
    std::mt19937_64 random(20261217);
    std::size_t differing = 0;
    std::size_t plain_texts = 0;
    const auto check = [&](double value) {
        if (shortest(value) != library(value) && ++differing <= 10)
            ADD_FAILURE() << library(value) << " written as " << shortest(value);
        // With a decimal comma: the same text, the comma for the point; what
        // it calls plain is a minus, 1 to 19 digits and one comma at most.
        char text[kShortestDoubleRoom];
        bool plain = false;
        const std::string with_comma(text, put_shortest_double(text, value, ',', plain));
        std::string expected = library(value);
        std::replace(expected.begin(), expected.end(), '.', ',');
        if (with_comma != expected && ++differing <= 10) ADD_FAILURE() << expected << " written as " << with_comma;
        if (!plain) return;
        ++plain_texts;
        const std::string_view digits = std::string_view(with_comma).substr(with_comma.starts_with('-') ? 1 : 0);
        const auto count = std::count_if(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        const auto commas = std::count(digits.begin(), digits.end(), ',');
        if ((count < 1 || count > 19 || commas > 1 || count + commas != static_cast<std::ptrdiff_t>(digits.size())) &&
            ++differing <= 10)
            ADD_FAILURE() << with_comma << " called plain";
    };
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 17);
        const std::string mantissa = std::to_string(random() % 100000000000000000ull).substr(0, digits);
        const double value = std::stod(mantissa + "e" + std::to_string(static_cast<int>(random() % 40) - 24));
        for (const double v : {value, -value, std::nextafter(value, 0.0), std::nextafter(value, 1e300)}) check(v);
        std::uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        check(any);
    }
    for (int e = -30; e <= 30; ++e)
        for (int m = 1; m < 100; ++m) {
            const double value = m * std::pow(10.0, e);
            for (const double v : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e300)}) check(v);
        }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(plain_texts, 100000u);  // the quick road was taken
}

}  // namespace
}  // namespace tabulome
