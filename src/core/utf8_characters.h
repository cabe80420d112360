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

// The length of the well-formed UTF-8 sequence at byte `i`, 0 when none
// starts there. The second byte's range rules out overlong forms, surrogates
// and code points beyond U+10FFFF.
constexpr std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[k])); };
    const unsigned lead = byte(i);
    if (lead < 0x80) return 1;
    unsigned low = 0x80, high = 0xBF;
    std::size_t length = 0;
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
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!is_continuation_byte(text[i + k])) return 0;
    return length;
}

}  // namespace tabulome
