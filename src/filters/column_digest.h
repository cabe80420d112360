#pragma once
// What the filters read instead of the cell texts: every value cell read once
// as a number and kept as a float, where each column's first non-number lies,
// and a hash of each column's folded texts. Reading millions of texts as
// numbers is what made the filters slow; counting floats runs at the speed of
// memory.
//
// A float is not the cell's exact value, but it lies within one float step
// of `key` of that value, and `key` is monotonic. So when a cell's float is
// below `lower_edge` of the threshold, the cell's exact value is below the
// threshold, and above `upper_edge` it is above. Only a cell whose float lies
// between the edges is decided by its exact value, read again from its text.
// The sign needs no such reading: a float is 0 only for a value of 0, a value
// too close to 0 for a float taking the float next to 0 on its side (still
// within a step of its key, 0), so the float is > 0 exactly when the value is.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/large_block_allocator.h"
#include "core/output_matrix.h"

namespace tabulome {

class ColumnDigest {
public:
    ColumnDigest() = default;
    // Reads rows 1.. of the identifier columns (2..), on both cores where the
    // matrix is large; columns 0 and 1 hold markers and hash 0. `keep_alive`
    // is called on the calling thread after each of the rows it reads.
    ColumnDigest(const OutputMatrix& matrix, std::string_view decimal_separator,
                 const std::function<void()>& keep_alive = {});

    ColumnDigest(const ColumnDigest& other);
    ColumnDigest& operator=(const ColumnDigest& other);
    ColumnDigest(ColumnDigest&&) noexcept = default;
    ColumnDigest& operator=(ColumnDigest&&) noexcept = default;

    std::size_t column_count() const { return columns_; }
    std::size_t sample_count() const { return samples_; }

    // The floats of sample row r (1-based), one per column, in column order.
    const float* row(std::size_t r) const { return values_.get() + (r - 1) * columns_; }
    // The first sample row whose cell is not a number; sample_count() + 1
    // when every cell of the column is one.
    std::uint32_t first_non_number(std::size_t column) const { return first_non_number_[column]; }
    const std::uint32_t* first_non_numbers() const { return first_non_number_.data(); }
    // Equal when the columns' cells are equal texts with a to z folded
    // (rows 1..); unequal hashes prove the columns differ.
    std::uint64_t hash(std::size_t column) const { return hashes_[column]; }

    // The float of a number. Monotonic: a <= b gives key(a) <= key(b).
    static float key(long double value) { return static_cast<float>(static_cast<double>(value)); }
    // The band of floats a cell may hold when its exact value could lie on
    // either side of, or at, `value`.
    static float lower_edge(long double value) { return std::nextafter(key(value), -HUGE_VALF); }
    static float upper_edge(long double value) { return std::nextafter(key(value), HUGE_VALF); }
    static bool is_non_number(float key) { return key != key; }

    // Drops the columns whose entry is true, as StringGrid::remove_columns
    // does (entries beyond the mask are kept).
    void remove_columns(const std::vector<bool>& remove);
    // The same removal into a new digest, this one left as it is.
    ColumnDigest without_columns(const std::vector<bool>& remove) const;
    // The same, given the columns that stay, in order.
    void keep_columns(const std::vector<std::uint32_t>& kept);
    ColumnDigest with_columns(const std::vector<std::uint32_t>& kept) const;

private:
    void read_rows(const OutputMatrix& matrix, std::string_view decimal_separator, std::size_t first, std::size_t last,
                   std::uint32_t* first_non_number, std::uint64_t* hashes, const std::function<void()>& keep_alive);

    std::size_t columns_ = 0;
    std::size_t samples_ = 0;
    struct Release {
        std::size_t count;
        void operator()(float* p) const { LargeBlockAllocator<float>().deallocate(p, count); }
    };
    using Values = std::unique_ptr<float[], Release>;
    static Values allocate(std::size_t count);

    Values values_;  // samples_ rows of columns_ floats
    std::vector<std::uint32_t> first_non_number_;
    std::vector<std::uint64_t> hashes_;
};

}  // namespace tabulome
