#pragma once
// How much memory this process can have, so that a study too large for the
// machine stops with a word before it is started instead of dying half-way.

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tabulome {

// The least of the physical memory, the memory cgroup's limit where one is
// set, and the address-space and data limits of the process, in bytes.
std::uint64_t process_memory_limit();

// A step that would need more memory than the process can have; what() says
// how much and why.
class MemoryLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "out of memory while STEP; this process may use N bytes (X GB)".
std::string out_of_memory_message(std::string_view step);

// Runs `work`; a failed allocation in it becomes a MemoryLimitError that names
// the step, so that no run ends with a bare "out of memory".
template <class Work>
decltype(auto) naming_memory_step(std::string_view step, Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw MemoryLimitError(out_of_memory_message(step));
    }
}

// Every thread allocates from one heap. The table readers' threads free
// their buffers before the matrix is built; with a heap per thread that
// memory would stay with the finished threads, out of reach of
// give_back_free_heap(). Call at start-up, before any thread starts.
void share_one_heap();

// Returns the heap's free memory to the system: before a large block is
// built, what the heap holds free would otherwise add to the peak.
void give_back_free_heap();

// Gives back the memory of the whole pages inside [begin, end), which read
// as zeros from then on: the unused room of a block, or a block about to be
// freed whose pages the heap would keep.
void give_back_pages(const void* begin, const void* end);

// "N bytes (X.Y GB)": a byte count a user can read.
std::string byte_count_text(std::uint64_t bytes);

}  // namespace tabulome
