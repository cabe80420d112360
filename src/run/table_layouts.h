#pragma once
// The layouts of tables that common programs write: for each, the settings
// that read its tables (pattern, separator, columns, sample naming and
// combining; for wide tables the sample columns, further identifier columns
// and the conditions its users apply), so that a user who knows the program
// need not know the columns. Both front ends fill their settings from this
// one list.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_error.h"
#include "run/run_settings.h"

namespace tabulome {

// A short list of a layout's texts, in their order: up to N, the places
// after the last one empty, so that the layouts stay one constant table.
template <std::size_t N>
struct LayoutTexts {
    std::array<std::string_view, N> places;
    constexpr auto begin() const { return places.begin(); }
    constexpr auto end() const { return std::find(places.begin(), places.end(), std::string_view{}); }
    constexpr bool empty() const { return places.front().empty(); }
};

// A layout's file-name patterns.
using LayoutPatterns = LayoutTexts<4>;

struct ProgramLayout {
    std::string_view name;         // short and stable: the command line's word
    std::string_view description;  // one line, for the list and the window
    LayoutPatterns patterns;       // a file matching any of them is a table of the program
    std::string_view separator;    // empty: the comma
    std::string_view id_column;
    std::string_view value_column;   // empty for a wide table: its values are in its sample columns
    std::string_view sample_column;  // empty: a table per sample
    SampleNaming sample_names = SampleNaming::file;
    Combining combine = Combining::last;
    // Wide tables: the patterns of the header names that are samples.
    LayoutTexts<4> sample_columns = {};
    LayoutTexts<2> more_id_columns = {};  // after id_column, the identifier's further fields
    // "COLUMN OP VALUE" as --where reads them: the records the program's
    // users leave out (decoys, contaminants) fail one.
    LayoutTexts<4> conditions = {};
};

std::span<const ProgramLayout> table_layouts();

const ProgramLayout* find_table_layout(std::string_view name);

// "a, b, c": the names, for messages.
std::string table_layout_names();

// Sets what the layout sets; everything else in `input` stays.
void apply_table_layout(const ProgramLayout& layout, InputSettings& input);

// The patterns as InputSettings holds them.
std::vector<std::string> layout_patterns(const ProgramLayout& layout);

// Any of a layout's lists as InputSettings holds it.
template <std::size_t N>
std::vector<std::string> layout_texts(const LayoutTexts<N>& texts) {
    return {texts.begin(), texts.end()};
}

// Two lines per layout, its name and description, then the options it sets,
// as `--layout list` prints them.
std::string table_layout_listing(std::span<const ProgramLayout> layouts = table_layouts());

// Whether `column`, missing from a table, is one the layout chose and the
// settings still use (an option given beside the layout may have changed it):
// an identifier, value or sample column, the column of one of its conditions,
// or one of its sample columns' patterns that matched no column.
bool table_layout_expects(const ProgramLayout& layout, const InputSettings& input, std::string_view column);

// " — the layout NAME expects it", after a message that a column is missing.
std::string table_layout_note(const ProgramLayout& layout);

// The conversion's refusal of a table that lacks a column, naming the layout
// (may be null) when the column is one it chose and the settings still use;
// any other error as it is.
FileError with_layout_named(const FileError& error, const ProgramLayout* layout, const InputSettings& input);

}  // namespace tabulome
