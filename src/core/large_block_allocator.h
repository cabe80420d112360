#pragma once
// An allocator for the few very large arrays of a matrix (its cells, its
// text). Blocks of several megabytes are mapped directly and marked for huge
// pages where the kernel offers them on request, which cuts the page faults of
// filling a large matrix by a factor of several hundred; small blocks use the
// ordinary heap.

#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace tabulome {

template <class T>
class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kMapThreshold) return static_cast<T*>(::operator new(bytes));
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint; ignored where huge pages are off
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kMapThreshold) ::operator delete(p);
        else ::munmap(p, bytes);
    }

    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }

private:
    static constexpr std::size_t kMapThreshold = 4u << 20;
};

}  // namespace tabulome
