#pragma once
// Memory for large copies read out of order: where the system has them, in
// pages of 2 MB, so that going about a copy of a hundred megabytes misses
// the address translations of a few dozen pages rather than of thousands,
// and faults a page in once per 2 MB. Elsewhere, ordinary memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace sarvello {

inline constexpr std::size_t LARGE_PAGE_SIZE = std::size_t{1} << 21;

// Room for size bytes (size > 0), not initialised, on a large page's
// boundary; released with releaseLargePages and the same size. Throws
// std::bad_alloc.
unsigned char* allocateLargePages(std::size_t size);
void releaseLargePages(unsigned char* room, std::size_t size) noexcept;

// Either way by size: from LARGE_PAGE_SIZE bytes on in large pages, less
// with new[]; released with releaseBySize and the same size.
unsigned char* allocateBySize(std::size_t size);
void releaseBySize(unsigned char* room, std::size_t size) noexcept;

// For the vectors of such copies, by size as above.
template <typename T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    static_assert(alignof(T) <= alignof(std::max_align_t));
    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return reinterpret_cast<T*>(allocateBySize(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        releaseBySize(reinterpret_cast<unsigned char*>(p), n * sizeof(T));
    }
    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace sarvello
