#pragma once
// Positions in names counted in characters, not bytes: the matrix holds UTF-8,
// and a user who hides three characters of "Protéine" means three letters.

#include <cstddef>
#include <string_view>

namespace tabulome {

constexpr bool is_continuation_byte(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

constexpr std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (char ch : text) count += !is_continuation_byte(ch);
    return count;
}

// The byte offset of the character at `position`, or text.size() when the
// text has fewer characters.
constexpr std::size_t byte_offset_of_character(std::string_view text, std::size_t position) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (is_continuation_byte(text[i])) continue;
        if (position == 0) return i;
        --position;
    }
    return text.size();
}

// Up to `length` characters from 0-based `start`; shorter at the end of the
// text, empty when `start` lies beyond it.
constexpr std::string_view character_slice(std::string_view text, std::size_t start, std::size_t length) {
    const std::size_t from = byte_offset_of_character(text, start);
    const std::string_view rest = text.substr(from);
    return rest.substr(0, byte_offset_of_character(rest, length));
}

}  // namespace tabulome
