// The study overview's figures on small matrices worked out by hand, the
// filter curves against the filters themselves, and the correlation against
// a plain double-precision loop.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/cell_number.h"
#include "filters/replicate_threshold.h"
#include "filters/study_overview.h"
#include "filters/threshold_filter.h"
#include "matrix_fixture.h"

namespace tabulome {
namespace {

using testing::matrix_of;

std::vector<Replicate> groups(const std::vector<std::int32_t>& of_rows) {
    std::vector<Replicate> replicates(of_rows.size() + 1);
    for (std::size_t i = 0; i < of_rows.size(); ++i) replicates[i + 1].group_index = of_rows[i];
    return replicates;
}

// --- charts 1 and 2 ---

// Boxes of logs of floats: within a float's precision of the exact logs.
void expect_box_near(const BoxFigures& box, const BoxFigures& expected) {
    const double tolerance = 1e-6;
    EXPECT_NEAR(box.low_whisker, expected.low_whisker, tolerance);
    EXPECT_NEAR(box.first_quartile, expected.first_quartile, tolerance);
    EXPECT_NEAR(box.median, expected.median, tolerance);
    EXPECT_NEAR(box.third_quartile, expected.third_quartile, tolerance);
    EXPECT_NEAR(box.high_whisker, expected.high_whisker, tolerance);
    EXPECT_EQ(box.outliers, expected.outliers);
}

TEST(SampleFigures, CountsPositiveCellsAndDescribesTheirLogarithms) {
    // Decimal comma. s1: 10, 100, 1000 (no "x", "-5" or "0"); s3 holds
    // nothing above 0; s4's "1e-50" is above 0 though no float is, "-0" and
    // "0,000" are not.
    const OutputMatrix matrix = matrix_of({
        "Sample|ID|A|B|C|D|E|F",
        "s1|1|10|100|1000|0|x|-5",
        "s2|2|1|10|100|1000|10000|100000",
        "s3|3|0|0|0|0|0|-1",
        "s4|4|1e-50|0,5|0|-0|0,000|2",
        "s5|5|1|1|1|1|1000|0",
        "s6|6|1,00000003|1,00000001|1,00000002|0|0|0",
    });
    const auto figures = sample_figures(matrix, ColumnDigest(matrix, ","), groups({2, 1, 0, -1, 1}), ",");

    struct Expected {
        std::size_t positive;
        double median;
        BoxFigures box;  // low whisker, Q1, median, Q3, high whisker, outliers
    };
    const double log_half = std::log10(0.5);
    const Expected expected[] = {
        // logs 1 2 3: Q1 at position 0.5 is 1.5, Q3 at 1.5 is 2.5; fences 0 and 4.
        {3, 100, {1, 1.5, 2, 2.5, 3, 0}},
        // logs 0..5, median (100 + 1000) / 2: quartiles at 1.25 and 3.75,
        // IQR 2.5, fences -2.5 and 7.5.
        {6, 550, {0, 1.25, 2.5, 3.75, 5, 0}},
        {0, 0, {}},
        // logs -50, log 0.5, log 2 = -log 0.5: Q1 halfway from -50 to log 0.5,
        // Q3 halfway from log 0.5 to log 2, which is 0; the fences lie beyond.
        {3, 0.5, {-50, (-50 + log_half) / 2, log_half, 0, -log_half, 0}},
        // logs 0 0 0 0 3: no spread, so 3 lies beyond the whisker at 0.
        {5, 1, {0, 0, 0, 0, 0, 1}},
        // Three values with the same float, 1: the median is read exactly.
        {3, 1.00000002, {0, 0, 0, 0, 0, 0}},
    };
    ASSERT_EQ(figures.size(), 6u);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const SampleFigures& f = figures[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.name, "s" + std::to_string(i + 1));
        EXPECT_EQ(f.positive, e.positive);
        ASSERT_EQ(f.median_positive.has_value(), e.positive > 0);
        ASSERT_EQ(f.log_box.has_value(), e.positive > 0);
        if (!e.positive) continue;
        EXPECT_DOUBLE_EQ(*f.median_positive, e.median);
        expect_box_near(*f.log_box, e.box);
    }
    EXPECT_EQ(figures[0].group, 2);
    EXPECT_EQ(figures[3].group, -1);
    EXPECT_EQ(figures[5].group, 0) << "a row beyond the replicate entries is in no group";
}

TEST(SampleFigures, WhiskersStopAtTheLastValueWithinOneAndAHalfBoxes) {
    // logs 0 1 2 3 4 10 (n = 6): Q1 at 1.25 is 1.25, median 2.5, Q3 at 3.75
    // is 3.75; IQR 2.5 puts the fences at -2.5 and 7.5: 10 is an outlier and
    // the high whisker stops at 4. -4.5 (the seventh, below) moves the
    // quartiles: logs -4.5 0 1 2 3 4 10, Q1 at 1.5 is 0.5, median 2, Q3 at
    // 4.5 is 3.5; fences -4 and 8: both ends are outliers.
    const OutputMatrix matrix = matrix_of({
        "Sample|ID|A|B|C|D|E|F|G",
        "a|1|1|10|100|1000|10000|1e10|0",
        "b|2|1|10|100|1000|10000|1e10|0,0000316227766016838",
    });
    const auto figures = sample_figures(matrix, ColumnDigest(matrix, ","), {}, ",");
    expect_box_near(*figures[0].log_box, {0, 1.25, 2.5, 3.75, 4, 1});
    expect_box_near(*figures[1].log_box, {0, 0.5, 2, 3.5, 4, 2});
}

// --- chart 3 ---

// The identifier columns the filters keep (mark 0).
std::size_t unmarked(const std::vector<char>& marks) {
    std::size_t kept = 0;
    for (std::size_t c = 2; c < marks.size(); ++c) kept += !marks[c];
    return kept;
}

// Five samples against x = 10; the counts of values below x that the rule
// reads (rows above the first non-number):
//   A 0   B 1   C survives (letters first)   D 2 (letters below them)
//   E 5 ("0" fills)   F 1 under a decimal comma   G 0 (equal to x)
//   H 5 (less than a float's step below 10, read exactly)
// Under a decimal point F and H start with letters: they survive.
OutputMatrix threshold_matrix() {
    return matrix_of({
        "Sample|ID|A|B|C|D|E|F|G|H",
        "s1|1|20|5|n/a|5|0|9,5|10|9,99999999999",
        "s2|2|20|20|5|5|0|10,5|10|9,99999999999",
        "s3|3|20|20|5|n/a|0|10,5|10|9,99999999999",
        "s4|4|20|20|5|5|0|10,5|10|9,99999999999",
        "s5|5|20|20|5|5|0|10,5|10|9,99999999999",
    });
}

TEST(FilterCurves, ThresholdCurveCountsTheColumnsTheFilterKeeps) {
    const OutputMatrix matrix = threshold_matrix();
    OverviewSettings settings;
    settings.threshold = 10;
    settings.threshold_percentage = 20;
    for (const std::string separator : {",", "."}) {
        const ColumnDigest digest(matrix, separator);
        const FilterCurve curve = threshold_curve(matrix, digest, settings, separator);
        ASSERT_EQ(curve.kept.size(), 101u);
        EXPECT_EQ(curve.marked, 20.0);
        for (int y = 0; y <= 100; ++y) {
            std::vector<char> marks(matrix.column_count());
            testing::RecordingObserver quiet;
            build_threshold_list(matrix, digest, 10, *allowed_below_count(y, 5), separator, marks, quiet);
            ASSERT_EQ(curve.kept[static_cast<std::size_t>(y)], unmarked(marks)) << y << " % with " << separator;
        }
        // y = 0 allows 5: all 8 kept; y = 50 allows round(2.5) = 3: E and H
        // fail; y = 100 allows none: A, C and G are kept. Under a decimal
        // point F and H start with letters and survive.
        const std::size_t with_point = separator == ".";
        EXPECT_EQ(curve.kept[0], 8u);
        EXPECT_EQ(curve.kept[50], 6u + with_point);
        EXPECT_EQ(curve.kept[100], 3u + 2 * with_point);
    }
}

// Six samples, groups 1 1 1 2 2 and none; T = 10. Members above T:
//   A g1 3          B g1 1, g2 1    C g2 2    D none (the 50 is in no group)
//   E a member's letters keep it    F letters in no group: none
//   G g1 2 under a decimal comma; under a point its cells are letters
//   H none (equal to T)
// Members needed of 3 and 2: P <= 16: 0 and 0; 17..24: 1 and 0; 25..49: 1
// and 1; 50..74: 2 and 1; 75..83: 2 and 2; 84..: 3 and 2.
TEST(FilterCurves, ReplicateCurveCountsTheColumnsTheFilterKeeps) {
    const OutputMatrix matrix = matrix_of({
        "Sample|ID|A|B|C|D|E|F|G|H",
        "s1|1|20|20|0|0|0|0|10,5|10",
        "s2|2|20|0|0|0|abc|0|10,5|10",
        "s3|3|20|0|0|0|0|0|0|10",
        "s4|4|0|20|20|0|0|0|0|10",
        "s5|5|0|0|20|0|0|0|0|10",
        "s6|6|50|50|0|50|0|abc|0|10",
    });
    const std::vector<Replicate> replicates = groups({1, 1, 1, 2, 2, 0});
    OverviewSettings settings;
    settings.replicate_threshold = 10;
    settings.replicate_percentage = 66;
    struct Point {
        int percentage;
        std::size_t comma, point;  // columns kept with either separator
    };
    // A group needing nobody keeps all 8; then A B C E G, then B drops, then G.
    const Point points[] = {{0, 8, 8},  {24, 8, 8}, {25, 5, 5}, {66, 5, 5},
                            {75, 4, 4}, {83, 4, 4}, {84, 3, 4}, {100, 3, 4}};
    for (const std::string separator : {",", "."}) {
        const ColumnDigest digest(matrix, separator);
        const FilterCurve curve = replicate_curve(matrix, digest, replicates, settings, separator);
        ASSERT_EQ(curve.kept.size(), 101u);
        EXPECT_EQ(curve.marked, 66.0);
        for (int p = 0; p <= 100; ++p) {
            std::vector<char> marks;
            testing::RecordingObserver quiet;
            build_replicate_marks(matrix, digest, replicates,
                                  ReplicateRequirement{10, false, 2, static_cast<long double>(p)}, separator, marks,
                                  quiet);
            ASSERT_EQ(curve.kept[static_cast<std::size_t>(p)], unmarked(marks)) << p << " % with " << separator;
        }
        for (const Point& point : points)
            EXPECT_EQ(curve.kept[static_cast<std::size_t>(point.percentage)],
                      separator == "," ? point.comma : point.point)
                << point.percentage << " % with " << separator;
    }
}

TEST(FilterCurves, ACurveThatCannotBeDrawnSaysWhy) {
    const OutputMatrix matrix = threshold_matrix();
    const ColumnDigest digest(matrix, ",");
    OverviewSettings settings;  // no field reads as a number
    EXPECT_TRUE(threshold_curve(matrix, digest, settings, ",").kept.empty());
    EXPECT_EQ(threshold_curve(matrix, digest, settings, ",").missing_reason,
              "The absolute threshold value is not a number.");
    EXPECT_EQ(replicate_curve(matrix, digest, groups({1, 1, 2, 2, 2}), settings, ",").missing_reason,
              "The replicate threshold is not a number.");
    settings.replicate_threshold = 10;
    const FilterCurve ungrouped = replicate_curve(matrix, digest, groups({0, 0, -1, 0, 0}), settings, ",");
    EXPECT_TRUE(ungrouped.kept.empty());
    EXPECT_EQ(ungrouped.missing_reason, "No sample is in a replicate group.");
    EXPECT_FALSE(ungrouped.marked.has_value()) << "the percentage field is not a number either";
    EXPECT_EQ(replicate_curve(matrix, digest, groups({1, 1, 2, 2, 2}), settings, ",").kept.size(), 101u);
}

// --- chart 4 ---

TEST(SampleCorrelation, PairsUseTheIdentifiersBothHoldAboveZero) {
    // Logs over A B C D:
    //   a  1 2 3 4      b  2 1 4 3      c  1 - 3 2
    //   d  1 2 - -      e  1 1 1 1
    // a, b: deviations (-1.5 -.5 .5 1.5) and (-.5 -1.5 1.5 .5), products
    //   sum 3, squares 5 and 5: r = 0.6.
    // a, c over A C D: a 1 3 4 (mean 8/3), c 1 3 2 (mean 2): products sum 2,
    //   squares 14/3 and 2: r = 2 / sqrt(28/3) = sqrt(3/7).
    // b, c over A C D: b 2 4 3 is c + 1: r = 1.
    // d holds two values, e has no spread: no correlation.
    const OutputMatrix matrix = matrix_of({
        "Sample|ID|A|B|C|D",
        "a|1|10|100|1000|10000",
        "b|2|100|10|10000|1000",
        "c|3|10|0|1000|100",
        "d|4|10|100|0|-5",
        "e|5|10|10|10|10",
    });
    const CorrelationFigures figures =
        sample_correlation(matrix, ColumnDigest(matrix, ","), groups({2, 1, 0, 1, -1}), ",");
    ASSERT_EQ(figures.size, 5u);
    const double nan = std::nan("");
    const double expected[5][5] = {
        {1, 0.6, std::sqrt(3.0 / 7), nan, nan},
        {0.6, 1, 1, nan, nan},
        {std::sqrt(3.0 / 7), 1, 1, nan, nan},
        {nan, nan, nan, nan, nan},
        {nan, nan, nan, nan, nan},
    };
    for (std::size_t a = 0; a < 5; ++a)
        for (std::size_t b = 0; b < 5; ++b) {
            if (std::isnan(expected[a][b]))
                EXPECT_TRUE(std::isnan(figures.at(a, b))) << a << "," << b << ": " << figures.at(a, b);
            else EXPECT_NEAR(figures.at(a, b), expected[a][b], 1e-6) << a << "," << b;
        }
    // Group 1 (b, d), group 2 (a), then the samples in no group in matrix order.
    EXPECT_EQ(figures.order, (std::vector<std::size_t>{1, 3, 0, 2, 4}));
}

// Pearson over the identifiers both samples hold above 0, in double
// precision from the cell texts.
double plain_correlation(const OutputMatrix& m, std::size_t a, std::size_t b) {
    std::vector<double> x, y;
    for (std::size_t c = 2; c < m.column_count(); ++c) {
        const auto u = read_cell_number(m.cell(c, a + 1), ",");
        const auto v = read_cell_number(m.cell(c, b + 1), ",");
        if (u && v && *u > 0 && *v > 0) {
            x.push_back(std::log10(static_cast<double>(*u)));
            y.push_back(std::log10(static_cast<double>(*v)));
        }
    }
    const double n = static_cast<double>(x.size());
    if (n < 3) return std::nan("");
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    if (sxx == 0 || syy == 0) return std::nan("");
    return sxy / std::sqrt(sxx * syy);
}

// An amount of six digits between 10^low and 10^high, with a decimal comma.
std::string random_amount(std::mt19937& random, double low, double high) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6g",
                  std::pow(10.0, std::uniform_real_distribution<double>(low, high)(random)));
    std::string text = digits;
    for (char& ch : text)
        if (ch == '.') ch = ',';
    return text;
}

TEST(SampleCorrelation, MatchesAPlainLoopOnRandomMatrices) {
    // Identifiers held by few samples and by most, so that both ways of
    // summing take part; values over six decades with a decimal comma,
    // missing records, letters and negative values. The first matrix is
    // large enough for both cores and several runs of common identifiers;
    // the last has samples enough that its sums are made band by band (each
    // holds 128 MiB of sums: 1,677 rows of 2,500), checked from every 37th
    // sample.
    std::mt19937 random(2026);
    for (int round = 0; round < 21; ++round) {
        const std::size_t samples = round == 0 ? 40 : round == 20 ? 2500 : 3 + random() % 14;
        const std::size_t columns = round == 0 ? 1400 : round == 20 ? 10 : 2 + random() % 80;
        OutputMatrix m(columns, samples + 1);
        for (std::size_t c = 2; c < columns; ++c) {
            const double held = std::uniform_real_distribution<double>(0.05, 1.0)(random);
            for (std::size_t r = 1; r <= samples; ++r) {
                std::string text = "0";
                if (std::uniform_real_distribution<double>(0, 1)(random) < held) {
                    text = random_amount(random, -2, 4);
                    if (random() % 25 == 0) text = random() % 2 ? "n/a" : "-" + text;
                }
                m.set_cell(c, r, text);
            }
        }
        const CorrelationFigures figures = sample_correlation(m, ColumnDigest(m, ","), {}, ",");
        for (std::size_t a = 0; a<samples; a += samples> 100 ? 37 : 1)
            for (std::size_t b = 0; b < samples; ++b) {
                const double expected = plain_correlation(m, a, b);
                if (std::isnan(expected))
                    ASSERT_TRUE(std::isnan(figures.at(a, b))) << "round " << round << ", " << a << "," << b;
                else ASSERT_NEAR(figures.at(a, b), expected, 1e-4) << "round " << round << ", " << a << "," << b;
            }
    }
}

TEST(SampleCorrelation, MatchesAPlainLoopOverTilesAndBucketsOfSamples) {
    // 701 samples: the identifiers' samples fall into buckets of 256 and a
    // partial last one, each core's rows into tiles of 48 whose last one
    // straddles a bucket's edge. Many samples share few identifiers, held
    // by 1 % to 70 % of them, and 20 by 80 % to 95 %: too few for matrix
    // products, so that they are summed pair by pair too. Every pair is
    // checked against the plain loop, and r must be symmetric to the bit.
    std::mt19937 random(17);
    const std::size_t samples = 701, columns = 2 + 120;
    OutputMatrix m(columns, samples + 1);
    for (std::size_t c = 2; c < columns; ++c) {
        const double held = c < 22 ? std::uniform_real_distribution<double>(0.80, 0.95)(random)
                                   : std::uniform_real_distribution<double>(0.01, 0.70)(random);
        for (std::size_t r = 1; r <= samples; ++r) {
            std::string text = "0";
            if (std::uniform_real_distribution<double>(0, 1)(random) < held) text = random_amount(random, -1, 5);
            m.set_cell(c, r, text);
        }
    }
    const CorrelationFigures figures = sample_correlation(m, ColumnDigest(m, ","), {}, ",");
    ASSERT_EQ(figures.r.size(), samples * samples);
    // The logs read once, NaN where a cell is not above 0.
    std::vector<double> logs(samples * columns, std::nan(""));
    for (std::size_t a = 0; a < samples; ++a)
        for (std::size_t c = 2; c < columns; ++c) {
            const auto value = read_cell_number(m.cell(c, a + 1), ",");
            if (value && *value > 0) logs[a * columns + c] = std::log10(static_cast<double>(*value));
        }
    for (std::size_t a = 0; a < samples; ++a)
        for (std::size_t b = a; b < samples; ++b) {
            std::vector<double> x, y;
            for (std::size_t c = 2; c < columns; ++c)
                if (!std::isnan(logs[a * columns + c]) && !std::isnan(logs[b * columns + c])) {
                    x.push_back(logs[a * columns + c]);
                    y.push_back(logs[b * columns + c]);
                }
            const double n = static_cast<double>(x.size());
            double mx = 0, my = 0, sxy = 0, sxx = 0, syy = 0;
            for (std::size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
            for (std::size_t i = 0; i < x.size(); ++i) {
                sxy += (x[i] - mx) * (y[i] - my);
                sxx += (x[i] - mx) * (x[i] - mx);
                syy += (y[i] - my) * (y[i] - my);
            }
            const float ab = figures.at(a, b), ba = figures.at(b, a);
            if (x.size() < 3 || sxx == 0 || syy == 0) ASSERT_TRUE(std::isnan(ab)) << a << "," << b;
            else ASSERT_NEAR(ab, sxy / std::sqrt(sxx * syy), 1e-4) << a << "," << b;
            ASSERT_TRUE(std::isnan(ab) ? std::isnan(ba) : ab == ba) << a << "," << b;
        }
}

// --- all four ---

TEST(StudyOverview, FillsEveryChartAndStopsWhenCancelled) {
    const OutputMatrix matrix = threshold_matrix();
    const ColumnDigest digest(matrix, ",");
    const std::vector<Replicate> replicates = groups({1, 1, 2, 2, 0});
    OverviewSettings settings;
    settings.threshold = 10;
    settings.threshold_percentage = 20;
    settings.replicate_threshold = 10;
    const OverviewFigures figures = study_overview(matrix, digest, replicates, settings, ",");
    EXPECT_EQ(figures.samples.size(), 5u);
    EXPECT_EQ(figures.samples[1].positive, 7u);  // 20, 20, 5, 5, 10,5, 10, 9,99999999999
    EXPECT_EQ(figures.group_entries, 6u);
    EXPECT_EQ(figures.identifiers, 8u);
    EXPECT_EQ(figures.threshold_curve.kept, threshold_curve(matrix, digest, settings, ",").kept);
    EXPECT_EQ(figures.replicate_curve.kept, replicate_curve(matrix, digest, replicates, settings, ",").kept);
    EXPECT_FALSE(figures.replicate_curve.marked.has_value());
    EXPECT_EQ(figures.correlation.size, 5u);
    EXPECT_EQ(figures.correlation.order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));

    const std::atomic<bool> cancel{true};
    EXPECT_THROW(study_overview(matrix, digest, replicates, settings, ",", &cancel), OverviewCancelled);
    EXPECT_THROW(sample_figures(matrix, digest, replicates, ",", &cancel), OverviewCancelled);
    EXPECT_THROW(sample_correlation(matrix, digest, replicates, ",", &cancel), OverviewCancelled);
}

}  // namespace
}  // namespace tabulome
