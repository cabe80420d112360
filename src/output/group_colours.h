#pragma once
// A sample's replicate group as the charts' hover texts name it, the colour
// of text drawn on a fill, and the colour of the group in the preview. Up to
// 27 replicate entries the group number is written with three digits in
// base g, g the smallest number whose cube reaches the number of entries,
// each digit a channel from 10 to 246: different groups from 1 to g³ get
// different colours, and none is pure black or pure white. Larger studies
// (dozens of groups) take hues instead, neighbouring groups far apart on the
// hue circle, none near black, white or grey.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabulome {

struct Rgb {
    int red;
    int green;
    int blue;
    bool operator==(const Rgb&) const = default;
};

// `entries`: the replicate entries, the header row's included; `group`: the
// sample's group number. Numbers outside 0..g³ (typed by hand), and from 28
// entries on the number 0, get a light grey that keeps the text readable.
Rgb group_colour(std::size_t entries, std::int32_t group);

// Black or white, whichever reads better as text (or a line) on `fill`:
// white on fills whose luma (0.299 R + 0.587 G + 0.114 B) is 140 or less,
// such as pure blue, violet or red, black on the others.
Rgb text_colour_on(Rgb fill);

// The smallest g with g³ >= entries, at least 2.
int group_colour_base(std::size_t entries);

// "group 3", or "no group" for a sample in none (numbers below 1).
std::string group_name(std::int32_t group);

}  // namespace tabulome
