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
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_number.h"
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
    return columns;
}

// Puts a table's values into the matrix's form (put_in_matrix_form) and
// counts those with several decimal marks for the table's warning.
struct ValueWriter {
    std::string_view decimal_separator;
    ParsedTable::FieldCounts& counts;
    // Returns the value's new length.
    std::size_t operator()(char* text, std::size_t length) const {
        TableValue kind;
        const std::size_t written = put_in_matrix_form(text, length, decimal_separator, kind);
        if (kind == TableValue::grouped && counts.grouped++ == 0) counts.first_grouped.assign(text, written);
        return written;
    }
};

}  // namespace tabulome
