// The arena's blocks: rooms that stay where they were handed out, blocks
// that grow to their full size, a block of its own for a long request, and
// every block given back, with its size, to where it came from.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "model/Arena.h"

namespace sarvello {
namespace {

// The blocks out, by address: the size each was asked for.
std::map<unsigned char*, std::size_t> out;

unsigned char* take(std::size_t size) {
    unsigned char* block = new unsigned char[size];
    out[block] = size;
    return block;
}

void give(unsigned char* block, std::size_t size) noexcept {
    EXPECT_EQ(out[block], size);
    out.erase(block);
    delete[] block;
}

TEST(ArenaTest, BlocksGrowToTheirSizeAndRoomsStayWhereTheyAre) {
    out.clear();
    std::vector<std::pair<unsigned char*, std::size_t>> rooms;
    {
        Arena arena(1000, {take, give}, 100);
        for (const std::size_t size : {60, 60, 150, 0, 200, 300, 900, 2500, 1000, 5, 999, 0, 7}) {
            unsigned char* room = arena.allocate(size);
            std::memset(room, static_cast<int>(rooms.size()), size);
            rooms.emplace_back(room, size);
        }
        std::vector<std::size_t> sizes;
        for (std::size_t b = 0; b < arena.blockCount(); ++b) {
            const auto it = out.find(const_cast<unsigned char*>(arena.block(b)));
            ASSERT_NE(it, out.end());
            sizes.push_back(it->second);
        }
        EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 200, 400, 800, 1000, 2500, 1000, 1000,
                                                   1000, 1000}));
        for (std::size_t r = 0; r < rooms.size(); ++r) {
            const auto [room, size] = rooms[r];
            for (std::size_t i = 0; i < size; ++i)
                ASSERT_EQ(room[i], static_cast<unsigned char>(r)) << "room " << r;
            // Inside one block.
            bool inside = false;
            for (std::size_t b = 0; b < arena.blockCount(); ++b) {
                const unsigned char* block = arena.block(b);
                inside = inside || (room >= block && room + size <= block + sizes[b] &&
                                    (size != 0 || room < block + sizes[b]));
            }
            EXPECT_TRUE(inside) << "room " << r;
        }

        // Another arena's blocks joined after these, and taking after its last room.
        Arena other(1000, {take, give}, 100);
        unsigned char* joined = other.allocate(30);
        std::memset(joined, 0x5a, 30);
        arena.append(std::move(other));
        EXPECT_EQ(other.blockCount(), 0U);
        EXPECT_EQ(arena.blockCount(), sizes.size() + 1);
        EXPECT_EQ(arena.allocate(70), joined + 30);
        EXPECT_EQ(joined[29], 0x5a);
    }
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace sarvello
