#pragma once
// Maps in the pages of a large block a little ahead of the thread that fills
// it, on another core. A fresh page costs more to map in than to write, most
// of all in a virtual machine, and two cores map a block in about half the
// time one takes.

#include <atomic>
#include <cstddef>
#include <thread>

namespace tabulome {

class PagesAhead {
public:
    // Blocks below a few megabytes are left to the filler alone.
    PagesAhead(void* block, std::size_t bytes);
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // The filler has written the block's first `bytes`.
    void reached(std::size_t bytes) {
        if (!helper_.joinable() || bytes < next_news_) return;
        next_news_ = bytes + kStep;
        filled_.store(bytes, std::memory_order_relaxed);
        filled_.notify_one();
    }

    // Pages mapped in at most this far past the filler, so that the block
    // never holds much more memory than a filler alone would have.
    static constexpr std::size_t kAhead = 2u << 20;
    static constexpr std::size_t kStep = 256u << 10;

private:
    void map_ahead();

    char* block_;
    std::size_t bytes_;
    std::size_t next_news_ = 0;
    std::atomic<std::size_t> filled_{0};
    std::atomic<bool> stop_{false};
    std::thread helper_;
};

}  // namespace tabulome
