#include "cli/terminal_text.h"

#include <cstdio>

#include "core/utf8_characters.h"

namespace tabulome::cli {

std::string terminal_text(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    char code[8];
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte == '\r' || byte == '\n') {
            out.push_back(' ');
        } else if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        } else if (byte == 0xC2 && utf8_sequence_length(message, i) == 2 &&
                   static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: the C1 controls, CSI among them.
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(message[i + 1]));
            out += code;
            ++i;
        } else {
            out.push_back(message[i]);
        }
    }
    return out;
}

}  // namespace tabulome::cli
