#include "filters/study_overview.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <numeric>

#include "core/cell_number.h"
#include "filters/threshold_filter.h"

namespace tabulome {

namespace {

constexpr std::size_t kCurvePoints = 101;  // the percentages 0, 1, ..., 100

void stop_if_cancelled(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load(std::memory_order_relaxed)) throw OverviewCancelled{};
}

std::size_t identifier_columns(const OutputMatrix& matrix) {
    return matrix.column_count() > kFirstIdentifierColumn ? matrix.column_count() - kFirstIdentifierColumn : 0;
}

// The identifier columns the figures read: those of both the matrix and the
// digest.
std::size_t columns_read(const OutputMatrix& matrix, const ColumnDigest& digest) {
    return std::min(matrix.column_count(), digest.column_count());
}

std::int32_t group_of(const std::vector<Replicate>& replicates, std::size_t row) {
    return row < replicates.size() ? replicates[row].group_index : 0;
}

// Every sample's identifier cells that read as a number > 0 (the digest's
// float is > 0 exactly then), with log10 of their values: sample i's cells
// are entries start[i] to start[i + 1].
struct PositiveCells {
    std::vector<std::size_t> start;
    std::vector<std::uint32_t> column;
    std::vector<float> log_value;
    std::size_t samples() const { return start.size() - 1; }
};

PositiveCells positive_cells(const OutputMatrix& matrix, const ColumnDigest& digest, std::size_t columns,
                             std::string_view decimal_separator, const std::atomic<bool>* cancel) {
    const std::size_t samples = digest.sample_count();
    PositiveCells cells;
    cells.start.assign(1, 0);
    std::vector<std::uint32_t> found(columns);
    for (std::size_t r = 1; r <= samples; ++r) {
        stop_if_cancelled(cancel);
        // Written whether or not the cell is taken, so that the loop does
        // not branch on the values.
        const float* row = digest.row(r);
        std::size_t count = 0;
        for (std::size_t c = kFirstIdentifierColumn; c < columns; ++c) {
            found[count] = static_cast<std::uint32_t>(c);
            count += row[c] > 0;
        }
        cells.column.insert(cells.column.end(), found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count));
        for (std::size_t k = 0; k < count; ++k) {
            const float value = row[found[k]];
            // A value beyond a float's range (or below its full precision)
            // is read again for its logarithm.
            const bool in_range = value >= std::numeric_limits<float>::min() && value <= std::numeric_limits<float>::max();
            cells.log_value.push_back(
                in_range ? std::log10(value)
                         : static_cast<float>(std::log10(*read_cell_number(matrix.cell(found[k], r), decimal_separator))));
        }
        cells.start.push_back(cells.column.size());
    }
    return cells;
}

// Puts the elements of the given ranks (ascending) where a sort would put
// them; each selection works on what lies above the previous rank.
template <class T>
void select_ranks(std::vector<T>& values, std::initializer_list<std::size_t> ranks) {
    std::size_t first = 0;
    for (const std::size_t rank : ranks) {
        if (rank < first || rank >= values.size()) continue;
        std::nth_element(values.begin() + static_cast<std::ptrdiff_t>(first),
                         values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
        first = rank + 1;
    }
}

// The box of a box plot over the values (reordered).
BoxFigures box_of(std::vector<double>& values) {
    const std::size_t n = values.size();
    struct Position {
        std::size_t below;
        double fraction;
    };
    auto position = [n](double p) {
        const double h = p * static_cast<double>(n - 1);
        const auto below = static_cast<std::size_t>(std::floor(h));
        return Position{below, h - static_cast<double>(below)};
    };
    const Position q1 = position(0.25), q2 = position(0.5), q3 = position(0.75);
    select_ranks(values, {q1.below, q1.below + 1, q2.below, q2.below + 1, q3.below, q3.below + 1});
    auto quantile = [&](Position p) {
        const double low = values[p.below];
        return p.fraction == 0 ? low : low + p.fraction * (values[p.below + 1] - low);
    };
    BoxFigures box;
    box.first_quartile = quantile(q1);
    box.median = quantile(q2);
    box.third_quartile = quantile(q3);
    const double reach = 1.5 * (box.third_quartile - box.first_quartile);
    const double low_fence = box.first_quartile - reach;
    const double high_fence = box.third_quartile + reach;
    box.low_whisker = HUGE_VAL;
    box.high_whisker = -HUGE_VAL;
    for (const double v : values) {
        if (v < low_fence || v > high_fence) {
            ++box.outliers;
        } else {
            box.low_whisker = std::min(box.low_whisker, v);
            box.high_whisker = std::max(box.high_whisker, v);
        }
    }
    return box;
}

float steps_from(float value, int steps) {
    for (int i = 0; i < steps; ++i) value = std::nextafter(value, HUGE_VALF);
    for (int i = 0; i > steps; --i) value = std::nextafter(value, -HUGE_VALF);
    return value;
}

// The rank-th smallest (from 0) of the exact values of a sample's positive
// cells. Each float lies within a step of its value's key, so a cell whose
// float is more than two steps below (above) the rank-th float holds a
// smaller (larger) value than the rank-th cell; only the cells in between are
// read again and ranked by their exact values.
long double exact_rank(std::vector<float>& floats, std::size_t rank, const OutputMatrix& matrix, std::size_t row,
                       const float* row_floats, std::size_t columns, std::string_view decimal_separator) {
    select_ranks(floats, {rank});
    const float low = steps_from(floats[rank], -2);
    const float high = steps_from(floats[rank], 2);
    std::size_t below = 0;
    std::vector<long double> near;
    for (std::size_t c = kFirstIdentifierColumn; c < columns; ++c) {
        const float value = row_floats[c];
        if (!(value > 0) || value > high) continue;
        if (value < low)
            ++below;
        else
            near.push_back(*read_cell_number(matrix.cell(c, row), decimal_separator));
    }
    std::sort(near.begin(), near.end());
    return near[rank - below];
}

std::vector<SampleFigures> figures_of(const OutputMatrix& matrix, const ColumnDigest& digest,
                                      const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                      const PositiveCells& cells, std::size_t columns,
                                      const std::atomic<bool>* cancel) {
    std::vector<SampleFigures> samples(cells.samples());
    std::vector<float> floats;
    std::vector<double> logs;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        stop_if_cancelled(cancel);
        const std::size_t row = i + 1;
        SampleFigures& sample = samples[i];
        sample.name = matrix.cell(kSampleColumn, row);
        sample.group = group_of(replicates, row);
        const std::size_t first = cells.start[i], last = cells.start[i + 1];
        sample.positive = last - first;
        if (sample.positive == 0) continue;

        const float* row_floats = digest.row(row);
        floats.clear();
        for (std::size_t k = first; k < last; ++k) floats.push_back(row_floats[cells.column[k]]);
        const std::size_t n = sample.positive;
        const long double upper = exact_rank(floats, n / 2, matrix, row, row_floats, columns, decimal_separator);
        const long double lower =
            n % 2 ? upper : exact_rank(floats, n / 2 - 1, matrix, row, row_floats, columns, decimal_separator);
        sample.median_positive = static_cast<double>((lower + upper) / 2);

        logs.assign(cells.log_value.begin() + static_cast<std::ptrdiff_t>(first),
                    cells.log_value.begin() + static_cast<std::ptrdiff_t>(last));
        sample.log_box = box_of(logs);
    }
    return samples;
}

// --- the correlation ---

// An identifier held by more than this share of the samples goes into the
// dense matrix products; rarer ones are summed pair by pair over the samples
// holding them, which costs the square of their number.
constexpr double kDenseShare = 0.5;
// Rows of the sums worked on at once, so that they stay in the cache.
constexpr std::size_t kRowBlock = 64;
// Identifiers between two looks at the cancel flag.
constexpr std::size_t kColumnsPerCheck = 512;

using Sums = Eigen::Array4f;  // over the identifiers a and b both hold: count, Σx_a, Σx_a², Σx_a·x_b

// Sums (a, b) for every ordered pair of samples, in row blocks.
class PairSums {
public:
    PairSums(const PositiveCells& cells, std::size_t columns);
    // Adds the identifiers' terms to rows [begin, end); false when cancelled.
    bool add_rows(std::size_t begin, std::size_t end, const std::atomic<bool>* cancel);
    const Sums& at(std::size_t a, std::size_t b) const { return sums_[a * samples_ + b]; }
    std::size_t pair_terms() const { return pair_terms_; }

private:
    void add_rare(std::size_t begin, std::size_t end, std::vector<std::uint32_t>& cursor,
                  const std::atomic<bool>* cancel);
    void add_common(std::size_t begin, std::size_t end);

    std::size_t samples_;
    std::vector<Sums, Eigen::aligned_allocator<Sums>> sums_;
    // The rare identifiers, each with its samples (ascending) and their x.
    std::vector<std::uint32_t> rare_start_;
    std::vector<std::uint32_t> rare_sample_;
    std::vector<float> rare_x_;
    // The common identifiers as dense samples × identifiers matrices.
    Eigen::MatrixXf mask_, x_, x_squared_;
    std::size_t pair_terms_ = 0;
};

PairSums::PairSums(const PositiveCells& cells, std::size_t columns)
    : samples_(cells.samples()), sums_(samples_ * samples_, Sums::Zero()) {
    // x: log10 less the sample's own mean, so that the float products sum
    // numbers of like size instead of cancelling large ones.
    std::vector<float> x(cells.log_value.size());
    for (std::size_t a = 0; a < samples_; ++a) {
        const std::size_t first = cells.start[a], last = cells.start[a + 1];
        double total = 0;
        for (std::size_t k = first; k < last; ++k) total += cells.log_value[k];
        const double mean = last > first ? total / static_cast<double>(last - first) : 0.0;
        for (std::size_t k = first; k < last; ++k) x[k] = static_cast<float>(cells.log_value[k] - mean);
    }
    std::vector<std::uint32_t> holders(columns, 0);
    for (const std::uint32_t c : cells.column) ++holders[c];
    const double dense_above = kDenseShare * static_cast<double>(samples_);
    std::vector<std::int64_t> slot(columns, -1);  // rare: its list; common: -2 - its dense column
    std::uint32_t rare = 0, common = 0;
    rare_start_.push_back(0);
    for (std::size_t c = 0; c < columns; ++c) {
        if (holders[c] == 0) continue;
        if (static_cast<double>(holders[c]) > dense_above) {
            slot[c] = -2 - static_cast<std::int64_t>(common++);
        } else {
            slot[c] = rare++;
            rare_start_.push_back(rare_start_.back() + holders[c]);
            pair_terms_ += std::size_t{holders[c]} * holders[c];
        }
    }
    pair_terms_ += samples_ * samples_ * common * 4;  // the products' multiply-adds
    rare_sample_.resize(rare_start_.back());
    rare_x_.resize(rare_start_.back());
    mask_ = Eigen::MatrixXf::Zero(static_cast<Eigen::Index>(samples_), common);
    x_ = Eigen::MatrixXf::Zero(static_cast<Eigen::Index>(samples_), common);
    std::vector<std::uint32_t> fill(rare_start_.begin(), rare_start_.end() - 1);
    for (std::size_t a = 0; a < samples_; ++a) {
        for (std::size_t k = cells.start[a]; k < cells.start[a + 1]; ++k) {
            const std::int64_t s = slot[cells.column[k]];
            if (s >= 0) {
                const std::uint32_t at = fill[static_cast<std::size_t>(s)]++;
                rare_sample_[at] = static_cast<std::uint32_t>(a);
                rare_x_[at] = x[k];
            } else {
                const auto d = static_cast<Eigen::Index>(-2 - s);
                mask_(static_cast<Eigen::Index>(a), d) = 1;
                x_(static_cast<Eigen::Index>(a), d) = x[k];
            }
        }
    }
    x_squared_ = x_.cwiseProduct(x_);
}

bool PairSums::add_rows(std::size_t begin, std::size_t end, const std::atomic<bool>* cancel) {
    // Each rare identifier's samples from the first not yet done.
    std::vector<std::uint32_t> cursor(rare_start_.size() - 1, 0);
    for (std::size_t block = begin; block < end; block += kRowBlock) {
        const std::size_t block_end = std::min(end, block + kRowBlock);
        add_rare(block, block_end, cursor, cancel);
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        add_common(block, block_end);
    }
    return true;
}

void PairSums::add_rare(std::size_t begin, std::size_t end, std::vector<std::uint32_t>& cursor,
                        const std::atomic<bool>* cancel) {
    const std::size_t lists = cursor.size();
    for (std::size_t i = 0; i < lists; ++i) {
        if (i % kColumnsPerCheck == 0 && cancel && cancel->load(std::memory_order_relaxed)) return;
        const std::uint32_t first = rare_start_[i], last = rare_start_[i + 1];
        const std::uint32_t* sample = rare_sample_.data() + first;
        const float* x = rare_x_.data() + first;
        const std::uint32_t count = last - first;
        std::uint32_t k = cursor[i];
        while (k < count && sample[k] < begin) ++k;
        for (; k < count && sample[k] < end; ++k) {
            const float xa = x[k];
            const Sums term(1.0f, xa, xa * xa, xa);
            Sums* row = sums_.data() + std::size_t{sample[k]} * samples_;
            for (std::uint32_t j = 0; j < count; ++j) row[sample[j]] += term * Sums(1.0f, 1.0f, 1.0f, x[j]);
        }
        cursor[i] = k;
    }
}

void PairSums::add_common(std::size_t begin, std::size_t end) {
    if (mask_.cols() == 0) return;
    const auto first = static_cast<Eigen::Index>(begin);
    const auto rows = static_cast<Eigen::Index>(end - begin);
    Eigen::MatrixXf count, x_sum, square_sum, product_sum;
    count.noalias() = mask_.middleRows(first, rows) * mask_.transpose();
    x_sum.noalias() = x_.middleRows(first, rows) * mask_.transpose();
    square_sum.noalias() = x_squared_.middleRows(first, rows) * mask_.transpose();
    product_sum.noalias() = x_.middleRows(first, rows) * x_.transpose();
    for (Eigen::Index i = 0; i < rows; ++i) {
        Sums* row = sums_.data() + (begin + static_cast<std::size_t>(i)) * samples_;
        for (Eigen::Index b = 0; b < static_cast<Eigen::Index>(samples_); ++b)
            row[b] += Sums(count(i, b), x_sum(i, b), square_sum(i, b), product_sum(i, b));
    }
}

// Whether a sample's values over the pair's identifiers spread: their sum of
// squared deviations (times n) is beyond what rounding the float sums of n
// terms can make of equal values (4·n·2⁻²⁴ of n·Σx², with room to spare).
bool spreads(double n, double sum, double square_sum) {
    const double spread = n * square_sum - sum * sum;
    return spread > 4.0 * n * std::ldexp(1.0, -24) * n * square_sum;
}

CorrelationFigures correlation_of(const PositiveCells& cells, std::size_t columns,
                                  const std::vector<Replicate>& replicates, const std::atomic<bool>* cancel) {
    CorrelationFigures figures;
    const std::size_t samples = cells.samples();
    figures.size = samples;
    figures.order.resize(samples);
    std::iota(figures.order.begin(), figures.order.end(), std::size_t{0});
    std::stable_sort(figures.order.begin(), figures.order.end(), [&](std::size_t a, std::size_t b) {
        auto key = [&](std::size_t i) {
            const std::int32_t g = group_of(replicates, i + 1);
            return g >= 1 ? g : std::numeric_limits<std::int32_t>::max();
        };
        return key(a) < key(b);
    });
    figures.r.assign(samples * samples, std::numeric_limits<float>::quiet_NaN());
    if (samples == 0) return figures;

    PairSums sums(cells, columns);
    stop_if_cancelled(cancel);
    // Rows on both cores; a failure on the helper's core is passed on here.
    std::exception_ptr failure;
    split_over_cores(0, samples, sums.pair_terms() / 8, [&](std::size_t begin, std::size_t end) {
        try {
            sums.add_rows(begin, end, cancel);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
    stop_if_cancelled(cancel);

    for (std::size_t a = 0; a < samples; ++a) {
        for (std::size_t b = a; b < samples; ++b) {
            const Sums& ab = sums.at(a, b);
            const Sums& ba = sums.at(b, a);
            const double n = ab[0];
            if (n < 3 || !spreads(n, ab[1], ab[2]) || !spreads(n, ba[1], ba[2])) continue;
            double r = 1;
            if (a != b) {
                const double covariance = n * ab[3] - double{ab[1]} * ba[1];
                const double spread_a = n * ab[2] - double{ab[1]} * ab[1];
                const double spread_b = n * ba[2] - double{ba[1]} * ba[1];
                r = std::clamp(covariance / std::sqrt(spread_a * spread_b), -1.0, 1.0);
            }
            figures.r[a * samples + b] = figures.r[b * samples + a] = static_cast<float>(r);
        }
    }
    return figures;
}

}  // namespace

std::vector<SampleFigures> sample_figures(const OutputMatrix& matrix, const ColumnDigest& digest,
                                          const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                          const std::atomic<bool>* cancel) {
    const std::size_t columns = columns_read(matrix, digest);
    return figures_of(matrix, digest, replicates, decimal_separator,
                      positive_cells(matrix, digest, columns, decimal_separator, cancel), columns, cancel);
}

FilterCurve threshold_curve(const OutputMatrix& matrix, const ColumnDigest& digest, const OverviewSettings& settings,
                            std::string_view decimal_separator) {
    FilterCurve curve;
    if (settings.threshold_percentage) curve.marked = static_cast<double>(*settings.threshold_percentage);
    if (!settings.threshold) {
        curve.missing_reason = "The absolute threshold value is not a number.";
        return curve;
    }
    const std::vector<std::int32_t> counts = threshold_counts(matrix, digest, *settings.threshold, decimal_separator);
    const std::size_t samples = matrix.row_count() - 1;
    // failing_above[A]: the columns whose count exceeds A.
    std::vector<std::size_t> failing_above(samples + 2, 0);
    for (std::size_t c = kFirstIdentifierColumn; c < counts.size(); ++c)
        if (counts[c] >= 1) ++failing_above[std::min<std::size_t>(static_cast<std::size_t>(counts[c]), samples + 1) - 1];
    for (std::size_t a = samples + 1; a-- > 0;) failing_above[a] += failing_above[a + 1];
    const std::size_t identifiers = identifier_columns(matrix);
    curve.kept.resize(kCurvePoints);
    for (std::size_t y = 0; y < kCurvePoints; ++y) {
        // Within 0..samples for every y from 0 to 100.
        const std::int32_t allowed = *allowed_below_count(static_cast<long double>(y), samples);
        curve.kept[y] = identifiers - failing_above[static_cast<std::size_t>(allowed)];
    }
    return curve;
}

FilterCurve replicate_curve(const OutputMatrix& matrix, const ColumnDigest& digest,
                            const std::vector<Replicate>& replicates, const OverviewSettings& settings,
                            std::string_view decimal_separator) {
    FilterCurve curve;
    if (settings.replicate_percentage) curve.marked = static_cast<double>(*settings.replicate_percentage);
    if (!settings.replicate_threshold) {
        curve.missing_reason = "The replicate threshold is not a number.";
        return curve;
    }
    const ReplicateMembers members = replicate_members(replicates, digest.sample_count());
    const std::size_t groups = members.groups();
    if (std::all_of(members.rows.begin(), members.rows.end(), [](const auto& rows) { return rows.empty(); })) {
        curve.missing_reason = "No sample is in a replicate group.";
        return curve;
    }
    // last_kept[g][count]: the highest percentage at which group g keeps a
    // column with `count` members above T; the members needed grow with the
    // percentage, so the group keeps it at every percentage up to there.
    std::vector<std::vector<std::int32_t>> last_kept(groups + 1);
    std::int32_t keeps_everything_up_to = -1;  // some group needs no member
    for (std::size_t g = 1; g <= groups; ++g) {
        last_kept[g].assign(members.rows[g].size() + 1, -1);
        for (std::size_t p = 0; p < kCurvePoints; ++p) {
            const long double needed = members_needed(static_cast<long double>(p), members.sizes[g]);
            if (needed <= 0) keeps_everything_up_to = std::max(keeps_everything_up_to, static_cast<std::int32_t>(p));
            const auto least = static_cast<std::size_t>(std::max<long double>(std::ceil(needed), 0));
            for (std::size_t count = least; count < last_kept[g].size(); ++count)
                last_kept[g][count] = static_cast<std::int32_t>(p);
        }
    }
    const std::size_t columns = std::min(matrix.column_count(), digest.column_count());
    std::vector<std::int32_t> last(columns, -1);  // per column, the highest percentage keeping it
    count_members_above(matrix, digest, members, *settings.replicate_threshold, decimal_separator,
                        [&](std::size_t g, std::size_t begin, std::size_t end, const std::int32_t* counts) {
                            const std::vector<std::int32_t>& table = last_kept[g];
                            for (std::size_t k = 0; k < end - begin; ++k) {
                                const std::int32_t reach = counts[k] == kMeetsAnyRequirement
                                                               ? static_cast<std::int32_t>(kCurvePoints - 1)
                                                               : table[static_cast<std::size_t>(counts[k])];
                                last[begin + k] = std::max(last[begin + k], reach);
                            }
                        });
    std::vector<std::size_t> kept_at(kCurvePoints + 1, 0);  // columns whose last percentage is p
    for (std::size_t c = kFirstIdentifierColumn; c < columns; ++c)
        if (last[c] >= 0) ++kept_at[static_cast<std::size_t>(last[c])];
    const std::size_t identifiers = identifier_columns(matrix);
    curve.kept.assign(kCurvePoints, 0);
    std::size_t kept = 0;
    for (std::size_t p = kCurvePoints; p-- > 0;) {
        kept += kept_at[p];
        // A group that needs nobody keeps every column, also those beyond
        // the digest's.
        curve.kept[p] = static_cast<std::int32_t>(p) <= keeps_everything_up_to || columns <= kFirstIdentifierColumn
                            ? identifiers
                            : kept;
    }
    return curve;
}

CorrelationFigures sample_correlation(const OutputMatrix& matrix, const ColumnDigest& digest,
                                      const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                      const std::atomic<bool>* cancel) {
    const std::size_t columns = columns_read(matrix, digest);
    return correlation_of(positive_cells(matrix, digest, columns, decimal_separator, cancel), columns, replicates,
                          cancel);
}

OverviewFigures study_overview(const OutputMatrix& matrix, const ColumnDigest& digest,
                               const std::vector<Replicate>& replicates, const OverviewSettings& settings,
                               std::string_view decimal_separator, const std::atomic<bool>* cancel) {
    OverviewFigures figures;
    const std::size_t columns = columns_read(matrix, digest);
    const PositiveCells cells = positive_cells(matrix, digest, columns, decimal_separator, cancel);
    figures.samples = figures_of(matrix, digest, replicates, decimal_separator, cells, columns, cancel);
    figures.group_entries = matrix.row_count();
    figures.identifiers = identifier_columns(matrix);
    stop_if_cancelled(cancel);
    figures.threshold_curve = threshold_curve(matrix, digest, settings, decimal_separator);
    stop_if_cancelled(cancel);
    figures.replicate_curve = replicate_curve(matrix, digest, replicates, settings, decimal_separator);
    stop_if_cancelled(cancel);
    figures.correlation = correlation_of(cells, columns, replicates, cancel);
    return figures;
}

}  // namespace tabulome
