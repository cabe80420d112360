#include "cli/filter_steps.h"

#include <string>

#include "run/command_line.h"

namespace tabulome::cli {

OutputMatrix run_filter_steps(OutputMatrix matrix, const FilterSettings& settings, std::string_view decimal_separator,
                              ProgressObserver& observer, PreviewCounts* counts) {
    // Kept for the message of a feature that does not fit it.
    const std::string first_name(matrix.row_count() > 1 ? matrix.cell(kSampleColumn, 1) : std::string_view{});
    try {
        return run_filter_pipeline(std::move(matrix), settings, decimal_separator, observer, counts);
    } catch (const FilterError& error) {
        // The message names the option as it is written.
        if (error.setting() == FilterSetting::replicate_feature && settings.replicate && settings.replicate->feature)
            throw UsageError("--rep-feature " + std::to_string(settings.replicate->feature->start) + ":" +
                             std::to_string(settings.replicate->feature->length) +
                             " lies outside the first sample name \"" + first_name + "\"");
        throw;
    }
}

}  // namespace tabulome::cli
