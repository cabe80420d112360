#include "core/sample_columns.h"

#include <algorithm>

#include "core/glob_match.h"
#include "core/identifier_rule.h"

namespace tabulome {

namespace {

// A space matches an underscore, as the column list shows a header's spaces.
char folded(char ch) { return ch == ' ' ? '_' : fold_ascii(ch); }

// The start of the UTF-8 character that ends before `end`.
std::size_t char_start_before(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && end - i < 4) --i;
    return i;
}

}  // namespace

std::optional<std::string_view> starred_part(std::string_view name, std::string_view pattern) {
    if (!glob_matches(name, pattern, folded)) return std::nullopt;
    const std::size_t first_star = pattern.find('*');
    if (first_star == std::string_view::npos) return name;
    // Before the first star and after the last one the pattern holds no
    // star, so each matches a fixed run at its end of the name.
    std::size_t begin = 0;
    for (std::size_t p = 0; p < first_star; p += utf8_char_length(pattern, p)) begin += utf8_char_length(name, begin);
    const std::size_t last_star = pattern.rfind('*');
    std::size_t end = name.size();
    for (std::size_t p = pattern.size(); p > last_star + 1;) {
        p = char_start_before(pattern, p);
        end = char_start_before(name, end);
    }
    // The runs cannot overlap in a match; kept safe all the same.
    if (end < begin) end = begin;
    return name.substr(begin, end - begin);
}

std::vector<SampleColumn> find_sample_columns(const std::vector<std::string>& names,
                                              std::span<const std::string> patterns,
                                              std::span<const std::size_t> excluded, bool whole_paths) {
    std::vector<SampleColumn> found;
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (std::find(excluded.begin(), excluded.end(), c) != excluded.end()) continue;
        for (const std::string& pattern : patterns) {
            const std::optional<std::string_view> part = starred_part(names[c], pattern);
            if (!part) continue;
            std::string_view name = *part;
            if (!whole_paths) {
                const std::size_t cut = name.find_last_of("/\\");
                if (cut != std::string_view::npos && cut + 1 < name.size()) name.remove_prefix(cut + 1);
            }
            found.push_back({c, std::string(name)});
            break;
        }
    }
    return found;
}

}  // namespace tabulome
