#include "output/group_colours.h"

#include <cmath>

namespace tabulome {

namespace {

constexpr Rgb kOutOfRange{236, 236, 236};

int channel(int digit, int base) {
    // Rounded to two decimals, halves away from zero, then cut to an integer.
    const double value = 236.0 / (base - 1) * digit + 10.0;
    return static_cast<int>(std::round(value * 100.0) / 100.0);
}

}  // namespace

int group_colour_base(std::size_t entries) {
    int g = 2;
    while (static_cast<std::size_t>(g) * g * g < entries) ++g;
    return g;
}

Rgb text_colour_on(Rgb fill) {
    const double luma = 0.299 * fill.red + 0.587 * fill.green + 0.114 * fill.blue;
    return luma > 140 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

Rgb group_colour(std::size_t entries, std::int32_t group) {
    const std::int64_t g = group_colour_base(entries);
    const std::int64_t k = group;
    if (k < 0 || k > g * g * g) return kOutOfRange;
    // C++ division truncates toward zero, as the rule's does: group 0 gives
    // the digits 0, 0, 0.
    const auto blue = static_cast<int>(k % g);
    const auto green = static_cast<int>(((k - 1) / g) % g);
    const auto red = static_cast<int>((k - 1) / (g * g));
    if (red >= g) return kOutOfRange;
    return {channel(red, static_cast<int>(g)), channel(green, static_cast<int>(g)), channel(blue, static_cast<int>(g))};
}

std::string group_name(std::int32_t group) {
    return group >= 1 ? "group " + std::to_string(group) : std::string("no group");
}

}  // namespace tabulome
