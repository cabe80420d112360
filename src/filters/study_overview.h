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
    std::optional<long double> threshold;             // the absolute threshold x
    std::optional<long double> threshold_percentage;  // y, marked on its curve
    std::optional<long double> replicate_threshold;   // T
    std::optional<long double> replicate_percentage;  // P, marked when the mode is a percentage
};

// Raised through the computations when `cancel` is set, so a newer request
// can start at once.
struct OverviewCancelled {};

// The computations read the digest's floats (made from `matrix` with the
// same decimal separator) and the cell texts only where a float cannot tell
// exactly; they use both cores on a large matrix.

// Charts 1 and 2: one entry per sample, in matrix order. The median is that
// of the exact values; the box is of log10 of the values as floats.
std::vector<SampleFigures> sample_figures(const OutputMatrix& matrix, const ColumnDigest& digest,
                                          const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                          const std::atomic<bool>* cancel = nullptr);

// Chart 3, the absolute threshold: the columns build_threshold_list() would
// keep at x for y = 0..100, y marked. Without x, no points and the reason
// "The absolute threshold value is not a number."
FilterCurve threshold_curve(const OutputMatrix& matrix, const ColumnDigest& digest, const OverviewSettings& settings,
                            std::string_view decimal_separator);

// Chart 3, the replicate threshold: the columns build_replicate_marks() would
// keep at T in percentage mode for P = 0..100, P marked. No points without T
// ("The replicate threshold is not a number.") or while no sample is in a
// group ("No sample is in a replicate group."; the filter would keep all).
FilterCurve replicate_curve(const OutputMatrix& matrix, const ColumnDigest& digest,
                            const std::vector<Replicate>& replicates, const OverviewSettings& settings,
                            std::string_view decimal_separator);

// Chart 4. The matrix is read only for values beyond a float's range. The
// sums are of floats: a correlation is within about 1e-5 of the exact one,
// and a sample counts as without spread over a pair's identifiers when its
// spread is within their rounding.
CorrelationFigures sample_correlation(const OutputMatrix& matrix, const ColumnDigest& digest,
                                      const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                      const std::atomic<bool>* cancel = nullptr);

// All four, the cells read as numbers > 0 found once for charts 1, 2 and 4.
OverviewFigures study_overview(const OutputMatrix& matrix, const ColumnDigest& digest,
                               const std::vector<Replicate>& replicates, const OverviewSettings& settings,
                               std::string_view decimal_separator, const std::atomic<bool>* cancel = nullptr);

}  // namespace tabulome
