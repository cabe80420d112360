#pragma once
// Texts packed as the programs that write tables pack them: a gzip member
// and a zstd frame, for the checks and tests of packed tables. A packer that
// fails aborts: the input is the check's own.

#include <string>
#include <string_view>

namespace tabulome::fuzz {

std::string gzip_member(std::string_view text);
std::string zstd_frame(std::string_view text);

}  // namespace tabulome::fuzz
