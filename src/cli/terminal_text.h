#pragma once
// Messages on standard error quote file names and cell texts as they are. A
// name may hold control characters (an escape sequence recolours or clears the
// terminal), so those are shown escaped.

#include <string>
#include <string_view>

namespace tabulome::cli {

// The message with each line break as a space (the window's multi-line boxes
// become one line) and every other control character, C0, DEL and C1, written
// as \xHH or \uHHHH.
std::string terminal_text(std::string_view message);

}  // namespace tabulome::cli
