/*
 * Maps correlations to heat-map colours: the floor is the lowest finite r, capped at 0.99, and
 * each r is placed linearly between it and 1 across five colour stops.
 */
#include "output/correlation_colours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tabulome {

double correlation_scale_floor(const CorrelationFigures& figures) {
    double floor = 0.99;
    for (const float r : figures.r)
        if (std::isfinite(r)) floor = std::min(floor, static_cast<double>(r));
    return floor;
}

Rgb correlation_colour(double r, double floor) {
    if (std::isnan(r)) return kNoCorrelation;
    static constexpr std::array<Rgb, 5> kStops = {
        {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}}};
    // For example, with floor 0.8 and r 0.9: (0.1 / 0.2) × 4 = 2, which lands exactly on the third
    // stop.
    const double t = std::clamp((r - floor) / (1 - floor), 0.0, 1.0) * (kStops.size() - 1);
    // An r at or above 1 gives t = 4, which is then mixed fully into the last stop.
    const auto i = std::min<std::size_t>(static_cast<std::size_t>(t), kStops.size() - 2);
    const double f = t - static_cast<double>(i);
    const auto mix = [f](int from, int to) { return static_cast<int>(std::lround(from + f * (to - from))); };
    const Rgb& a = kStops[i];
    const Rgb& b = kStops[i + 1];
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

}  // namespace tabulome
