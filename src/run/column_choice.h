#pragma once
// The columns a run chooses, each given as a header name or as "#N": how
// each table finds it, and its position in the first header. Both front ends
// choose their columns this way.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabulome::run {

// The name of a column given as a name, read as the headers' names are; none
// for the "#N" form, which keeps its position in every table.
std::optional<std::string> column_by_name(std::string_view column);

// The position of a column given as a header name (exact, else under the
// a-to-z folding) or as "#N" (0-based). Throws UsageError naming the flag and
// listing the header's names.
std::size_t resolve_column(std::string_view flag, std::string_view column, const std::vector<std::string>& names,
                           std::string_view file);

// Throws UsageError, listing the header's names, when no column of `names`
// but the `chosen` ones matches one of the sample columns' patterns.
void check_sample_columns(std::span<const std::string> patterns, const std::vector<std::string>& names,
                          std::span<const std::size_t> chosen, std::string_view file);

}  // namespace tabulome::run
