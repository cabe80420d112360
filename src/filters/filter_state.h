#pragma once
// The state of the three filters: their switches and the settled texts of
// their numeric fields, the column marks they build, the "after filter operations"
// figure, and the file-name parts of the filters applied since the last
// reset, which the Excel export proposes as the file name.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filters/column_marks.h"
#include "filters/filter_settings.h"

namespace tabulome {

// The numeric edit fields of the filter panel.
enum class NumericField { threshold, threshold_percentage, replicate_threshold, replicate_count, replicate_percentage };
inline constexpr std::size_t kNumericFieldCount = 5;
// A field's text before anything is typed: the run settings' default for it.
std::string numeric_field_default(NumericField field);
inline constexpr std::string_view kOnlyNumbersMessage = "Only numbers allowed in this field.";

struct FilterControls {
    bool use_threshold = false;
    bool use_replicate = false;
    bool merge = false;
    bool absolute_mode = false;  // replicate threshold: absolute count, else percentage
    bool auto_selection = true;  // replicate defining feature chosen automatically
    std::array<std::string, kNumericFieldCount> fields{
        numeric_field_default(NumericField::threshold), numeric_field_default(NumericField::threshold_percentage),
        numeric_field_default(NumericField::replicate_threshold), numeric_field_default(NumericField::replicate_count),
        numeric_field_default(NumericField::replicate_percentage)};
    const std::string& field(NumericField f) const { return fields[static_cast<std::size_t>(f)]; }
};

class FilterState {
public:
    explicit FilterState(std::string decimal_separator);

    FilterControls& controls() { return controls_; }
    const FilterControls& controls() const { return controls_; }
    ColumnMarks& marks() { return marks_; }
    const ColumnMarks& marks() const { return marks_; }

    // The field's settled text; the percentage's hint table follows it.
    void set_field_text(NumericField field, std::string text);
    // A text read as a number with the fields' decimal separator, or nothing.
    std::optional<long double> read_field(std::string_view text) const;
    // The field's settled text read so.
    std::optional<long double> field_number(NumericField field) const { return read_field(controls_.field(field)); }
    void refresh_percentage_hint();
    const std::string& percentage_hint() const { return percentage_hint_; }

    // "Apply changes" adds the switched-on filters and their settings to the
    // file-name parts of the applied filters; "Reset all" clears them.
    FileNameParts& applied_filters() { return parameters_; }
    const FileNameParts& applied_filters() const { return parameters_; }
    void forget_applied_filters() { parameters_ = FileNameParts{}; }

    // The "after filter operations" figure; empty after a conversion.
    std::optional<std::size_t>& kept_count() { return kept_count_; }
    std::optional<std::size_t> kept_count() const { return kept_count_; }
    // The mark states of the last column deletion, one per position before it.
    std::vector<std::string>& deletion_states() { return deletion_states_; }
    const std::vector<std::string>& deletion_states() const { return deletion_states_; }
    const std::string& decimal_separator() const { return decimal_separator_; }
    // What the fields' texts are read with: the user's own decimal separator,
    // whatever the values' is. Unset: the values'.
    void set_field_separator(std::string separator) { field_separator_ = std::move(separator); }

private:
    std::string decimal_separator_;
    std::string field_separator_;
    FilterControls controls_;
    ColumnMarks marks_;
    FileNameParts parameters_;
    std::optional<std::size_t> kept_count_;
    std::vector<std::string> deletion_states_;
    std::string percentage_hint_;
};

}  // namespace tabulome
