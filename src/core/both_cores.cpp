#include "core/both_cores.h"

#include <exception>
#include <system_error>
#include <thread>

namespace tabulome {

namespace {
// Below this many cells for each thread, starting one costs more than it saves.
constexpr std::size_t kCellsPerThread = std::size_t{1} << 20;
}  // namespace

bool worth_both_cores(std::size_t first, std::size_t last, std::size_t cells) {
    return last > first + 1 && cells >= 2 * kCellsPerThread && std::thread::hardware_concurrency() >= 2;
}

void split_over_cores(std::size_t first, std::size_t last, std::size_t cells,
                      const std::function<void(std::size_t, std::size_t)>& work) {
    if (!worth_both_cores(first, last, cells)) {
        work(first, last);
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    std::exception_ptr helper_failure;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                work(middle, last);
            } catch (...) {
                helper_failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        work(first, last);  // no thread to be had
        return;
    }
    try {
        work(first, middle);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (helper_failure) std::rethrow_exception(helper_failure);
}

}  // namespace tabulome
