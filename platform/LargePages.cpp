#include "platform/LargePages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>

namespace sarvello {
namespace {

std::size_t wholePages(std::size_t size) {
    if (size > SIZE_MAX - LARGE_PAGE_SIZE) throw std::bad_alloc();
    return (size + LARGE_PAGE_SIZE - 1) & ~(LARGE_PAGE_SIZE - 1);
}

}  // namespace

#if defined(__linux__)

// A mapping one page longer than asked, cut to the boundary at both ends;
// the system is then asked for large pages there, which it gives if it
// can (never, when they are turned off: the memory is ordinary memory).
unsigned char* allocateLargePages(std::size_t size) {
    const std::size_t length = wholePages(size);
    if (length > SIZE_MAX - LARGE_PAGE_SIZE) throw std::bad_alloc();
    const std::size_t mapped = length + LARGE_PAGE_SIZE;
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<unsigned char*>(map);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t before = (LARGE_PAGE_SIZE - (address & (LARGE_PAGE_SIZE - 1))) &
                               (LARGE_PAGE_SIZE - 1);
    if (before != 0) ::munmap(start, before);
    if (const std::size_t after = mapped - before - length; after != 0)
        ::munmap(start + before + length, after);
    ::madvise(start + before, length, MADV_HUGEPAGE);
    return start + before;
}

void releaseLargePages(unsigned char* room, std::size_t size) noexcept {
    ::munmap(room, wholePages(size));
}

#else

unsigned char* allocateLargePages(std::size_t size) {
    return static_cast<unsigned char*>(
        ::operator new(wholePages(size), std::align_val_t{LARGE_PAGE_SIZE}));
}

void releaseLargePages(unsigned char* room, std::size_t) noexcept {
    ::operator delete(room, std::align_val_t{LARGE_PAGE_SIZE});
}

#endif

unsigned char* allocateBySize(std::size_t size) {
    return size < LARGE_PAGE_SIZE ? new unsigned char[size] : allocateLargePages(size);
}

void releaseBySize(unsigned char* room, std::size_t size) noexcept {
    if (size < LARGE_PAGE_SIZE)
        delete[] room;
    else
        releaseLargePages(room, size);
}

}  // namespace sarvello
