#pragma once
// A small writer of SVG for the batch tool's report: elements appended to one
// text, every text XML-escaped, every number written with a period whatever
// the locale. The pictures go inline into an HTML page, so they declare no
// namespace and refer to nothing outside.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/group_colours.h"

namespace tabulome {

// Text for XML character data and attribute values: & < > " ' as entities;
// control characters XML cannot hold (all below U+0020 but tab and line
// feed), U+FFFE, U+FFFF and bytes that are no UTF-8 as U+FFFD. Sample names
// come from the users' files and may hold anything.
std::string xml_escaped(std::string_view text);

// "#rrggbb"
std::string colour_text(Rgb colour);

// At most `decimals` decimals, trailing zeros dropped: "12.5", "3", "-0.25".
std::string decimal_text(double value, int decimals);

// Up to `digits` significant digits, trailing zeros dropped; very large and
// very small values with an exponent: "181.3", "0.0042", "1.5e+07".
std::string significant_text(double value, int digits);

// Maps [low, high] onto the pixels [from, to]; `to` below `from` makes an
// axis that grows upward.
struct LinearScale {
    double low;
    double high;
    double from;
    double to;
    double operator()(double value) const;
};

// Round ticks 1, 2 or 5 times a power of ten apart, about `wanted` steps,
// from a multiple of the step at or below `low` to one at or above `high`.
// An empty range is widened by one below and one above.
std::vector<double> nice_ticks(double low, double high, int wanted);

enum class TextAnchor { start, middle, end };

class SvgCanvas {
public:
    // `label` names the picture for screen readers.
    SvgCanvas(double width, double height, std::string_view label);

    // `hover` (when not empty) is shown by a browser while the pointer rests
    // on the element; `stroke` (when not empty) outlines the rectangle.
    void rect(double x, double y, double width, double height, std::string_view fill, std::string_view hover = {},
              std::string_view stroke = {});
    // A rectangle filled by one gradient from its top (offset 0) to its
    // bottom (offset 1) through `stops` (offset, colour); `id` names the
    // gradient and must be unique on the page.
    void gradient_rect(double x, double y, double width, double height,
                       const std::vector<std::pair<double, std::string>>& stops, std::string_view id);
    void line(double x1, double y1, double x2, double y2, std::string_view stroke, double stroke_width = 1,
              bool dashed = false);
    void polyline(const std::vector<std::pair<double, double>>& points, std::string_view stroke, double stroke_width);
    // A circle with `fill` "transparent" is invisible but still shows its hover.
    void circle(double cx, double cy, double radius, std::string_view fill, std::string_view hover = {});
    void text(double x, double y, std::string_view text, TextAnchor anchor = TextAnchor::start, double size = 11,
              double rotation = 0, bool bold = false);
    // Elements added until end_group() share the hover text.
    void begin_group(std::string_view hover);
    void end_group();

    // The <svg> element, closed.
    std::string finish() &&;

private:
    void append_hover(std::string_view hover);

    std::string out_;
};

}  // namespace tabulome
