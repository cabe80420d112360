#include "filters/replicate_groups.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_map>

#include "core/identifier_rule.h"
#include "core/utf8_characters.h"

namespace tabulome {

namespace {

// A name split into its characters, each a view of its UTF-8 bytes.
std::vector<std::string_view> characters_of(std::string_view name) {
    std::vector<std::string_view> characters;
    std::size_t i = 0;
    while (i < name.size()) {
        std::size_t j = i + 1;
        while (j < name.size() && is_continuation_byte(name[j])) ++j;
        characters.push_back(name.substr(i, j - i));
        i = j;
    }
    return characters;
}

}  // namespace

FeatureSelection auto_select_replicate_feature(const std::vector<std::string_view>& shown_names) {
    if (shown_names.empty()) return {};
    std::vector<std::vector<std::string_view>> names;
    names.reserve(shown_names.size());
    std::size_t shortest = std::numeric_limits<std::size_t>::max();
    for (std::string_view name : shown_names) {
        names.push_back(characters_of(name));
        shortest = std::min(shortest, names.back().size());
    }
    if (shortest == 0) return {};
    auto all_agree = [&](std::size_t position) {
        return std::all_of(names.begin(), names.end(),
                           [&](const auto& n) { return n[position] == names[0][position]; });
    };
    std::size_t d = 0;  // 0-based here
    while (d < shortest && all_agree(d)) ++d;
    if (d == shortest) return {shortest - 1, 1};
    std::size_t e = d + 1;
    while (e < shortest && !all_agree(e)) ++e;
    return {d, e - d};
}

std::int32_t regroup_replicates(const std::vector<std::string>& untrimmed_names, FeatureSelection selection,
                                std::size_t hidden_front, std::vector<Replicate>& replicates) {
    const std::size_t rows = untrimmed_names.size();
    replicates.assign(rows, Replicate{});
    for (std::size_t i = 1; i < rows; ++i)
        replicates[i].feature = character_slice(untrimmed_names[i], selection.start + hidden_front, selection.length);
    std::unordered_map<std::string_view, std::int32_t, IdentifierHash, IdentifierEqual> groups;
    std::int32_t count = 0;
    for (std::size_t i = 1; i < rows; ++i) {
        auto [entry, added] = groups.try_emplace(replicates[i].feature, count + 1);
        if (added) ++count;
        replicates[i].group_index = entry->second;
    }
    return count;
}

std::string replicate_list_text(const std::vector<Replicate>& replicates) {
    std::string text;
    for (const Replicate& r : replicates) {
        text += r.feature;
        text += '=';
        text += std::to_string(r.group_index);
        text += '\r';
    }
    return text;
}

std::optional<std::int32_t> parse_group_number(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text.remove_prefix(first);
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    for (char ch : text) {
        value = value * 10 + (ch - '0');
        if (value > std::int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

GroupColumnEdit take_group_column(std::vector<std::string>& cells, std::vector<Replicate>& replicates) {
    GroupColumnEdit edit;
    const std::size_t rows = std::min(cells.size(), replicates.size());
    for (std::size_t i = 1; i < rows; ++i) {
        const std::string old_text = std::to_string(replicates[i].group_index);
        if (same_identifier(cells[i], old_text)) continue;
        edit.change_list += "Row: " + std::to_string(i) + " Repindex" + old_text + " new:" + cells[i] + "\r";
        if (const auto number = parse_group_number(cells[i])) {
            replicates[i].group_index = *number;
        } else {
            edit.invalid_messages.push_back(cells[i] + std::string(kNotValidIntegerSuffix));
            cells[i] = old_text;
        }
    }
    return edit;
}

std::vector<Replicate> replicate_groups_of(const OutputMatrix& matrix, const std::optional<FeatureSelection>& feature,
                                           FeatureSelection* used) {
    // Row 0's entry stands for the header row, as in the working model.
    std::vector<std::string> names(matrix.row_count());
    for (std::size_t r = 0; r < names.size(); ++r) names[r] = matrix.cell(kSampleColumn, r);
    FeatureSelection selection;
    if (feature) {
        selection = *feature;
    } else {
        const std::vector<std::string_view> samples(names.begin() + (names.empty() ? 0 : 1), names.end());
        selection = auto_select_replicate_feature(samples);
    }
    if (used) *used = selection;
    std::vector<Replicate> replicates;
    regroup_replicates(names, selection, 0, replicates);
    return replicates;
}

}  // namespace tabulome
