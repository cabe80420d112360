#pragma once
// Two identifiers are the same when they have the same length and the same
// characters, the letters a to z matched regardless of case (accented letters
// and everything else must be identical). The same folding serves every
// case-insensitive comparison of the program.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabulome {

constexpr char fold_ascii(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch; }

constexpr bool same_identifier(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
    return true;
}

// Hash and equality for hash containers keyed by identifiers; they accept
// views so that a lookup allocates nothing.
struct IdentifierHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = 1469598103934665603ULL;  // FNV-1a over the folded bytes
        for (char ch : s) {
            h ^= static_cast<unsigned char>(fold_ascii(ch));
            h *= 1099511628211ULL;
        }
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

struct IdentifierEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return same_identifier(a, b); }
};

}  // namespace tabulome
