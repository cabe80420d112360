#include "core/sample_columns.h"

#include <algorithm>

#include "core/identifier_rule.h"

namespace tabulome {

namespace {

// How many bytes the UTF-8 character at `i` takes (1 for a stray byte).
std::size_t char_length(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(n, s.size() - i);
}

char folded(char ch) { return ch == ' ' ? '_' : fold_ascii(ch); }

// Whether `pattern`'s character at `p` (no star) matches `name`'s at `s`;
// both lengths are those of the characters there.
bool same_char(std::string_view pattern, std::size_t p, std::size_t lp, std::string_view name, std::size_t s,
               std::size_t ls) {
    if (lp == 1 && pattern[p] == '?') return true;
    if (lp != ls) return false;
    for (std::size_t k = 0; k < lp; ++k)
        if (folded(pattern[p + k]) != folded(name[s + k])) return false;
    return true;
}

// The whole-name match, the last star taking one more character on each
// retry, as the file-name patterns match.
bool matches(std::string_view name, std::string_view pattern) {
    std::size_t p = 0, s = 0;
    std::size_t star = std::string_view::npos, mark = 0;
    while (s < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = s;
            continue;
        }
        if (p < pattern.size()) {
            const std::size_t lp = char_length(pattern, p), ls = char_length(name, s);
            if (same_char(pattern, p, lp, name, s, ls)) {
                p += lp;
                s += ls;
                continue;
            }
        }
        if (star == std::string_view::npos) return false;
        p = star + 1;
        mark += char_length(name, mark);
        s = mark;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The start of the UTF-8 character that ends before `end`.
std::size_t char_start_before(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && end - i < 4) --i;
    return i;
}

}  // namespace

std::optional<std::string_view> starred_part(std::string_view name, std::string_view pattern) {
    if (!matches(name, pattern)) return std::nullopt;
    const std::size_t first_star = pattern.find('*');
    if (first_star == std::string_view::npos) return name;
    // Before the first star and after the last one the pattern holds no
    // star, so each matches a fixed run at its end of the name.
    std::size_t begin = 0;
    for (std::size_t p = 0; p < first_star; p += char_length(pattern, p)) begin += char_length(name, begin);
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
