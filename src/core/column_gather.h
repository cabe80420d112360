#pragma once
// Dropping columns from rows stored one after another, in place: each row's
// kept items move down to the row's new place. A large block is split
// between two threads, each compacting its own half of the rows within that
// half, and the second half then moves down behind the first.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/both_cores.h"

namespace tabulome {

// The columns of `count` that `remove` keeps, in order; entries beyond the
// mask are kept.
inline std::vector<std::uint32_t> kept_columns(const std::vector<bool>& remove, std::size_t count) {
    std::vector<std::uint32_t> kept;
    kept.reserve(count);
    for (std::size_t c = 0; c < count; ++c)
        if (c >= remove.size() || !remove[c]) kept.push_back(static_cast<std::uint32_t>(c));
    return kept;
}

// The kept items of rows [first, last), one row after another, from `data`
// to `out`; `out` may be `data` itself, as a row's items never overtake its
// old place. Returns the sum of weigh(item) over the items gathered, taken
// while each item passes anyway.
template <class T, class Weigh>
std::size_t gather_columns(const T* data, std::size_t first, std::size_t last, std::size_t width,
                           const std::vector<std::uint32_t>& kept, T* out, Weigh weigh) {
    std::size_t sum = 0;
    for (std::size_t r = first; r < last; ++r) {
        const T* row = data + r * width;
        for (const std::uint32_t c : kept) {
            const T item = row[c];
            sum += weigh(item);
            *out++ = item;
        }
    }
    return sum;
}

template <class T>
void gather_columns(const T* data, std::size_t first, std::size_t last, std::size_t width,
                    const std::vector<std::uint32_t>& kept, T* out) {
    gather_columns(data, first, last, width, kept, out, [](const T&) { return std::size_t{0}; });
}

// Returns the sum of weigh(item) over the kept items.
template <class T, class Weigh>
std::size_t keep_columns_in_place(T* data, std::size_t rows, std::size_t width, const std::vector<std::uint32_t>& kept,
                                  Weigh weigh) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t count = kept.size();
    auto compact = [&](std::size_t first, std::size_t last) {
        return gather_columns(data, first, last, width, kept, data + first * width, weigh);
    };
    std::size_t sums[2] = {0, 0};
    std::size_t middle = rows;  // where the second half starts, when there is one
    split_over_cores(0, rows, rows * width, [&](std::size_t first, std::size_t last) {
        sums[first == 0 ? 0 : 1] = compact(first, last);
        if (first > 0) middle = first;
    });
    if (middle < rows)
        std::memmove(static_cast<void*>(data + middle * count), data + middle * width,
                     (rows - middle) * count * sizeof(T));
    return sums[0] + sums[1];
}

template <class T>
void keep_columns_in_place(T* data, std::size_t rows, std::size_t width, const std::vector<std::uint32_t>& kept) {
    keep_columns_in_place(data, rows, width, kept, [](const T&) { return std::size_t{0}; });
}

}  // namespace tabulome
