#pragma once
// How the table readers place a record's fields, shared by the text tables'
// reader (text/text_records.cpp) and the Parquet one
// (parquet/parquet_records.cpp): the chosen columns found by name, the message
// when one is missing, a value put into the matrix's form, and the 32-bit
// offsets they all use. Internal to the core's readers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_number.h"
#include "core/sample_columns.h"
#include "core/table_reader.h"
#include "core/text/record_splitting.h"

namespace tabulome {

inline constexpr std::uint32_t kOffsetLimit = std::numeric_limits<std::uint32_t>::max();

inline std::uint32_t to_u32(std::size_t n) {
    if (n > kOffsetLimit) throw std::length_error("a table holds more than 4 GiB of text");
    return static_cast<std::uint32_t>(n);
}

// "no column NAME (its columns: A, B, …)"
inline std::string missing_column_message(const std::string& name, const std::vector<std::string>& names) {
    constexpr std::size_t kListed = 50;  // a header of thousands of names would bury the message
    std::string text = "no column " + name + " (its columns: ";
    for (std::size_t i = 0; i < std::min(names.size(), kListed); ++i) text += (i ? ", " : "") + names[i];
    if (names.size() > kListed) text += ", … and " + std::to_string(names.size() - kListed) + " more";
    return text + ")";
}

// The table's positions of the columns chosen by name; the name of the first
// one missing from its header is left in `missing`.
struct TableColumns {
    std::size_t identifier, value, sample;
    std::string missing;
    std::vector<std::size_t> more_identifiers{}, conditions{};
    std::vector<SampleColumn> samples{};  // of a wide table
    // Whether the record is built from more than one identifier, value and sample column.
    bool any_more() const { return !more_identifiers.empty() || !conditions.empty() || !samples.empty(); }
    // One past the last column a record needs.
    std::size_t needed(bool with_samples) const {
        // A wide table reads no value column.
        std::size_t end = (samples.empty() ? std::max(identifier, value) : identifier) + 1;
        if (with_samples) end = std::max(end, sample + 1);
        for (const std::size_t p : more_identifiers) end = std::max(end, p + 1);
        for (const std::size_t p : conditions) end = std::max(end, p + 1);
        if (!samples.empty()) end = std::max(end, samples.back().position + 1);
        return end;
    }
};

inline TableColumns columns_of(const TableLayout& layout, const std::vector<std::string>& names) {
    TableColumns columns{layout.identifier_position, layout.value_position, layout.sample_position, {}};
    const auto find = [&](const std::optional<std::string>& name, std::size_t& position) {
        if (!name) return;
        if (const auto found = find_column(names, *name)) position = *found;
        else if (columns.missing.empty()) columns.missing = *name;
    };
    find(layout.identifier_name, columns.identifier);
    find(layout.value_name, columns.value);
    if (layout.sample_position != kNoSampleColumn) find(layout.sample_name, columns.sample);
    for (const ChosenColumn& chosen : layout.more_identifiers) {
        columns.more_identifiers.push_back(chosen.position);
        find(chosen.name, columns.more_identifiers.back());
    }
    for (const ColumnCondition& condition : layout.conditions) {
        columns.conditions.push_back(condition.column.position);
        find(condition.column.name, columns.conditions.back());
    }
    if (!layout.sample_patterns.empty()) {
        // The chosen columns are never samples, so that "*" takes every other one.
        std::vector<std::size_t> chosen{columns.identifier};
        chosen.insert(chosen.end(), columns.more_identifiers.begin(), columns.more_identifiers.end());
        chosen.insert(chosen.end(), columns.conditions.begin(), columns.conditions.end());
        columns.samples = find_sample_columns(names, layout.sample_patterns, chosen, layout.whole_path_sample_names);
        if (columns.samples.empty() && columns.missing.empty()) {
            columns.missing = "matching";
            for (std::size_t i = 0; i < layout.sample_patterns.size(); ++i)
                columns.missing += (i ? " or \"" : " \"") + layout.sample_patterns[i] + "\"";
        }
    }
    return columns;
}

// A record's identifier from several columns: their fields joined by "/",
// an empty field as nothing; " " (the empty cell) when all are empty.
inline void join_identifier(std::string_view first, std::span<const std::string_view> more, std::string& joined) {
    const auto part = [](std::string_view field) { return field == " " ? std::string_view{} : field; };
    joined.assign(part(first));
    bool any = !joined.empty();
    for (const std::string_view field : more) {
        joined += '/';
        joined += part(field);
        any = any || !part(field).empty();
    }
    if (!any) joined.assign(" ");
}

// A wide table's line gives a record per sample column, all pointing at one
// identifier text: it is numbered once per line, `firsts` holding each
// line's first record in order.
inline void number_wide_records(ParsedTable& table, IdentifierIndex& keys, const std::vector<std::size_t>& firsts) {
    const auto& records = table.records;
    keys.find_or_add_each(
        firsts.size(), [&](std::size_t f) { return table.identifier(records[firsts[f]]); },
        [&](std::size_t f, std::size_t number) {
            const std::size_t end = f + 1 < firsts.size() ? firsts[f + 1] : records.size();
            for (std::size_t i = firsts[f]; i < end; ++i) table.records[i].key = static_cast<std::uint32_t>(number);
        });
}

// Whether the record's fields meet every condition; the first one failed
// counts the record in `left_out`.
inline bool meets_conditions(const std::vector<ColumnCondition>& conditions, std::span<const std::string_view> fields,
                             std::string_view decimal_separator, std::vector<std::size_t>& left_out) {
    for (std::size_t k = 0; k < conditions.size(); ++k) {
        const std::string_view field = fields[k] == " " ? std::string_view{} : fields[k];
        if (!holds(conditions[k].condition, field, decimal_separator)) {
            ++left_out[k];
            return false;
        }
    }
    return true;
}

// Puts a table's values into the matrix's form (put_in_matrix_form) and
// counts those with several decimal marks for the table's warning; with
// `count_values`, also every value given and those that are no numbers (a
// value written as a number reads as one, and no other value does).
struct ValueWriter {
    std::string_view decimal_separator;
    ParsedTable::FieldCounts& counts;
    bool count_values = false;
    // Returns the value's new length.
    std::size_t operator()(char* text, std::size_t length) const {
        TableValue kind;
        const std::size_t written = put_in_matrix_form(text, length, decimal_separator, kind);
        if (kind == TableValue::grouped && counts.grouped++ == 0) counts.first_grouped.assign(text, written);
        // The empty field's cell " " is no value given.
        if (count_values && !(written == 1 && text[0] == ' ')) {
            ++counts.values;
            if (kind != TableValue::number && counts.not_numbers++ == 0) counts.first_not_number.assign(text, written);
        }
        return written;
    }
};

}  // namespace tabulome
