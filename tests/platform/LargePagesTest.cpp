// Large pages: whole, on their boundary, refused as memory running out; and
// the vectors kept in them keep their values as they grow past a page.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/LargePages.h"

namespace sarvello {
namespace {

TEST(LargePagesTest, RoomsAreWholeOnAPageBoundaryAndRefusedAsOutOfMemory) {
    for (const std::size_t size : {std::size_t{1}, LARGE_PAGE_SIZE - 1, LARGE_PAGE_SIZE,
                                   LARGE_PAGE_SIZE + 1, 3 * LARGE_PAGE_SIZE + 12345}) {
        unsigned char* room = allocateLargePages(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % LARGE_PAGE_SIZE, 0U) << size;
        std::memset(room, 0xa5, size);
        EXPECT_EQ(room[size - 1], 0xa5) << size;
        releaseLargePages(room, size);
        // By size: the small ones the ordinary way, on no boundary of their own.
        unsigned char* either = allocateBySize(size);
        std::memset(either, 0x5a, size);
        releaseBySize(either, size);
    }
    for (const std::size_t size : {SIZE_MAX, SIZE_MAX - LARGE_PAGE_SIZE, SIZE_MAX / 2})
        EXPECT_THROW(allocateLargePages(size), std::bad_alloc) << size;
}

TEST(LargePagesTest, AVectorGrowingPastAPageKeepsItsValues) {
    std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> values;
    const std::uint32_t count = 3 * LARGE_PAGE_SIZE / sizeof(std::uint32_t);
    for (std::uint32_t i = 0; i < count; ++i) values.push_back(i * 2654435761U);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % LARGE_PAGE_SIZE, 0U);
    values.resize(100);
    values.shrink_to_fit();
    for (std::uint32_t i = 0; i < 100; ++i) ASSERT_EQ(values[i], i * 2654435761U) << i;
}

}  // namespace
}  // namespace sarvello
