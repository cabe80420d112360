#include "input_models.h"

#include <algorithm>
#include <limits>

namespace tabulome::fuzz {

namespace {

bool is_blank(char ch) {
    const auto code = static_cast<unsigned char>(ch);
    return code >= 1 && code <= 32;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Stands in for the commas of a record line split at another separator.
constexpr std::string_view kHiddenComma = "\xC2\xA7\xC2\xA7\xC2\xA7KommaErsetzung\xC2\xA7\xC2\xA7\xC2\xA7";

}  // namespace

std::vector<std::string> model_fields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto skip_blanks = [&] {
        while (i < n && is_blank(line[i])) ++i;
    };
    skip_blanks();
    while (i < n) {
        std::string field;
        if (line[i] == '"') {
            // Up to the first quote that is not one of a doubled pair.
            std::size_t from = i + 1;
            for (;;) {
                const std::size_t quote = line.find('"', from);
                if (quote == std::string_view::npos) {
                    field.append(line.substr(from));
                    i = n;
                    break;
                }
                field.append(line.substr(from, quote - from));
                if (quote + 1 < n && line[quote + 1] == '"') {
                    field += '"';
                    from = quote + 2;
                    continue;
                }
                i = quote + 1;
                break;
            }
        } else {
            const std::size_t start = i;
            while (i < n && !is_blank(line[i]) && line[i] != ',') ++i;
            field.assign(line.substr(start, i - start));
        }
        fields.push_back(std::move(field));
        skip_blanks();
        if (i < n && line[i] == ',') {
            if (i + 1 == n) fields.emplace_back();
            ++i;
            skip_blanks();
        }
    }
    return fields;
}

std::string replace_every(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, from.size()) == from) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string model_prepared_line(std::string_view line) {
    std::string kept;
    const std::size_t n = line.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (line[k] == ' ') {
            std::size_t a = k, b = k;
            while (a > 0 && line[a - 1] == ' ') --a;
            while (b < n && line[b] == ' ') ++b;
            const bool even = std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(k), '"') % 2 == 0;
            if (even && (a == 0 || line[a - 1] == ',' || b == n || line[b] == ',')) continue;
        }
        kept += line[k] == ' ' ? '_' : line[k];
    }
    return kept;
}

std::vector<std::string> model_record_cells(std::string_view line, const SeparatorOptions& options,
                                            std::size_t column_count, std::size_t max_cells) {
    std::string prepared(line);
    if (options.use_column_separator) {
        prepared = replace_every(prepared, ",", kHiddenComma);
        prepared = replace_every(prepared, options.diff_separator, ",");
    }
    std::vector<std::string> cells = model_fields(model_prepared_line(prepared));
    // Cells asked for go past the column count (a table's own header may
    // place a column there).
    const std::size_t limit = max_cells == std::numeric_limits<std::size_t>::max() ? column_count : max_cells;
    cells.resize(std::min(cells.size(), limit));
    for (std::string& cell : cells) {
        if (cell.empty()) cell = " ";
        if (options.use_column_separator) cell = replace_every(cell, kHiddenComma, ",");
    }
    return cells;
}

std::vector<std::string> model_header_names(std::string_view line, const SeparatorOptions& options) {
    std::string prepared(line);
    if (options.replace_header_commas) prepared = replace_every(prepared, ",", options.header_comma_replacer);
    if (options.use_column_separator) prepared = replace_every(prepared, options.diff_separator, ",");
    return model_fields(model_prepared_line(prepared));
}

std::vector<std::string> model_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        std::string line(text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start));
        std::erase(line, '\r');
        lines.push_back(std::move(line));
        if (lf == std::string_view::npos || lf + 1 == text.size()) break;
        start = lf + 1;
    }
    return lines;
}

namespace {

// The length of the well-formed UTF-8 sequence at the front, or 0. The
// ranges of the second byte rule out overlong forms, surrogates and code
// points past U+10FFFF.
std::size_t sequence_length(std::string_view bytes) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    auto within = [&](std::size_t k, unsigned low, unsigned high) {
        return k < bytes.size() && byte(k) >= low && byte(k) <= high;
    };
    const unsigned lead = byte(0);
    unsigned low = 0x80, high = 0xBF;
    std::size_t length;
    if (lead <= 0x7F) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (!within(1, low, high)) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!within(k, 0x80, 0xBF)) return 0;
    return length;
}

}  // namespace

std::size_t model_first_invalid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = sequence_length(bytes.substr(i));
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

std::vector<char32_t> model_code_points(std::string_view utf8) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t length = std::max<std::size_t>(sequence_length(utf8.substr(i)), 1);
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

std::string model_fold(std::string_view text) {
    std::string folded(text);
    for (char& ch : folded)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return folded;
}

bool separator_is_unambiguous(std::string_view separator) {
    return std::none_of(separator.begin(), separator.end(), [](char ch) {
        return is_digit(ch) || ch == '+' || ch == '-' || ch == 'e' || ch == 'E' || ch == ' ';
    });
}

std::optional<std::string> model_number_text(std::string_view cell, std::string_view separator) {
    // blanks* sign? digits (separator digits)? (e sign? digits+)? blanks*,
    // with a digit or the separator before the exponent.
    std::size_t i = 0;
    const std::size_t n = cell.size();
    auto digits = [&] {
        const std::size_t start = i;
        while (i < n && is_digit(cell[i])) ++i;
        return std::string(cell.substr(start, i - start));
    };
    while (i < n && cell[i] == ' ') ++i;
    std::string text;
    if (i < n && (cell[i] == '+' || cell[i] == '-')) text += cell[i++];
    const std::string whole = digits();
    std::string fraction;
    bool has_separator = false;
    if (!separator.empty() && cell.substr(i, separator.size()) == separator) {
        has_separator = true;
        i += separator.size();
        fraction = digits();
    }
    if (whole.empty() && !has_separator) return std::nullopt;
    text += whole.empty() ? "0" : whole;
    text += '.';
    text += fraction;
    if (i < n && (cell[i] == 'e' || cell[i] == 'E')) {
        ++i;
        text += 'e';
        if (i < n && (cell[i] == '+' || cell[i] == '-')) text += cell[i++];
        const std::string exponent = digits();
        if (exponent.empty()) return std::nullopt;
        text += exponent;
    }
    while (i < n && cell[i] == ' ') ++i;
    if (i != n) return std::nullopt;
    return text;
}

std::string model_matrix_value(std::string value, std::string_view separator) {
    for (const std::string_view mark : {std::string_view("."), std::string_view(","), separator}) {
        if (mark.empty() || !model_number_text(value, mark)) continue;
        const std::size_t at = value.find(mark);
        if (at != std::string::npos) value.replace(at, mark.size(), ",");
        return value;
    }
    return value;
}

bool model_grouped_value(std::string_view value) {
    std::size_t i = value.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    if (value[i] == '+' || value[i] == '-') ++i;
    const std::string_view rest = value.substr(i);
    if (rest.empty() || !is_digit(rest.front()) || !is_digit(rest.back())) return false;
    if (rest.find_first_not_of("0123456789.,") != std::string_view::npos) return false;
    return std::count(rest.begin(), rest.end(), '.') + std::count(rest.begin(), rest.end(), ',') >= 2;
}

}  // namespace tabulome::fuzz
