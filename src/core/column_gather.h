#pragma once
// Dropping columns from rows stored one after another, in place: each row's
// kept items move down to the row's new place. A large block is split
// between two threads, each compacting its own half of the rows within that
// half, and the second half then moves down behind the first.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

namespace tabulome {

template <class T>
void keep_columns_in_place(T* data, std::size_t rows, std::size_t width, const std::vector<std::uint32_t>& kept) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t count = kept.size();
    // A row's kept items never overtake the row's old place.
    auto compact = [&](std::size_t first, std::size_t last) {
        T* out = data + first * width;
        for (std::size_t r = first; r < last; ++r) {
            const T* row = data + r * width;
            for (const std::uint32_t c : kept) *out++ = row[c];
        }
    };
    constexpr std::size_t kItemsForSecondThread = std::size_t{1} << 21;
    if (rows < 2 || rows * width < kItemsForSecondThread || std::thread::hardware_concurrency() < 2) {
        compact(0, rows);
        return;
    }
    const std::size_t middle = rows / 2;
    {
        std::thread helper([&] { compact(middle, rows); });
        compact(0, middle);
        helper.join();
    }
    std::memmove(static_cast<void*>(data + middle * count), data + middle * width, (rows - middle) * count * sizeof(T));
}

}  // namespace tabulome
