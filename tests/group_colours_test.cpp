// The colours of replicate groups in the preview.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "output/group_colours.h"

namespace tabulome {
namespace {

TEST(GroupColours, EightSamplesUseBaseThree) {
    // Nine entries (the header row's included): g = 3, channels 10, 128, 246.
    EXPECT_EQ(group_colour_base(9), 3);
    EXPECT_EQ(group_colour(9, 1), (Rgb{10, 10, 128}));
    EXPECT_EQ(group_colour(9, 2), (Rgb{10, 10, 246}));
    EXPECT_EQ(group_colour(9, 3), (Rgb{10, 10, 10}));
    EXPECT_EQ(group_colour(9, 4), (Rgb{10, 128, 128}));
    EXPECT_EQ(group_colour(9, 0), (Rgb{10, 10, 10})) << "a sample not grouped";
}

TEST(GroupColours, TextIsBlackOrWhiteByTheFillsLuma) {
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    const struct {
        Rgb fill;
        Rgb text;
    } cases[] = {
        {{10, 10, 246}, white},    // pure blue: luma 37
        {{128, 10, 246}, white},   // violet: 72
        {{255, 0, 0}, white},      // red: 76
        {{10, 10, 10}, white},     // near black
        {{10, 246, 10}, black},    // green: 148
        {{246, 246, 10}, black},   // yellow: 219
        {{150, 162, 178}, black},  // the light grey of samples in no group: 160
        {{140, 140, 140}, white},  // luma exactly 140 still takes white
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_colour_on(c.fill), c.text) << c.fill.red << "," << c.fill.green << "," << c.fill.blue;
}

TEST(GroupColours, ChannelValuesByBase) {
    // The digit g-1 in blue is group g-1; the digits run 0..g-1 in the red
    // channel for groups 1, 1+g², 1+2g², ...
    const struct {
        std::size_t entries;
        std::vector<int> channels;
    } cases[] = {
        {2, {10, 246}},
        {27, {10, 128, 246}},
        {64, {10, 88, 167, 246}},
        {125, {10, 69, 128, 187, 246}},
        {216, {10, 57, 104, 151, 198, 246}},
    };
    for (const auto& c : cases) {
        const int g = group_colour_base(c.entries);
        ASSERT_EQ(static_cast<std::size_t>(g), c.channels.size());
        for (int d = 0; d < g; ++d)
            EXPECT_EQ(group_colour(c.entries, 1 + d * g * g).red, c.channels[static_cast<std::size_t>(d)])
                << g << " " << d;
    }
}

TEST(GroupColours, GroupsOneToGCubedAllDiffer) {
    for (std::size_t entries : {2u, 9u, 28u, 401u}) {
        const int g = group_colour_base(entries);
        std::set<std::tuple<int, int, int>> seen;
        for (int k = 1; k <= g * g * g; ++k) {
            const Rgb c = group_colour(entries, k);
            EXPECT_TRUE(seen.emplace(c.red, c.green, c.blue).second) << entries << " entries, group " << k;
            for (int channel : {c.red, c.green, c.blue}) EXPECT_TRUE(channel >= 10 && channel <= 246);
        }
    }
}

TEST(GroupColours, NumbersTypedOutsideTheRangeGetALightGrey) {
    EXPECT_EQ(group_colour(9, -1), (Rgb{236, 236, 236}));
    EXPECT_EQ(group_colour(9, 28), (Rgb{236, 236, 236}));
    EXPECT_EQ(group_colour(9, 27), (Rgb{246, 246, 10}));  // 27 = g³: digits 2, 2, 0
}

}  // namespace
}  // namespace tabulome
