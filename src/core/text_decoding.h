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

std::string windows1252_to_utf8(std::string_view bytes);

// Decodes in place: leaves valid UTF-8 as it is (without a leading byte-order
// mark), converts anything else from Windows-1252.
void decode_input_text(std::string& bytes);

}  // namespace tabulome
