#pragma once
// The numbers behind the study overview's four charts, as plain values: the
// window draws them with Qt Charts and the batch tool's report as SVG, and
// neither computes anything of its own.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tabulome {

// A box of a box plot. Quartiles by linear interpolation between the sorted
// values (position p·(n−1)); the whiskers reach the most extreme values that
// lie within 1.5 interquartile ranges of the box.
struct BoxFigures {
    double low_whisker = 0;
    double first_quartile = 0;
    double median = 0;
    double third_quartile = 0;
    double high_whisker = 0;
    std::size_t outliers = 0;  // values beyond the whiskers
};

// One sample, one matrix row below the header, in matrix order.
struct SampleFigures {
    std::string name;                       // the sample column's text
    std::int32_t group = 0;                 // replicate group; below 1: in no group
    std::size_t positive = 0;               // identifier cells that read as a number > 0
    std::optional<double> median_positive;  // median of those numbers
    std::optional<BoxFigures> log_box;      // of log10 of those numbers
};

// Identifier columns kept against a percentage 0, 1, ..., 100.
struct FilterCurve {
    std::vector<std::size_t> kept;  // 101 entries; empty when the curve cannot be drawn
    std::optional<double> marked;   // the percentage now in the filter's field
    std::string missing_reason;     // why `kept` is empty (a field that is not a number, no groups)
};

// Pearson correlation of log10 values between samples, over the identifiers
// both hold > 0. `r` is size × size, row after row, in matrix order; NaN where
// a pair has fewer than 3 such identifiers or no spread.
struct CorrelationFigures {
    std::size_t size = 0;
    std::vector<float> r;
    // Sample indices sorted by replicate group (samples in no group last),
    // matrix order within a group: the heat map's order.
    std::vector<std::size_t> order;
    float at(std::size_t a, std::size_t b) const { return r[a * size + b]; }
};

struct OverviewFigures {
    std::vector<SampleFigures> samples;
    // The replicate entries (samples plus the header row) for group_colour().
    std::size_t group_entries = 0;
    std::size_t identifiers = 0;  // identifier columns of the matrix
    FilterCurve threshold_curve;  // the absolute threshold x, percentage y
    FilterCurve replicate_curve;  // the replicate threshold T, share of a group
    CorrelationFigures correlation;
};

}  // namespace tabulome
