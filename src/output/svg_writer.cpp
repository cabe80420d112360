#include "output/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/utf8_characters.h"

namespace tabulome {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::string number_text(double value, std::chars_format format, int precision) {
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, format, precision);
    return ec == std::errc() ? std::string(digits, end) : std::string("0");
}

std::string coordinate(double value) { return decimal_text(value, 2); }

}  // namespace

std::string xml_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        switch (ch) {
        case '&':
            out += "&amp;";
            ++i;
            continue;
        case '<':
            out += "&lt;";
            ++i;
            continue;
        case '>':
            out += "&gt;";
            ++i;
            continue;
        case '"':
            out += "&quot;";
            ++i;
            continue;
        case '\'':
            out += "&#39;";
            ++i;
            continue;
        default:
            break;
        }
        const std::size_t length = utf8_sequence_length(text, i);
        const std::string_view sequence = text.substr(i, length);
        const bool control = length == 1 && static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n';
        const bool non_character = sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
        if (length == 0 || control || non_character) out += kReplacement;
        else out += sequence;
        i += length == 0 ? 1 : length;
    }
    return out;
}

std::string colour_text(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red & 0xFF, colour.green & 0xFF, colour.blue & 0xFF);
    return text;
}

std::string decimal_text(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    std::string text = number_text(value, std::chars_format::fixed, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::string significant_text(double value, int digits) {
    if (value == 0) return "0";  // no "-0"
    return number_text(value, std::chars_format::general, digits);
}

double LinearScale::operator()(double value) const {
    if (high == low) return from;
    return from + (value - low) / (high - low) * (to - from);
}

std::vector<double> nice_ticks(double low, double high, int wanted) {
    if (!(high > low) || !std::isfinite(high - low)) {
        low -= 1;
        high += 1;
    }
    const double raw = (high - low) / std::max(wanted, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    const double step = (normal <= 1 ? 1 : normal <= 2 ? 2 : normal <= 5 ? 5 : 10) * magnitude;
    // Whole multiples of the step, so that 0.1 steps give 0.3 and not 0.30000000000000004.
    const double first = std::floor(low / step + 1e-9);
    const double last = std::ceil(high / step - 1e-9);
    std::vector<double> ticks;
    for (double k = first; k <= last; ++k) ticks.push_back(k * step == 0 ? 0.0 : k * step);
    return ticks;
}

SvgCanvas::SvgCanvas(double width, double height, std::string_view label) {
    out_ = "<svg class=\"chart\" role=\"img\" aria-label=\"" + xml_escaped(label) + "\" width=\"" + coordinate(width) +
           "\" height=\"" + coordinate(height) + "\" viewBox=\"0 0 " + coordinate(width) + " " + coordinate(height) +
           "\">\n";
}

void SvgCanvas::append_hover(std::string_view hover) {
    if (hover.empty()) {
        out_ += "/>\n";
        return;
    }
    out_ += "><title>";
    out_ += xml_escaped(hover);
    out_ += "</title>";
}

void SvgCanvas::rect(double x, double y, double width, double height, std::string_view fill, std::string_view hover,
                     std::string_view stroke) {
    out_ += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" width=\"" + coordinate(width) +
            "\" height=\"" + coordinate(height) + "\" fill=\"" + xml_escaped(fill) + "\"";
    if (!stroke.empty()) out_ += " stroke=\"" + xml_escaped(stroke) + "\" stroke-width=\"0.75\"";
    append_hover(hover);
    if (!hover.empty()) out_ += "</rect>\n";
}

void SvgCanvas::gradient_rect(double x, double y, double width, double height,
                              const std::vector<std::pair<double, std::string>>& stops, std::string_view id) {
    out_ += "<defs><linearGradient id=\"" + xml_escaped(id) + "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
    for (const auto& [offset, colour] : stops)
        out_ += "<stop offset=\"" + coordinate(offset) + "\" stop-color=\"" + xml_escaped(colour) + "\"/>";
    out_ += "</linearGradient></defs>\n";
    rect(x, y, width, height, "url(#" + std::string(id) + ")");
}

void SvgCanvas::line(double x1, double y1, double x2, double y2, std::string_view stroke, double stroke_width,
                     bool dashed) {
    out_ += "<line x1=\"" + coordinate(x1) + "\" y1=\"" + coordinate(y1) + "\" x2=\"" + coordinate(x2) + "\" y2=\"" +
            coordinate(y2) + "\" stroke=\"" + xml_escaped(stroke) + "\" stroke-width=\"" + coordinate(stroke_width) +
            "\"" + (dashed ? " stroke-dasharray=\"5 4\"" : "") + "/>\n";
}

void SvgCanvas::polyline(const std::vector<std::pair<double, double>>& points, std::string_view stroke,
                         double stroke_width) {
    out_ += "<polyline fill=\"none\" stroke=\"" + xml_escaped(stroke) + "\" stroke-width=\"" +
            coordinate(stroke_width) + "\" points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i) out_ += ' ';
        out_ += coordinate(points[i].first) + "," + coordinate(points[i].second);
    }
    out_ += "\"/>\n";
}

void SvgCanvas::circle(double cx, double cy, double radius, std::string_view fill, std::string_view hover) {
    out_ += "<circle cx=\"" + coordinate(cx) + "\" cy=\"" + coordinate(cy) + "\" r=\"" + coordinate(radius) +
            "\" fill=\"" + xml_escaped(fill) + "\"";
    append_hover(hover);
    if (!hover.empty()) out_ += "</circle>\n";
}

void SvgCanvas::text(double x, double y, std::string_view text, TextAnchor anchor, double size, double rotation,
                     bool bold) {
    out_ += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" font-size=\"" + coordinate(size) + "\"";
    if (anchor != TextAnchor::start)
        out_ += anchor == TextAnchor::middle ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
    if (rotation != 0)
        out_ += " transform=\"rotate(" + coordinate(rotation) + " " + coordinate(x) + " " + coordinate(y) + ")\"";
    if (bold) out_ += " font-weight=\"bold\"";
    out_ += ">" + xml_escaped(text) + "</text>\n";
}

void SvgCanvas::begin_group(std::string_view hover) {
    out_ += "<g>";
    if (!hover.empty()) out_ += "<title>" + xml_escaped(hover) + "</title>";
}

void SvgCanvas::end_group() { out_ += "</g>\n"; }

std::string SvgCanvas::finish() && {
    out_ += "</svg>\n";
    return std::move(out_);
}

}  // namespace tabulome
