// The engine's value encoding: every value comes back as it went in, whatever
// size it was given, and the fields of a row follow one another.

#include "db/MirrorField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace sarvello {
namespace {

// The row holds no index or count, so the only way to the second value is next() from the first.
// One wrong size spoils every read after it.
TEST(MirrorFieldTest, IntegersOfEverySizeComeBack) {
    std::vector<std::int64_t> values;
    // Each edge gives the last value that fits a signed size and the first that does not, on both
    // sides: 127 gives 127, 128, -128 and -129.
    for (std::int64_t edge : {std::int64_t{0}, std::int64_t{INT8_MAX}, std::int64_t{INT16_MAX},
                              std::int64_t{(1 << 23) - 1}, std::int64_t{INT32_MAX}})
        for (std::int64_t v : {edge, edge + 1, -edge - 1, -edge - 2}) values.push_back(v);
    // The 64-bit limits stand apart because edge + 1 would overflow on the largest one.
    values.push_back(std::numeric_limits<std::int64_t>::max());
    values.push_back(std::numeric_limits<std::int64_t>::min());
    std::vector<unsigned char> row;
    for (std::int64_t v : values) mirror_field::appendInteger(row, v);
    // f points into the vector's storage, so nothing may be appended to row from here on.
    const unsigned char* f = row.data();
    for (std::int64_t v : values) {
        ASSERT_EQ(mirror_field::kind(f), MirrorKind::Integer) << v;
        EXPECT_EQ(mirror_field::integer(f), v);
        f = mirror_field::next(f);
    }
    // Ending exactly at the end of the row shows that the steps of next() add up to the bytes
    // appended.
    EXPECT_EQ(f, row.data() + row.size());
}

TEST(MirrorFieldTest, RealsTextsAndNullsComeBack) {
    // Whole and fractional values, and whole ones just past the 32-bit integer range on either
    // side, must all still be of kind Real when read.
    const double reals[] = {0.0,
                            -0.0,
                            40000.0,
                            -657434.0,
                            40000.5,
                            2147483647.0,
                            2147483648.0,
                            -2147483649.0,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    const std::string texts[] = {"", "S11320", std::string(191, 'x'), std::string(192, 'y'),
                                 std::string(70000, '\xE8')};
    std::vector<unsigned char> row;
    for (double v : reals) mirror_field::appendReal(row, v);
    for (const std::string& t : texts) mirror_field::appendBytes(row, MIRROR_TEXT, t);
    // The length is given because a string built from the pointer alone would end at the leading
    // zero byte and be empty.
    mirror_field::appendBytes(row, MIRROR_BLOB, std::string("\0\1", 2));
    mirror_field::appendNull(row);

    const unsigned char* f = row.data();
    for (double v : reals) {
        ASSERT_EQ(mirror_field::kind(f), MirrorKind::Real) << v;
        const double back = mirror_field::real(f);
        // NaN is unequal to itself, so EXPECT_EQ would fail even on a right value.
        if (std::isnan(v)) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            EXPECT_EQ(back, v);
            // 0.0 == -0.0 holds, so a lost sign shows only in the sign bit.
            EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
        }
        f = mirror_field::next(f);
    }
    for (const std::string& t : texts) {
        ASSERT_EQ(mirror_field::kind(f), MirrorKind::Text) << t.size();
        EXPECT_EQ(mirror_field::bytes(f), t);
        f = mirror_field::next(f);
    }
    ASSERT_EQ(mirror_field::kind(f), MirrorKind::Blob);
    EXPECT_EQ(mirror_field::bytes(f), std::string("\0\1", 2));
    f = mirror_field::next(f);
    EXPECT_EQ(mirror_field::kind(f), MirrorKind::Null);
    EXPECT_EQ(mirror_field::next(f), row.data() + row.size());
}

}  // namespace
}  // namespace sarvello
