#pragma once
// The batch tool's --report: what the run gathers on its way for the
// report's summary (warnings, removed samples, the columns each filter
// keeps), and the page written at the end from the final matrix.

#include <string>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/quantification_errors.h"
#include "filters/preview_refresh.h"
#include "filters/replicate_groups.h"
#include "filters/study_overview.h"
#include "output/atomic_file.h"
#include "run/run_settings.h"

namespace tabulome::run {

class RunReport {
public:
    explicit RunReport(const RunSettings& settings) : settings_(settings) {}

    void take_tables(std::size_t count) { tables_read_ = count; }
    // A warning of the run, as the user was (or, quiet, would have been) told.
    void note(std::string_view text) { notes_.emplace_back(text); }
    // The matrix as converted.
    void take_converted(const OutputMatrix& matrix);
    // Filled by the removal of failed quantifications.
    std::vector<RemovedSample>& removed() { return removed_; }
    // The rows are final now, the names not yet trimmed: the replicate groups
    // are formed as the replicate threshold forms them.
    void take_samples(const OutputMatrix& matrix);
    // Filled by the filter steps.
    PreviewCounts& filter_counts() { return counts_; }

    // Computes the overview of the final matrix and makes the page: the
    // whole matrix, also where an .xls file holds only its first columns.
    void prepare(const OutputMatrix& matrix, std::string_view decimal_separator);
    // Writes the page into `file` (its target the --report file), which the
    // run commits together with the matrix; throws FileError.
    void write(AtomicFile& file) const;

private:
    const RunSettings& settings_;
    std::size_t tables_read_ = 0;
    std::vector<std::string> notes_;
    std::size_t converted_identifiers_ = 0;
    std::vector<RemovedSample> removed_;
    std::vector<Replicate> replicates_;
    FeatureSelection feature_;
    PreviewCounts counts_;
    std::string page_;
};

// The curves' settings: the run's filters where set, else the window's
// default field values.
OverviewSettings overview_settings(const FilterSettings& filters);

}  // namespace tabulome::run
