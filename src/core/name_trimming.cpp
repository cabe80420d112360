#include "core/name_trimming.h"

#include "core/utf8_characters.h"

namespace tabulome {

std::string_view trim_name(std::string_view text, std::size_t front, std::size_t back) {
    const std::string_view rest = text.substr(byte_offset_of_character(text, front));
    const std::size_t left = character_count(rest);
    return back >= left ? std::string_view{} : rest.substr(0, byte_offset_of_character(rest, left - back));
}

}  // namespace tabulome
