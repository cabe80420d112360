#pragma once
// How much memory this process can have, so that a study too large for the
// machine stops with a word before it is started instead of dying half-way.

#include <cstdint>
#include <stdexcept>
#include <string>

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

// Every thread allocates from one heap. The table readers' threads free
// their buffers before the matrix is built; with a heap per thread that
// memory would stay with the finished threads, out of reach of
// give_back_free_heap(). Call at start-up, before any thread starts.
void share_one_heap();

// Returns the heap's free memory to the system: before a large block is
// built, what the heap holds free would otherwise add to the peak.
void give_back_free_heap();

// "N bytes (X.Y GB)": a byte count a user can read.
std::string byte_count_text(std::uint64_t bytes);

}  // namespace tabulome
