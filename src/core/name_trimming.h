#pragma once
// Hiding characters at either end of sample names and column headers. The
// shown names are always recomputed from the untrimmed ones, so trimming never
// accumulates.

#include <cstddef>
#include <string_view>

namespace tabulome {

// The up-down controls count from 0 to 100.
inline constexpr int kMaxTrimCount = 100;

// Drops the first `front` characters, then the last `back` of what is left;
// counts beyond the length give the empty text.
std::string_view trim_name(std::string_view text, std::size_t front, std::size_t back);

}  // namespace tabulome
