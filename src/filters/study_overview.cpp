#include "filters/study_overview.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <utility>

#include "core/both_cores.h"
#include "core/cell_number.h"
#include "core/large_block_allocator.h"
#include "filters/threshold_filter.h"

namespace tabulome {

namespace {

constexpr std::size_t kCurvePoints = 101;  // the percentages 0, 1, ..., 100

// Arrays of megabytes on a large study, left unwritten when sized: every
// entry is written before it is read, and the pages are first touched by the
// work that writes them, which looks at the cancel flag (fresh pages are
// slow to come by on some machines).
template <class T>
using LargeVector = std::vector<T, UnwrittenLargeBlocks<T>>;

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

void stop_if_cancelled(const std::atomic<bool>* cancel) {
    if (cancelled(cancel)) throw OverviewCancelled{};
}

// Runs work(begin, end) over the samples [0, samples) as split_over_cores()
// does, `cells` the cells the work reads; the work is expected to return
// early once `cancel` is set.
void over_samples(std::size_t samples, std::size_t cells, const std::atomic<bool>* cancel,
                  const std::function<void(std::size_t, std::size_t)>& work) {
    split_over_cores(0, samples, cells, work);
    stop_if_cancelled(cancel);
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

bool in_float_range(float value) {
    return value >= std::numeric_limits<float>::min() && value <= std::numeric_limits<float>::max();
}

// Every sample's identifier cells that read as a number > 0 (the digest's
// float is > 0 exactly then), with log10 of their values: sample i's cells
// are entries start[i] to start[i + 1], in column order.
struct PositiveCells {
    std::vector<std::size_t> start;
    LargeVector<std::uint32_t> column;
    LargeVector<float> log_value;
    std::size_t samples() const { return start.size() - 1; }
};

PositiveCells positive_cells(const OutputMatrix& matrix, const ColumnDigest& digest, std::size_t columns,
                             std::string_view decimal_separator, const std::atomic<bool>* cancel) {
    const std::size_t samples = digest.sample_count();
    const std::size_t cells_read = samples * columns;
    PositiveCells cells;
    // Counted first, so that every sample's entries are written in place.
    cells.start.assign(samples + 1, 0);
    over_samples(samples, cells_read, cancel, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end && !cancelled(cancel); ++i) {
            const float* row = digest.row(i + 1);
            std::size_t count = 0;
            for (std::size_t c = kFirstIdentifierColumn; c < columns; ++c) count += row[c] > 0;
            cells.start[i + 1] = count;
        }
    });
    std::partial_sum(cells.start.begin(), cells.start.end(), cells.start.begin());
    cells.column.resize(cells.start.back());
    cells.log_value.resize(cells.start.back());
    over_samples(samples, cells_read, cancel, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end && !cancelled(cancel); ++i) {
            const float* row = digest.row(i + 1);
            std::uint32_t* found = cells.column.data() + cells.start[i];
            const std::size_t count = cells.start[i + 1] - cells.start[i];
            // Each column is written where the next positive cell goes and
            // kept by moving on, so that the loop does not branch on the
            // values.
            std::size_t k = 0;
            for (std::size_t c = kFirstIdentifierColumn; c < columns && k < count; ++c) {
                found[k] = static_cast<std::uint32_t>(c);
                k += row[c] > 0;
            }
            float* log_value = cells.log_value.data() + cells.start[i];
            for (std::size_t j = 0; j < count; ++j) {
                const float value = row[found[j]];
                // A value beyond a float's range (or below its full
                // precision) is read again for its logarithm.
                if (in_float_range(value)) {
                    log_value[j] = std::log10(value);
                } else {
                    const long double exact = *read_cell_number(matrix.cell(found[j], i + 1), decimal_separator);
                    log_value[j] = static_cast<float>(std::log10(exact));
                }
            }
        }
    });
    return cells;
}

// Puts the elements of the given ranks (ascending) where a sort would put
// them; each selection works on what lies above the previous rank, and a
// rank right after it is the least of that.
void select_ranks(std::vector<float>& values, std::initializer_list<std::size_t> ranks) {
    const auto at = [&](std::size_t i) { return values.begin() + static_cast<std::ptrdiff_t>(i); };
    std::size_t first = 0;
    for (const std::size_t rank : ranks) {
        if (rank < first || rank >= values.size()) continue;
        if (rank == first) std::iter_swap(at(rank), std::min_element(at(rank), values.end()));
        else std::nth_element(at(first), at(rank), values.end());
        first = rank + 1;
    }
}

// Where a quantile lies among n sorted values: linear interpolation at
// position p·(n−1), `fraction` of the way from rank `below` to the next.
struct QuantilePosition {
    std::size_t below;
    double fraction;
    QuantilePosition(double p, std::size_t n) {
        const double h = p * static_cast<double>(n - 1);
        below = static_cast<std::size_t>(std::floor(h));
        fraction = h - static_cast<double>(below);
    }
    // The quantile of log10 of the values, the ranks selected.
    template <class Log>
    double of(const std::vector<float>& values, Log&& log) const {
        const double low = log(values[below]);
        return fraction == 0 ? low : low + fraction * (log(values[below + 1]) - low);
    }
};

// The box of a box plot of a sample's log values. `sorted` has the ranks of
// the quartiles selected; `log` gives a selected element's log10 (the same
// order as the element's); `logs` are all the log values, for the whiskers.
template <class Log>
BoxFigures box_of(const std::vector<float>& sorted, Log&& log, const float* logs, std::size_t n) {
    BoxFigures box;
    box.first_quartile = QuantilePosition(0.25, n).of(sorted, log);
    box.median = QuantilePosition(0.5, n).of(sorted, log);
    box.third_quartile = QuantilePosition(0.75, n).of(sorted, log);
    const double reach = 1.5 * (box.third_quartile - box.first_quartile);
    const double low_fence = box.first_quartile - reach;
    const double high_fence = box.third_quartile + reach;
    float low = HUGE_VALF, high = -HUGE_VALF;
    for (std::size_t k = 0; k < n; ++k) {
        const float v = logs[k];
        const bool inside = v >= low_fence && v <= high_fence;
        box.outliers += !inside;
        low = inside ? std::min(low, v) : low;
        high = inside ? std::max(high, v) : high;
    }
    box.low_whisker = low;
    box.high_whisker = high;
    return box;
}

// The ranks a box and a median need, ascending.
void select_box_ranks(std::vector<float>& values) {
    const std::size_t n = values.size();
    const QuantilePosition q1(0.25, n), q2(0.5, n), q3(0.75, n);
    select_ranks(values, {q1.below, q1.below + 1, q2.below, q2.below + 1, q3.below, q3.below + 1});
}

float steps_from(float value, int steps) {
    for (int i = 0; i < steps; ++i) value = std::nextafter(value, HUGE_VALF);
    for (int i = 0; i > steps; --i) value = std::nextafter(value, -HUGE_VALF);
    return value;
}

// The median of a sample's positive values, exact; `sorted` holds their
// floats with the middle ranks selected, `floats` in column order. Each float
// lies within a step of its value's key, so a cell whose float is more than
// two steps below the lower middle float holds a smaller value than the
// lower middle cell, and one more than two steps above the upper middle
// float a larger value than the upper middle cell; only the cells in between
// are read again and ranked by their exact values.
double exact_median(const std::vector<float>& sorted, const std::vector<float>& floats, const std::uint32_t* columns,
                    const OutputMatrix& matrix, std::size_t row, std::string_view decimal_separator) {
    const std::size_t n = floats.size();
    const std::size_t lower = (n - 1) / 2, upper = n / 2;
    const float low = steps_from(sorted[lower], -2);
    const float high = steps_from(sorted[upper], 2);
    std::size_t below = 0;
    std::vector<long double> near;
    for (std::size_t k = 0; k < n; ++k) {
        below += floats[k] < low;
        if (floats[k] >= low && floats[k] <= high)
            near.push_back(*read_cell_number(matrix.cell(columns[k], row), decimal_separator));
    }
    std::sort(near.begin(), near.end());
    return static_cast<double>((near[lower - below] + near[upper - below]) / 2);
}

std::vector<SampleFigures> figures_of(const OutputMatrix& matrix, const ColumnDigest& digest,
                                      const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                      const PositiveCells& cells, const std::atomic<bool>* cancel) {
    std::vector<SampleFigures> samples(cells.samples());
    over_samples(samples.size(), cells.column.size() * 8, cancel, [&](std::size_t begin, std::size_t end) {
        std::vector<float> floats, sorted;
        for (std::size_t i = begin; i < end && !cancelled(cancel); ++i) {
            const std::size_t row = i + 1;
            SampleFigures& sample = samples[i];
            sample.name = matrix.cell(kSampleColumn, row);
            sample.group = group_of(replicates, row);
            const std::size_t first = cells.start[i], n = cells.start[i + 1] - first;
            sample.positive = n;
            if (n == 0) continue;

            // One selection of the floats serves the median and the box: the
            // median's ranks are the middle quartile's.
            const float* row_floats = digest.row(row);
            const std::uint32_t* columns = cells.column.data() + first;
            const float* logs = cells.log_value.data() + first;
            floats.resize(n);
            for (std::size_t k = 0; k < n; ++k) floats[k] = row_floats[columns[k]];
            sorted = floats;
            select_box_ranks(sorted);
            sample.median_positive = exact_median(sorted, floats, columns, matrix, row, decimal_separator);

            // log10 keeps the floats' order; values beyond a float's range,
            // whose logs were read from their texts, are ranked by those.
            const QuantilePosition q1(0.25, n), q3(0.75, n);
            const bool floats_rank_the_box =
                in_float_range(sorted[q1.below]) && in_float_range(sorted[std::min(q3.below + 1, n - 1)]);
            const auto log_of_float = [](float value) { return double{std::log10(value)}; };
            const auto as_it_is = [](float log) { return double{log}; };
            if (floats_rank_the_box) {
                sample.log_box = box_of(sorted, log_of_float, logs, n);
            } else {
                sorted.assign(logs, logs + n);
                select_box_ranks(sorted);
                sample.log_box = box_of(sorted, as_it_is, logs, n);
            }
        }
    });
    return samples;
}

// --- the correlation ---

// An identifier held by more than this share of the samples goes into
// matrix products, rarer ones are summed pair by pair over the samples that
// hold them. Summing pairs costs the square of their number (0.75 ns a pair
// on the benchmark machine), the products 4·samples² multiply-adds (about
// 0.1 ns each without vector extensions beyond SSE2): they pay from about
// three quarters of the samples.
constexpr double kDenseShare = 0.75;
// Rows of the sums worked on at once, so that they stay in the cache.
constexpr std::size_t kRowBlock = 64;
// The identifiers held by few samples are summed over tiles of 48 rows of
// 256 samples each: 384 KiB of sums, which stay in a core's second-level
// cache (512 KiB on the benchmark machine) while every identifier adds its
// terms. Each term is a read and a write of its pair's sums at a scattered
// place, so where the tile lies decides the time: a tile of 2 MiB in the
// shared cache took three times as long.
constexpr std::size_t kTileRows = 48;
constexpr std::size_t kTileSamples = 256;
// The sums of a band of rows are held at once, at most about this many
// bytes: for 10,000 samples all rows would take 3.2 GB, a band 128 MB.
constexpr std::size_t kBandBytes = std::size_t{128} << 20;
// Common identifiers put into one product, and the rows it is made for at
// once: for 10,000 samples a few milliseconds of work between two looks at
// the cancel flag.
constexpr std::size_t kProductColumns = 256;
// Fewer common identifiers than this are summed pair by pair instead.
constexpr std::size_t kFewestProductColumns = 32;
constexpr std::size_t kProductRows = 16;

// Over the identifiers samples a and b both hold: count, Σx_a, Σx_a², (unused),
// Σx_a·x_b, Σx_b, Σx_b², (unused). Half of them depend on a alone, so that a
// term of the rare identifiers is a constant added to the lower half and
// x_b·(x_a, 1, x_b, 0) to the upper. Both samples' own sums stand in a's row,
// so a band of rows is enough, and each pair is summed once, in the row of
// its first sample (b >= a).
using Sums = Eigen::Array<float, 8, 1>;
constexpr int kCount = 0, kSumA = 1, kSquaresA = 2, kProducts = 4, kSumB = 5, kSquaresB = 6;

// Four lanes of a pair's sums, as the compiler's vector type (SSE on every
// x86-64) so that a term is a few vector operations on the sums in place.
typedef float SumsHalf __attribute__((vector_size(16), may_alias));
static_assert(sizeof(Sums) == 2 * sizeof(SumsHalf) && alignof(Sums) >= alignof(SumsHalf));

// Sums (a, b) for the samples a of a band of rows and every sample b >= a.
class PairSums {
public:
    // Throws OverviewCancelled when `cancel` is set. Keeps a reference to `cells`.
    PairSums(const PositiveCells& cells, std::size_t columns, const std::atomic<bool>* cancel);
    // How many rows a band holds.
    std::size_t band_rows() const { return band_rows_; }
    // Starts the band of rows from `first`: add_rows() then fills them.
    void start_band(std::size_t first) { band_first_ = first; }
    // Adds the identifiers' terms to rows [begin, end) of the band; stops
    // early when cancelled. Runs on two cores at once for disjoint rows.
    void add_rows(std::size_t begin, std::size_t end, const std::atomic<bool>* cancel);
    const Sums& at(std::size_t a, std::size_t b) const { return sums_[(a - band_first_) * samples_ + b]; }
    // Pair terms and multiply-adds to come in a band, to judge whether a second core pays.
    std::size_t band_work() const { return work_ / std::max<std::size_t>(1, (samples_ + band_rows_ - 1) / band_rows_); }

private:
    static constexpr std::uint32_t kNotRare = std::numeric_limits<std::uint32_t>::max();

    void add_rare(std::size_t begin, std::size_t end, const std::atomic<bool>* cancel);
    void add_common(std::size_t begin, std::size_t end, const std::atomic<bool>* cancel);
    Sums* row(std::size_t a) { return sums_.data() + (a - band_first_) * samples_; }
    float x_of(std::size_t a, std::size_t k) const { return static_cast<float>(cells_.log_value[k] - mean_[a]); }

    const PositiveCells& cells_;
    std::size_t samples_;
    std::size_t band_rows_;
    std::size_t band_first_ = 0;
    LargeVector<Sums> sums_;  // the band's rows, cleared row by row by add_rows()
    // x: log10 less the sample's own mean, so that the float products sum
    // numbers of like size instead of cancelling large ones.
    std::vector<double> mean_;
    // The rare identifiers, numbered in column order (kNotRare for the
    // others), and their samples with their x, bucket by bucket of
    // kTileSamples samples: bucket t's entries of identifier i are
    // [rare_start_[t·(rare_ + 1) + i], rare_start_[t·(rare_ + 1) + i + 1]),
    // samples ascending. A tile of samples thus reads one stretch of memory.
    std::vector<std::uint32_t> rare_of_column_;
    std::size_t rare_ = 0;
    std::vector<std::size_t> rare_start_;
    LargeVector<std::uint32_t> rare_sample_;
    LargeVector<float> rare_x_;
    // The common identifiers with their samples (ascending) and x:
    // identifier i's are [start_[i], start_[i + 1]).
    std::vector<std::size_t> start_;
    LargeVector<std::uint32_t> sample_;
    LargeVector<float> x_;
    std::size_t work_ = 0;
};

PairSums::PairSums(const PositiveCells& cells, std::size_t columns, const std::atomic<bool>* cancel)
    : cells_(cells),
      samples_(cells.samples()),
      band_rows_(std::max<std::size_t>(
          1, std::min(samples_, std::max(kRowBlock, kBandBytes / std::max<std::size_t>(1, samples_ * sizeof(Sums)))))),
      sums_(band_rows_ * samples_),
      mean_(samples_, 0.0),
      rare_of_column_(columns, kNotRare) {
    std::vector<std::uint32_t> holders(columns, 0);
    for (const std::uint32_t c : cells.column) ++holders[c];
    double dense_above = kDenseShare * static_cast<double>(samples_);
    // A product's setup and the reading of its results cost about as much
    // as a few of its columns: a handful of common identifiers are summed
    // pair by pair.
    if (static_cast<std::size_t>(std::count_if(holders.begin(), holders.end(), [&](std::uint32_t h) {
            return static_cast<double>(h) > dense_above;
        })) < kFewestProductColumns)
        dense_above = HUGE_VAL;
    std::vector<std::size_t> common_of_column(columns, 0);
    start_.push_back(0);
    for (std::size_t c = 0; c < columns; ++c) {
        if (holders[c] == 0) continue;
        if (static_cast<double>(holders[c]) <= dense_above) {
            rare_of_column_[c] = static_cast<std::uint32_t>(rare_++);
            work_ += std::size_t{holders[c]} * holders[c] / 2;
        } else {
            common_of_column[c] = start_.size() - 1;
            start_.push_back(start_.back() + holders[c]);
            work_ += 3 * samples_ * samples_;
        }
    }
    // The rare entries counted per bucket and identifier, then placed.
    const std::size_t buckets = (samples_ + kTileSamples - 1) / kTileSamples;
    rare_start_.assign(buckets * (rare_ + 1) + 1, 0);
    for (std::size_t a = 0; a < samples_; ++a) {
        stop_if_cancelled(cancel);
        std::size_t* counts = rare_start_.data() + (a / kTileSamples) * (rare_ + 1) + 1;
        for (std::size_t k = cells.start[a]; k < cells.start[a + 1]; ++k) {
            const std::uint32_t i = rare_of_column_[cells.column[k]];
            if (i != kNotRare) ++counts[i];
        }
    }
    std::partial_sum(rare_start_.begin(), rare_start_.end(), rare_start_.begin());
    rare_sample_.resize(rare_start_.back());
    rare_x_.resize(rare_start_.back());
    sample_.resize(start_.back());
    x_.resize(start_.back());
    std::vector<std::size_t> rare_fill(rare_start_.begin(), rare_start_.end() - 1);
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t a = 0; a < samples_; ++a) {
        stop_if_cancelled(cancel);
        const std::size_t first = cells.start[a], last = cells.start[a + 1];
        double total = 0;
        for (std::size_t k = first; k < last; ++k) total += cells.log_value[k];
        mean_[a] = last > first ? total / static_cast<double>(last - first) : 0.0;
        std::size_t* bucket_fill = rare_fill.data() + (a / kTileSamples) * (rare_ + 1);
        for (std::size_t k = first; k < last; ++k) {
            const std::uint32_t i = rare_of_column_[cells.column[k]];
            if (i != kNotRare) {
                const std::size_t at = bucket_fill[i]++;
                rare_sample_[at] = static_cast<std::uint32_t>(a);
                rare_x_[at] = x_of(a, k);
            } else {
                const std::size_t at = fill[common_of_column[cells.column[k]]]++;
                sample_[at] = static_cast<std::uint32_t>(a);
                x_[at] = x_of(a, k);
            }
        }
    }
}

void PairSums::add_rows(std::size_t begin, std::size_t end, const std::atomic<bool>* cancel) {
    for (std::size_t block = begin; block < end; block += kRowBlock) {
        if (cancelled(cancel)) return;
        std::fill(row(block), row(std::min(end, block + kRowBlock)), Sums::Zero());
    }
    add_rare(begin, end, cancel);
    add_common(begin, end, cancel);
}

// Adds the terms of sample a (x_a = xa) with the samples of entries
// [0, count) of an identifier's list to a's row of sums.
void add_terms_sse(Sums* row_a, float xa, const std::uint32_t* sample, const float* x, std::size_t count) {
    const SumsHalf own = {1.0f, xa, xa * xa, 0.0f};
    const SumsHalf scale = {xa, 1.0f, 0.0f, 0.0f};
    const SumsHalf square = {0.0f, 0.0f, 1.0f, 0.0f};
    for (std::size_t j = 0; j < count; ++j) {
        SumsHalf* sums = reinterpret_cast<SumsHalf*>(row_a + sample[j]);
        const SumsHalf xb = {x[j], x[j], x[j], x[j]};
        sums[0] += own;
        sums[1] += xb * (scale + xb * square);
    }
}

using AddTerms = void (*)(Sums*, float, const std::uint32_t*, const float*, std::size_t);

#if defined(__x86_64__) && defined(__GNUC__)
// The same with AVX where the processor has it: a term is one read and one
// write of the pair's sums instead of two each. The sums come out the same:
// the lower half adds xb·0 = 0 to the same constant.
typedef float SumsLanes __attribute__((vector_size(32), aligned(alignof(Sums)), may_alias));
static_assert(sizeof(SumsLanes) == sizeof(Sums));

__attribute__((target("avx"))) void add_terms_avx(Sums* row_a, float xa, const std::uint32_t* sample, const float* x,
                                                  std::size_t count) {
    const SumsLanes own = {1.0f, xa, xa * xa, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const SumsLanes scale = {0.0f, 0.0f, 0.0f, 0.0f, xa, 1.0f, 0.0f, 0.0f};
    const SumsLanes square = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    for (std::size_t j = 0; j < count; ++j) {
        const float v = x[j];
        const SumsLanes xb = {v, v, v, v, v, v, v, v};
        *reinterpret_cast<SumsLanes*>(row_a + sample[j]) += own + xb * (scale + xb * square);
    }
}

AddTerms add_terms_for_this_processor() {
    // For the tests: the terms without AVX, as processors that lack it sum them.
    if (std::getenv("TABULOME_NO_AVX")) return add_terms_sse;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") ? add_terms_avx : add_terms_sse;
}
#else
AddTerms add_terms_for_this_processor() { return add_terms_sse; }
#endif

void PairSums::add_rare(std::size_t begin, std::size_t end, const std::atomic<bool>* cancel) {
    if (rare_ == 0) return;
    static const AddTerms add_terms = add_terms_for_this_processor();
    const std::uint32_t* sample = rare_sample_.data();
    const float* x = rare_x_.data();
    // The rare identifiers the tile's rows hold, ascending, each with its
    // rows [first, last) of `rows_*` (samples ascending).
    struct Held {
        std::uint32_t identifier, first, last;
    };
    std::vector<Held> held;
    std::vector<std::uint32_t> per_identifier(rare_ + 1);
    std::vector<std::uint32_t> rows_sample;
    std::vector<float> rows_x;
    for (std::size_t rows = begin; rows < end; rows += kTileRows) {
        if (cancelled(cancel)) return;
        const std::size_t rows_end = std::min(end, rows + kTileRows);
        // The rows' rare entries sorted by identifier by counting.
        std::fill(per_identifier.begin(), per_identifier.end(), 0);
        for (std::size_t a = rows; a < rows_end; ++a)
            for (std::size_t k = cells_.start[a]; k < cells_.start[a + 1]; ++k) {
                const std::uint32_t i = rare_of_column_[cells_.column[k]];
                if (i != kNotRare) ++per_identifier[i + 1];
            }
        held.clear();
        for (std::size_t i = 0; i < rare_; ++i) {
            if (per_identifier[i + 1] > 0)
                held.push_back(
                    {static_cast<std::uint32_t>(i), per_identifier[i], per_identifier[i] + per_identifier[i + 1]});
            per_identifier[i + 1] += per_identifier[i];
        }
        rows_sample.resize(per_identifier[rare_]);
        rows_x.resize(per_identifier[rare_]);
        for (std::size_t a = rows; a < rows_end; ++a)
            for (std::size_t k = cells_.start[a]; k < cells_.start[a + 1]; ++k) {
                const std::uint32_t i = rare_of_column_[cells_.column[k]];
                if (i == kNotRare) continue;
                const std::uint32_t at = per_identifier[i]++;
                rows_sample[at] = static_cast<std::uint32_t>(a);
                rows_x[at] = x_of(a, k);
            }
        // The pairs b >= a of the tile's rows, a bucket of samples b at a time.
        for (std::size_t bucket = rows / kTileSamples; bucket * kTileSamples < samples_; ++bucket) {
            // A tile takes a few milliseconds: a field edited meanwhile
            // waits no longer than that for the computation to stop.
            if (cancelled(cancel)) return;
            const std::size_t* start = rare_start_.data() + bucket * (rare_ + 1);
            for (const Held& h : held) {
                const std::size_t from = start[h.identifier], to = start[h.identifier + 1];
                if (from == to) continue;
                for (std::uint32_t r = h.first; r < h.last; ++r) {
                    const std::uint32_t a = rows_sample[r];
                    const std::size_t own_bucket = a / kTileSamples;
                    // The rows are ascending: the later ones' pairs lie in later buckets.
                    if (own_bucket > bucket) break;
                    std::size_t j = from;
                    if (own_bucket == bucket)
                        while (j < to && sample[j] < a) ++j;
                    add_terms(row(a), rows_x[r], sample + j, x + j, to - j);
                }
            }
        }
    }
}

void PairSums::add_common(std::size_t begin, std::size_t end, const std::atomic<bool>* cancel) {
    const std::size_t lists = start_.size() - 1;
    if (lists == 0) return;
    // A run of common identifiers at a time as samples × identifiers
    // matrices: M (1 where held), X and X²; then for a block of rows R and
    // the samples C from its first on, the products M_R·M_Cᵀ, X_R·M_Cᵀ,
    // X²_R·M_Cᵀ, X_R·X_Cᵀ, M_R·X_Cᵀ and M_R·X²_Cᵀ are the block's sums.
    const auto samples = static_cast<Eigen::Index>(samples_);
    Eigen::MatrixXf mask, x, squares, count, x_sum, square_sum, product_sum, other_sum, other_square_sum;
    for (std::size_t run = 0; run < lists; run += kProductColumns) {
        const auto width = static_cast<Eigen::Index>(std::min(kProductColumns, lists - run));
        mask.setZero(samples, width);
        x.setZero(samples, width);
        for (Eigen::Index j = 0; j < width; ++j) {
            const std::size_t list = run + static_cast<std::size_t>(j);
            for (std::size_t k = start_[list]; k < start_[list + 1]; ++k) {
                mask(sample_[k], j) = 1;
                x(sample_[k], j) = x_[k];
            }
        }
        squares = x.cwiseProduct(x);
        for (std::size_t block = begin; block < end; block += kProductRows) {
            if (cancelled(cancel)) return;
            const auto first = static_cast<Eigen::Index>(block);
            const auto rows = static_cast<Eigen::Index>(std::min(end, block + kProductRows) - block);
            const Eigen::Index later = samples - first;
            count.noalias() = mask.middleRows(first, rows) * mask.bottomRows(later).transpose();
            x_sum.noalias() = x.middleRows(first, rows) * mask.bottomRows(later).transpose();
            square_sum.noalias() = squares.middleRows(first, rows) * mask.bottomRows(later).transpose();
            product_sum.noalias() = x.middleRows(first, rows) * x.bottomRows(later).transpose();
            other_sum.noalias() = mask.middleRows(first, rows) * x.bottomRows(later).transpose();
            other_square_sum.noalias() = mask.middleRows(first, rows) * squares.bottomRows(later).transpose();
            for (Eigen::Index i = 0; i < rows; ++i) {
                Sums* sums = row(block + static_cast<std::size_t>(i)) + first;
                for (Eigen::Index b = i; b < later; ++b) {
                    Sums term;
                    term << count(i, b), x_sum(i, b), square_sum(i, b), 0.0f, product_sum(i, b), other_sum(i, b),
                        other_square_sum(i, b), 0.0f;
                    sums[b] += term;
                }
            }
        }
    }
}

// Whether a sample's values over the pair's identifiers spread: their sum of
// squared deviations (times n) is beyond what rounding the float sums of n
// terms can make of equal values (4·n·2⁻²⁴ of n·Σx², with room to spare).
bool spreads(double n, double sum, double square_sum) {
    const double spread = n * square_sum - sum * sum;
    return spread > 4.0 * n * std::ldexp(1.0, -24) * n * square_sum;
}

// Samples whose rows of r are mirrored at once: 64 × 64 floats.
constexpr std::size_t kMirrorSide = 64;

// Pearson's r from a pair's sums; NaN where a sample has no spread over the
// pair's identifiers or they share fewer than three.
float correlation_from(const Sums& ab, bool same_sample) {
    const double n = ab[kCount];
    if (n < 3 || !spreads(n, ab[kSumA], ab[kSquaresA]) || !spreads(n, ab[kSumB], ab[kSquaresB]))
        return std::numeric_limits<float>::quiet_NaN();
    if (same_sample) return 1.0f;
    const double covariance = n * ab[kProducts] - double{ab[kSumA]} * ab[kSumB];
    const double spread_a = n * ab[kSquaresA] - double{ab[kSumA]} * ab[kSumA];
    const double spread_b = n * ab[kSquaresB] - double{ab[kSumB]} * ab[kSumB];
    return static_cast<float>(std::clamp(covariance / std::sqrt(spread_a * spread_b), -1.0, 1.0));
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
    // 400 MB for 10,000 samples: filled in pieces of a few milliseconds,
    // between looks at the cancel flag, so that a field edit waits no longer.
    const std::size_t pairs = samples * samples;
    figures.r.reserve(pairs);
    while (figures.r.size() < pairs) {
        stop_if_cancelled(cancel);
        figures.r.resize(std::min(pairs, figures.r.size() + (std::size_t{1} << 22)),
                         std::numeric_limits<float>::quiet_NaN());
    }
    if (samples == 0) return figures;

    PairSums sums(cells, columns, cancel);
    float* r = figures.r.data();
    for (std::size_t band = 0; band < samples; band += sums.band_rows()) {
        const std::size_t band_end = std::min(samples, band + sums.band_rows());
        sums.start_band(band);
        over_samples(band_end - band, sums.band_work(), cancel, [&](std::size_t begin, std::size_t end) {
            sums.add_rows(band + begin, band + end, cancel);
            // Row a holds all of a pair's sums: each pair once, from its
            // first sample's row, mirrored below.
            for (std::size_t a = band + begin; a < band + end && !cancelled(cancel); ++a)
                for (std::size_t b = a; b < samples; ++b) r[a * samples + b] = correlation_from(sums.at(a, b), a == b);
        });
    }
    // The lower triangle is the upper's mirror, so that r is symmetric to the
    // bit: copied in squares that stay in the cache, the rows of squares
    // dealt first and last alternately so that both cores get as many pairs.
    const std::size_t squares = (samples + kMirrorSide - 1) / kMirrorSide;
    over_samples(squares, samples * samples / 2, cancel, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end && !cancelled(cancel); ++k) {
            const std::size_t square_row = k % 2 == 0 ? k / 2 : squares - 1 - k / 2;
            const std::size_t a_first = square_row * kMirrorSide, a_end = std::min(samples, a_first + kMirrorSide);
            for (std::size_t b_first = 0; b_first < a_end; b_first += kMirrorSide)
                for (std::size_t b = b_first; b < std::min(a_end, b_first + kMirrorSide); ++b)
                    for (std::size_t a = std::max(a_first, b + 1); a < a_end; ++a)
                        r[a * samples + b] = r[b * samples + a];
        }
    });
    return figures;
}

}  // namespace

std::vector<SampleFigures> sample_figures(const OutputMatrix& matrix, const ColumnDigest& digest,
                                          const std::vector<Replicate>& replicates, std::string_view decimal_separator,
                                          const std::atomic<bool>* cancel) {
    const std::size_t columns = columns_read(matrix, digest);
    return figures_of(matrix, digest, replicates, decimal_separator,
                      positive_cells(matrix, digest, columns, decimal_separator, cancel), cancel);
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
        if (counts[c] >= 1)
            ++failing_above[std::min<std::size_t>(static_cast<std::size_t>(counts[c]), samples + 1) - 1];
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
    figures.samples = figures_of(matrix, digest, replicates, decimal_separator, cells, cancel);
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
