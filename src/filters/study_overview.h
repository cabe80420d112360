#pragma once
// Computes the study overview's figures from the matrix as it stands, by the
// same rules as the filters: what the charts show is what the filters would
// do.

#include <atomic>
#include <optional>
#include <string_view>
#include <vector>

#include "core/output_matrix.h"
#include "core/overview_figures.h"
#include "filters/column_digest.h"
#include "filters/replicate_groups.h"
#include "filters/replicate_threshold.h"

namespace tabulome {

// What the curves are drawn for: the filters' fields as numbers, none where
// the field does not read as a number.
struct OverviewSettings {
    std::optional<long double> threshold;            // the absolute threshold x
    std::optional<long double> threshold_percentage; // y, marked on its curve
    std::optional<long double> replicate_threshold;  // T
    std::optional<long double> replicate_percentage; // P, marked when the mode is a percentage
};

// Raised through the computations when `cancel` is set, so a newer request
// can start at once.
struct OverviewCancelled {};

// Charts 1 and 2: one entry per sample, in matrix order.
std::vector<SampleFigures> sample_figures(const OutputMatrix& matrix, const ColumnDigest& digest,
                                          const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                          const std::atomic<bool>* cancel = nullptr);

// Chart 3, the absolute threshold: the columns build_threshold_list() would
// keep at x for y = 0..100.
FilterCurve threshold_curve(const OutputMatrix& matrix, const ColumnDigest& digest, const OverviewSettings& settings,
                            std::string_view decimal_separator);

// Chart 3, the replicate threshold: the columns build_replicate_marks() would
// keep at T in percentage mode for P = 0..100.
FilterCurve replicate_curve(const OutputMatrix& matrix, const ColumnDigest& digest,
                            const std::vector<Replicate>& replicates, const OverviewSettings& settings,
                            std::string_view decimal_separator);

// Chart 4. The matrix is read only for values beyond a float's range.
CorrelationFigures sample_correlation(const OutputMatrix& matrix, const ColumnDigest& digest,
                                      const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                      const std::atomic<bool>* cancel = nullptr);

// All four.
OverviewFigures study_overview(const OutputMatrix& matrix, const ColumnDigest& digest,
                               const std::vector<Replicate>& replicates, const OverviewSettings& settings,
                               std::string_view decimal_separator, const std::atomic<bool>* cancel = nullptr);

}  // namespace tabulome
