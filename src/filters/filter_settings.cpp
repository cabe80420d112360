#include "filters/filter_settings.h"

#include <charconv>
#include <system_error>

namespace tabulome {

std::string setting_number_text(long double value) {
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return ec == std::errc() ? std::string(digits, end) : std::string("?");
}

std::string setting_text(std::string_view symbol, long double value, std::optional<long double> default_value,
                         std::string_view unit) {
    std::string text = std::string(symbol) + " = " + setting_number_text(value) + std::string(unit);
    if (default_value && value == *default_value) text += " (default)";
    return text;
}

}  // namespace tabulome
