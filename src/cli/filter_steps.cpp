#include "cli/filter_steps.h"

#include <stdexcept>
#include <string>

#include "core/utf8_characters.h"
#include "filters/working_model.h"

namespace tabulome::cli {

namespace {

// Passes the model's reports on, but a message from a filter step means it
// could not do its work, which ends the run.
class StepObserver : public ModelObserver {
public:
    explicit StepObserver(ProgressObserver& outer) : outer_(outer) {}
    void message(std::string_view text) override { throw std::runtime_error(std::string(text)); }
    void status(std::string_view text) override { outer_.status(text); }

private:
    ProgressObserver& outer_;
};

// The field texts are what a user would type: the locale's decimal separator.
std::string field_text(const std::string& number, std::string_view decimal_separator) {
    std::string text;
    for (char ch : number) {
        if (ch == '.') text += decimal_separator;
        else text += ch;
    }
    return text;
}

}  // namespace

OutputMatrix run_filter_steps(OutputMatrix matrix, const FilterOptions& options, std::string_view decimal_separator,
                              ProgressObserver& observer) {
    StepObserver steps(observer);
    WorkingModel model(steps, std::string(decimal_separator), WorkingModel::Backup::none);
    model.take_conversion(std::move(matrix));
    auto set_field = [&](NumericField field, const std::optional<std::string>& value) {
        if (value) model.change_field(field, field_text(*value, decimal_separator));
    };

    if (options.threshold) {
        set_field(NumericField::threshold, options.threshold);
        set_field(NumericField::threshold_percentage, options.threshold_percent);
        model.set_use_threshold(true);
    }
    if (options.rep_threshold) {
        set_field(NumericField::replicate_threshold, options.rep_threshold);
        set_field(NumericField::replicate_count, options.rep_count);
        set_field(NumericField::replicate_percentage, options.rep_percent);
        model.select_replicate_mode(options.rep_count.has_value());
        if (options.rep_feature) {
            const auto [start, length] = *options.rep_feature;
            const std::size_t shown = character_count(model.feature_text());
            if (model.matrix().row_count() > 1 && (start >= shown || start + length > shown))
                throw UsageError("--rep-feature " + std::to_string(start) + ":" + std::to_string(length) +
                                 " lies outside the first sample name \"" + model.feature_text() + "\"");
            model.select_feature({start, length});
        }
        model.set_use_replicate(true);
    }
    if (options.merge) model.set_merge(true);
    if (options.filters_any()) model.apply_changes();

    if (options.trim_samples) {
        model.set_sample_trim_counts(options.trim_samples->first, options.trim_samples->second);
        model.set_trim_samples(true);
    }
    if (options.trim_headers) {
        model.set_header_trim_counts(options.trim_headers->first, options.trim_headers->second);
        model.set_trim_headers(true);
    }
    return model.release_matrix();
}

}  // namespace tabulome::cli
