#include "run/column_choice.h"

#include <algorithm>
#include <charconv>

#include "core/sample_columns.h"
#include "core/text/record_splitting.h"
#include "run/command_line.h"

namespace tabulome::run {

namespace {

// The names a message lists of a header at most.
constexpr std::size_t kListedHeaderNames = 50;

bool is_position(std::string_view column) {
    std::size_t position = 0;
    const auto* end = column.data() + column.size();
    return column.starts_with('#') && column.size() > 1 && std::from_chars(column.data() + 1, end, position).ptr == end;
}

// "#0 "A", #1 "B", …", cut where a header of millions of names would bury the message.
std::string listing(const std::vector<std::string>& names) {
    std::string text;
    const std::size_t shown = std::min(names.size(), kListedHeaderNames);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) text += ", ";
        text += "#" + std::to_string(i) + " \"" + names[i] + "\"";
    }
    if (shown < names.size()) text += " … and " + std::to_string(names.size() - shown) + " more";
    return text;
}

}  // namespace

std::optional<std::string> column_by_name(std::string_view column) {
    if (is_position(column)) return std::nullopt;
    return column_name_of(column);
}

std::size_t resolve_column(std::string_view flag, std::string_view column, const std::vector<std::string>& names,
                           std::string_view file) {
    if (column.starts_with('#') && column.size() > 1) {
        std::size_t position = 0;
        const auto* end = column.data() + column.size();
        const auto [ptr, ec] = std::from_chars(column.data() + 1, end, position);
        if (ec == std::errc() && ptr == end) {
            if (position < names.size()) return position;
            throw UsageError(std::string(flag) + ": column " + std::string(column) + " is past the last column of " +
                             std::string(file) + "; its columns are: " + listing(names));
        }
    }
    if (const auto position = find_column(names, column_name_of(column))) return *position;
    throw UsageError(std::string(flag) + ": no column \"" + std::string(column) + "\" in the header of " +
                     std::string(file) + "; its columns are: " + listing(names));
}

void check_sample_columns(std::span<const std::string> patterns, const std::vector<std::string>& names,
                          std::span<const std::size_t> chosen, std::string_view file) {
    if (!find_sample_columns(names, patterns, chosen, false).empty()) return;
    std::string wanted;
    for (const std::string& pattern : patterns) wanted += (wanted.empty() ? "\"" : " or \"") + pattern + "\"";
    throw UsageError("--sample-columns: no column of the header of " + std::string(file) + " matches " + wanted +
                     "; its columns are: " + listing(names));
}

}  // namespace tabulome::run
