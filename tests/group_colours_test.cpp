// The colours of replicate groups in the preview.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
        {9, {10, 128, 246}},
        {27, {10, 128, 246}},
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
    for (std::size_t entries : {2u, 9u, 27u}) {
        const int g = group_colour_base(entries);
        std::set<std::tuple<int, int, int>> seen;
        for (int k = 1; k <= g * g * g; ++k) {
            const Rgb c = group_colour(entries, k);
            EXPECT_TRUE(seen.emplace(c.red, c.green, c.blue).second) << entries << " entries, group " << k;
            for (int channel : {c.red, c.green, c.blue}) EXPECT_TRUE(channel >= 10 && channel <= 246);
        }
    }
}

// The hue in degrees of a colour that is not grey.
double hue_of(Rgb c) {
    const double r = c.red / 255.0, g = c.green / 255.0, b = c.blue / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b}), d = high - low;
    double h = high == r ? std::fmod((g - b) / d, 6.0) : high == g ? (b - r) / d + 2 : (r - g) / d + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

TEST(GroupColours, LargeStudiesGiveNeighbouringGroupsDistantHuesAwayFromBlackAndWhite) {
    // 400 samples in 134 groups, the benchmark study's shape; also the
    // smallest study that takes hues, 27 samples.
    for (const std::size_t entries : {401u, 28u}) {
        const int groups = entries == 401 ? 134 : 27;
        std::set<std::tuple<int, int, int>> seen;
        for (int k = 1; k <= groups; ++k) {
            const Rgb c = group_colour(entries, k);
            EXPECT_TRUE(seen.emplace(c.red, c.green, c.blue).second) << entries << " entries, group " << k;
            const int high = std::max({c.red, c.green, c.blue});
            const int low = std::min({c.red, c.green, c.blue});
            EXPECT_GE(high, 110) << "near black: group " << k;
            EXPECT_LE(low, 190) << "near white: group " << k;
            EXPECT_GE(high - low, 60) << "near grey: group " << k;
            if (k > 1) {
                const double apart = std::abs(hue_of(c) - hue_of(group_colour(entries, k - 1)));
                EXPECT_GE(std::min(apart, 360 - apart), 90) << "groups " << k - 1 << " and " << k;
            }
        }
        EXPECT_EQ(group_colour(entries, 0), (Rgb{236, 236, 236})) << "no group: the light grey, not near black";
    }
}

TEST(GroupColours, NumbersTypedOutsideTheRangeGetALightGrey) {
    EXPECT_EQ(group_colour(9, -1), (Rgb{236, 236, 236}));
    EXPECT_EQ(group_colour(9, 28), (Rgb{236, 236, 236}));
    EXPECT_EQ(group_colour(9, 27), (Rgb{246, 246, 10}));  // 27 = g³: digits 2, 2, 0
}

}  // namespace
}  // namespace tabulome
