#pragma once
// Input files are bytes: UTF-8 when they are valid UTF-8, otherwise
// Windows-1252, the code page of the instrument PCs. The matrix holds UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulome {

// Appends one code point, encoded as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

bool is_valid_utf8(std::string_view bytes);
// The offset of the first byte that does not belong to valid UTF-8, or npos.
std::size_t first_invalid_utf8(std::string_view bytes);

std::string windows1252_to_utf8(std::string_view bytes);

// Decodes in place: leaves valid UTF-8 as it is (without a leading byte-order
// mark), converts anything else from Windows-1252. Returns the offset of the
// first byte that was not UTF-8, or npos when the text was UTF-8.
std::size_t decode_input_text(std::string& bytes);

// The text in UTF-16, each byte that is not part of valid UTF-8 (overlong
// forms and surrogates included) replaced by U+FFFD; and its length in UTF-16
// units, as spreadsheets count characters.
std::u16string to_utf16(std::string_view utf8);
std::size_t utf16_length(std::string_view utf8);

// A file name's bytes as text, decoded as table contents are: the form that
// sample names and displayed paths take.
std::string decode_file_name(std::string_view bytes);

}  // namespace tabulome
