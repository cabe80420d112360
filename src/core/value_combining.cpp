#include "core/value_combining.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace tabulome {

std::string_view combining_text(Combining combining) {
    switch (combining) {
    case Combining::first:
        return "first";
    case Combining::sum:
        return "sum";
    case Combining::mean:
        return "mean";
    case Combining::min:
        return "min";
    case Combining::max:
        return "max";
    case Combining::last:
        break;
    }
    return "last";
}

std::optional<Combining> combining_from_text(std::string_view text) {
    for (const Combining combining :
         {Combining::last, Combining::first, Combining::sum, Combining::mean, Combining::min, Combining::max})
        if (text == combining_text(combining)) return combining;
    return std::nullopt;
}

std::string shortest_number_text(double value) {
    if (value == 0) return "0";
    // The shortest digits that read back as the value, as d.ddde±x; the
    // exponent is then written out as zeros or as the comma's place.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc()) throw std::logic_error("a number that does not print");
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    const bool negative = text.front() == '-';
    std::string digits;
    for (const char c : text.substr(0, e))
        if (c >= '0' && c <= '9') digits.push_back(c);
    const long exponent = std::strtol(std::string(text.substr(e + 1)).c_str(), nullptr, 10);
    // The comma stands after `point` digits.
    const long point = exponent + 1;
    std::string out = negative ? "-" : "";
    const auto count = static_cast<long>(digits.size());
    if (point <= 0) {
        out += "0,";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += ',';
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

std::optional<double> NumberCombiner::result(Combining combining) const {
    if (count_ == 0) return std::nullopt;
    switch (combining) {
    case Combining::sum:
        return sum_;
    case Combining::mean:
        return sum_ / static_cast<double>(count_);
    case Combining::min:
        return low_;
    case Combining::max:
        return high_;
    case Combining::last:
    case Combining::first:
        break;
    }
    return std::nullopt;
}

}  // namespace tabulome
