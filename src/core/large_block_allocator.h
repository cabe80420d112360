#pragma once
// An allocator for the few very large arrays of a matrix (its cells, its
// text). Blocks of several megabytes are mapped directly and marked for huge
// pages where the kernel offers them on request, which cuts the page faults of
// filling a large matrix by a factor of several hundred; small blocks use the
// ordinary heap.

#include <sys/mman.h>
#include <cstddef>
#include <new>
#include <utility>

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
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }

private:
    static constexpr std::size_t kMapThreshold = 4u << 20;
};

// The same, but default construction leaves an item unwritten: for arrays
// whose every item is written before it is read, so that a block is not
// first filled with zeros (and its pages touched) only to be overwritten.
template <class T>
struct UnwrittenLargeBlocks : LargeBlockAllocator<T> {
    template <class U>
    struct rebind {
        using other = UnwrittenLargeBlocks<U>;
    };
    UnwrittenLargeBlocks() = default;
    template <class U>
    UnwrittenLargeBlocks(const UnwrittenLargeBlocks<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace tabulome
