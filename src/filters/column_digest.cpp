#include "filters/column_digest.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <thread>

#include "core/both_cores.h"
#include "core/cell_number.h"
#include "core/column_gather.h"

namespace tabulome {

namespace {

constexpr float kNonNumber = std::numeric_limits<float>::quiet_NaN();
// A column's hash is the polynomial sum of its cells' hashes, row after row:
// H = H * kStep + h. Two runs of rows join as H1 * kStep^(rows of the
// second) + H2.
constexpr std::uint64_t kStep = 0x9E3779B97F4A7C15ULL;

std::uint64_t power_of_step(std::size_t n) {
    std::uint64_t result = 1, base = kStep;
    for (; n > 0; n >>= 1, base *= base)
        if (n & 1) result *= base;
    return result;
}

// A hash of the text with the letters a to z folded. Setting bit 5 of every
// byte maps 'A' and 'a' alike and is a function of the folded byte, so texts
// equal after folding hash alike.
std::uint64_t cell_hash(std::string_view text) {
    std::uint64_t h = text.size();
    std::uint64_t word = 0;
    std::size_t in_word = 0;
    for (const char ch : text) {
        word = (word << 8) | (static_cast<unsigned char>(ch) | 0x20u);
        if (++in_word == 8) {
            h = (h ^ word) * 0xD6E8FEB86659FD93ULL;
            h ^= h >> 29;
            word = 0;
            in_word = 0;
        }
    }
    h = (h ^ word) * 0xD6E8FEB86659FD93ULL;
    return h ^ (h >> 29);
}

constexpr double kInversePowers[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                                     1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19};

// The common cell, digits with an optional sign and fraction and at most 19
// digits in all, which the number rule always takes as a number; its float
// is computed in double precision. That rounds differently from the exact
// reading, but by far less than a float's step: the float lies within one
// step of the exact reading's float. Other cells give nothing.
std::optional<float> plain_decimal_key(std::string_view text, char separator) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits) mantissa = mantissa * 10 + (*p - '0');
    int fraction = 0;
    if (p != end && *p == separator) {
        for (++p; p != end && static_cast<unsigned>(*p - '0') < 10; ++p, ++fraction)
            mantissa = mantissa * 10 + (*p - '0');
    }
    if (p != end || digits + fraction == 0 || digits + fraction > 19) return std::nullopt;
    const double value = static_cast<double>(mantissa) * kInversePowers[fraction];
    return static_cast<float>(negative ? -value : value);
}

// The key of a value read by the number rule, a value too close to 0 for a
// float (below ~7e-46) taking the float next to 0 on its own side, so that
// the float's sign is the value's.
float signed_key(long double value) {
    const float key = ColumnDigest::key(value);
    if (key != 0.0f || value == 0) return key;
    return value > 0 ? std::numeric_limits<float>::denorm_min() : -std::numeric_limits<float>::denorm_min();
}

}  // namespace

ColumnDigest::ColumnDigest(const OutputMatrix& matrix, std::string_view decimal_separator,
                           const std::function<void()>& keep_alive)
    : columns_(matrix.column_count()),
      samples_(matrix.row_count() - 1),
      values_(allocate(columns_ * samples_)),
      first_non_number_(columns_, static_cast<std::uint32_t>(samples_ + 1)),
      hashes_(columns_, 0) {
    if (!worth_both_cores(1, samples_ + 1, columns_ * samples_)) {
        read_rows(matrix, decimal_separator, 1, samples_ + 1, first_non_number_.data(), hashes_.data(), keep_alive);
        return;
    }
    // Two runs of rows, each with its own first rows and hashes, joined
    // afterwards.
    const std::size_t middle = 1 + samples_ / 2;
    std::vector<std::uint32_t> later_first(columns_, static_cast<std::uint32_t>(samples_ + 1));
    std::vector<std::uint64_t> later_hashes(columns_, 0);
    std::promise<void> later_done;
    std::future<void> later = later_done.get_future();
    std::thread helper([&] {
        read_rows(matrix, decimal_separator, middle, samples_ + 1, later_first.data(), later_hashes.data(), {});
        later_done.set_value();
    });
    read_rows(matrix, decimal_separator, 1, middle, first_non_number_.data(), hashes_.data(), keep_alive);
    // The later rows may take longer: the window keeps painting meanwhile.
    if (keep_alive)
        while (later.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) keep_alive();
    helper.join();
    const std::uint64_t shift = power_of_step(samples_ + 1 - middle);
    for (std::size_t c = 0; c < columns_; ++c) {
        first_non_number_[c] = std::min(first_non_number_[c], later_first[c]);
        hashes_[c] = hashes_[c] * shift + later_hashes[c];
    }
}

ColumnDigest::ColumnDigest(const ColumnDigest& other)
    : columns_(other.columns_),
      samples_(other.samples_),
      values_(other.values_ ? allocate(columns_ * samples_) : nullptr),
      first_non_number_(other.first_non_number_),
      hashes_(other.hashes_) {
    if (values_) std::copy_n(other.values_.get(), columns_ * samples_, values_.get());
}

ColumnDigest::Values ColumnDigest::allocate(std::size_t count) {
    count = std::max<std::size_t>(count, 1);
    // Every float is written before it is read: nothing is cleared first.
    return Values(LargeBlockAllocator<float>().allocate(count), Release{count});
}

ColumnDigest& ColumnDigest::operator=(const ColumnDigest& other) {
    if (this != &other) *this = ColumnDigest(other);
    return *this;
}

void ColumnDigest::read_rows(const OutputMatrix& matrix, std::string_view decimal_separator, std::size_t first,
                             std::size_t last, std::uint32_t* first_non_number, std::uint64_t* hashes,
                             const std::function<void()>& keep_alive) {
    const std::uint64_t zero_hash = cell_hash(kMissingValue);
    // The plain shape is read here only for a one-character separator, the
    // number rule's common case; anything else goes to the rule itself.
    const char separator = decimal_separator.size() == 1 ? decimal_separator[0] : '\0';
    for (std::size_t r = first; r < last; ++r) {
        float* out = values_.get() + (r - 1) * columns_;
        out[0] = kNonNumber;
        if (columns_ > 1) out[1] = kNonNumber;
        std::size_t c = kFirstIdentifierColumn;
        matrix.for_each_cell_in_row(r, kFirstIdentifierColumn, columns_, [&](std::string_view cell) {
            if (cell.size() == 1 && cell[0] == '0') {  // most cells: a missing record
                out[c] = 0.0f;
                hashes[c] = hashes[c] * kStep + zero_hash;
                ++c;
                return;
            }
            std::optional<float> number;
            if (separator != '\0') number = plain_decimal_key(cell, separator);
            if (!number) {
                if (const auto value = read_cell_number(cell, decimal_separator)) number = signed_key(*value);
            }
            if (number) {
                out[c] = *number;
            } else {
                out[c] = kNonNumber;
                first_non_number[c] = std::min(first_non_number[c], static_cast<std::uint32_t>(r));
            }
            hashes[c] = hashes[c] * kStep + cell_hash(cell);
            ++c;
        });
        if (keep_alive) keep_alive();
    }
}

void ColumnDigest::remove_columns(const std::vector<bool>& remove) { keep_columns(kept_columns(remove, columns_)); }

ColumnDigest ColumnDigest::without_columns(const std::vector<bool>& remove) const {
    return with_columns(kept_columns(remove, columns_));
}

void ColumnDigest::keep_columns(const std::vector<std::uint32_t>& kept) {
    if (kept.size() == columns_) return;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        first_non_number_[k] = first_non_number_[kept[k]];
        hashes_[k] = hashes_[kept[k]];
    }
    keep_columns_in_place(values_.get(), samples_, columns_, kept);
    first_non_number_.resize(kept.size());
    hashes_.resize(kept.size());
    columns_ = kept.size();
}

ColumnDigest ColumnDigest::with_columns(const std::vector<std::uint32_t>& kept) const {
    ColumnDigest out;
    out.columns_ = kept.size();
    out.samples_ = samples_;
    out.values_ = allocate(kept.size() * samples_);
    out.first_non_number_.reserve(kept.size());
    out.hashes_.reserve(kept.size());
    for (const std::uint32_t c : kept) {
        out.first_non_number_.push_back(first_non_number_[c]);
        out.hashes_.push_back(hashes_[c]);
    }
    split_over_cores(0, samples_, kept.size() * samples_, [&](std::size_t first, std::size_t last) {
        gather_columns(values_.get(), first, last, columns_, kept, out.values_.get() + first * kept.size());
    });
    return out;
}

}  // namespace tabulome
