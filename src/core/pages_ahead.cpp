#include "core/pages_ahead.h"

#include <sys/mman.h>
#include <algorithm>
#include <cstdint>
#include <system_error>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it and nothing is mapped ahead
#endif

namespace tabulome {

namespace {
constexpr std::size_t kSmallest = 4u << 20;
constexpr std::size_t kPage = 4096;
}  // namespace

PagesAhead::PagesAhead(void* block, std::size_t bytes) : block_(static_cast<char*>(block)), bytes_(bytes) {
    if (bytes < kSmallest) return;
    try {
        helper_ = std::thread([this] { map_ahead(); });
    } catch (const std::system_error&) {
        // No thread to spare: the filler maps its pages itself.
    }
}

PagesAhead::~PagesAhead() {
    if (!helper_.joinable()) return;
    stop_.store(true);
    filled_.store(bytes_);
    filled_.notify_one();
    helper_.join();
}

void PagesAhead::map_ahead() {
    // Whole pages only: the block's first and last may be shared with
    // other data, which mapping in leaves as it is anyway.
    const auto start = reinterpret_cast<std::uintptr_t>(block_);
    std::uintptr_t mapped = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (start + bytes_) & ~(kPage - 1);
    std::size_t seen = 0;
    while (mapped < end && !stop_.load(std::memory_order_relaxed)) {
        const std::uintptr_t goal = std::min(end, (start + seen + kAhead) & ~(kPage - 1));
        if (mapped >= goal) {
            filled_.wait(seen);
            seen = filled_.load(std::memory_order_relaxed);
            mapped = std::max(mapped, (start + seen) & ~(kPage - 1));
            continue;
        }
        const std::uintptr_t to = std::min(goal, mapped + kStep);
        if (::madvise(reinterpret_cast<void*>(mapped), to - mapped, MADV_POPULATE_WRITE) != 0) return;
        mapped = to;
        seen = filled_.load(std::memory_order_relaxed);
    }
}

}  // namespace tabulome
