#pragma once
// Glob patterns matched against whole names, for the file search and for the
// sample columns of wide tables: "*" stands for any run of characters, "?"
// for one character (UTF-8, not a byte), and every other character of the
// pattern must equal the name's once both are mapped byte by byte by `fold`.

#include <cstddef>
#include <string_view>

namespace tabulome {

// Length in bytes of the UTF-8 character starting at i (a stray byte counts
// as one character).
inline std::size_t utf8_char_length(std::string_view s, std::size_t i) {
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

template <class Fold>
bool glob_matches(std::string_view name, std::string_view pattern, Fold fold) {
    const auto same_char = [&](std::size_t p, std::size_t lp, std::size_t s, std::size_t ls) {
        if (lp == 1 && pattern[p] == '?') return true;
        if (lp != ls) return false;
        for (std::size_t k = 0; k < lp; ++k)
            if (fold(pattern[p + k]) != fold(name[s + k])) return false;
        return true;
    };
    std::size_t p = 0, s = 0;
    std::size_t star = std::string_view::npos, mark = 0;
    while (s < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = s;
            continue;
        }
        if (p < pattern.size()) {
            const std::size_t lp = utf8_char_length(pattern, p), ls = utf8_char_length(name, s);
            if (same_char(p, lp, s, ls)) {
                p += lp;
                s += ls;
                continue;
            }
        }
        if (star == std::string_view::npos) return false;
        // Let the last star take one more character and try again.
        p = star + 1;
        mark += utf8_char_length(name, mark);
        s = mark;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace tabulome
