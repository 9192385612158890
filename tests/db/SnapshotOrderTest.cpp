// The snapshot's sort shared among threads: whatever a thread meets reaches
// the caller, the same whatever the timing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "db/MirrorField.h"
#include "db/SnapshotOrder.h"

namespace sarvello {
namespace {

TEST(SnapshotOrderTest, AFailureOnAnyThreadReachesTheCaller) {
    constexpr std::uint32_t ROWS = 40000;  // several parts of the rows
    std::vector<std::vector<unsigned char>> fields(ROWS);
    for (std::uint32_t r = 0; r < ROWS; ++r)
        mirror_field::appendInteger(fields[r], static_cast<std::int64_t>(r * 7919 % 1000));
    const std::vector<SortKey> keys = {{0, false}};
    const auto sortFailingAt = [&](std::vector<std::uint32_t> failing) {
        return sortedRowOrder(
            ROWS, keys,
            [&](std::uint32_t row, SnapshotKeyFields& found) {
                for (std::uint32_t f : failing)
                    if (row == f) throw std::runtime_error("riga " + std::to_string(row));
                found.found[0] = fields[row].data();
            },
            4);
    };
    EXPECT_EQ(sortFailingAt({}).size(), ROWS);
    // In the caller's part, in another, in the last row of the last.
    for (const std::uint32_t row : {0U, 25000U, ROWS - 1}) {
        SCOPED_TRACE(row);
        try {
            sortFailingAt({row});
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "riga " + std::to_string(row));
        }
    }
    // Two parts failing: the one of the rows before, whichever failed first.
    try {
        sortFailingAt({35000, 5000});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "riga 5000");
    }
}

}  // namespace
}  // namespace sarvello
