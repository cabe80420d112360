#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/value_combining.h"

namespace tabulome {
namespace {

TEST(ValueCombining, NumbersAreWrittenInFullWithTheFewestDigitsThatReadBack) {
    const struct {
        double value;
        std::string text;
    } cases[] = {
        {1.5 + 2, "3,5"},   {1e21, "1000000000000000000000"}, {0.1 + 0.2, "0,30000000000000004"}, {100, "100"},
        {0.0001, "0,0001"}, {-2.5e-7, "-0,00000025"},         {123456.789, "123456,789"},         {-0.0, "0"},
        {0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortest_number_text(c.value), c.text) << c.value;

    // The ends of the range: no exponent, however many zeros.
    const std::string smallest = shortest_number_text(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(smallest, "0," + std::string(323, '0') + "5");
    const std::string largest = shortest_number_text(std::numeric_limits<double>::max());
    EXPECT_EQ(largest, "17976931348623157" + std::string(292, '0'));
}

TEST(ValueCombining, TheModesReadBackFromTheirTexts) {
    for (const Combining c :
         {Combining::last, Combining::first, Combining::sum, Combining::mean, Combining::min, Combining::max})
        EXPECT_EQ(combining_from_text(combining_text(c)), c);
    EXPECT_EQ(combining_from_text("average"), std::nullopt);
}

}  // namespace
}  // namespace tabulome
