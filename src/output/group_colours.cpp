#include "output/group_colours.h"

#include <cmath>

namespace tabulome {

namespace {

constexpr Rgb kOutOfRange{236, 236, 236};

// From this many replicate entries on (a base of 4 and more: studies of
// dozens of groups) the base-g digits put neighbouring groups one step of
// one channel apart, nearly the same colour; those studies take hues.
constexpr std::size_t kHueEntries = 28;
// Neighbouring groups stand the golden angle apart on the hue circle, so
// that no two near each other in number come near each other in hue; the
// lightness takes three levels in turn, all well away from black and white.
constexpr double kGoldenAngle = 137.50776405003785;
constexpr double kHueSaturation = 0.72;
constexpr double kHueLightness[] = {0.48, 0.36, 0.62};

Rgb hue_colour(std::int64_t group) {
    const double hue = std::fmod(static_cast<double>(group - 1) * kGoldenAngle, 360.0) / 60.0;
    const double lightness = kHueLightness[(group - 1) % 3];
    const double chroma = (1 - std::abs(2 * lightness - 1)) * kHueSaturation;
    const double second = chroma * (1 - std::abs(std::fmod(hue, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
    case 0:
        r = chroma, g = second;
        break;
    case 1:
        r = second, g = chroma;
        break;
    case 2:
        g = chroma, b = second;
        break;
    case 3:
        g = second, b = chroma;
        break;
    case 4:
        r = second, b = chroma;
        break;
    default:
        r = chroma, b = second;
        break;
    }
    const double base = lightness - chroma / 2;
    const auto level = [base](double c) { return static_cast<int>(std::lround((c + base) * 255)); };
    return {level(r), level(g), level(b)};
}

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
    if (entries >= kHueEntries) return k == 0 ? kOutOfRange : hue_colour(k);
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
