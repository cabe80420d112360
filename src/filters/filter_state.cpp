#include "filters/filter_state.h"

#include "core/cell_number.h"
#include "filters/filter_settings.h"
#include "filters/replicate_threshold.h"

namespace tabulome {

std::string numeric_field_default(NumericField field) {
    const ThresholdSettings threshold;
    const ReplicateRequirement replicate;
    switch (field) {
    case NumericField::threshold:
        return setting_number_text(threshold.threshold);
    case NumericField::threshold_percentage:
        return setting_number_text(threshold.percentage);
    case NumericField::replicate_threshold:
        return setting_number_text(replicate.threshold);
    case NumericField::replicate_count:
        return setting_number_text(replicate.count);
    case NumericField::replicate_percentage:
        return setting_number_text(replicate.percentage);
    }
    return {};
}

FilterState::FilterState(std::string decimal_separator) : decimal_separator_(std::move(decimal_separator)) {
    refresh_percentage_hint();
}

void FilterState::set_field_text(NumericField field, std::string text) {
    controls_.fields[static_cast<std::size_t>(field)] = std::move(text);
    if (field == NumericField::replicate_percentage) refresh_percentage_hint();
}

std::optional<long double> FilterState::read_field(std::string_view text) const {
    return read_cell_number(text, field_separator_.empty() ? decimal_separator_ : field_separator_);
}

void FilterState::refresh_percentage_hint() {
    percentage_hint_ = percentage_hint_table(controls_.field(NumericField::replicate_percentage),
                                             field_number(NumericField::replicate_percentage));
}

}  // namespace tabulome
