/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions, and that
 * characters the code page lacks, and malformed bytes, each come out as a question mark.
 */
#include <gtest/gtest.h>

#include "platform/Text1252.h"

using sarvello::fromUtf8;
using sarvello::toUtf8;

TEST(Text1252, RoundTripsEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(fromUtf8(toUtf8(all)), all);
}

TEST(Text1252, KnownLetters) {
    EXPECT_EQ(toUtf8("\xC8 \xE0 \xF2 \x80"), "È à ò €");
    EXPECT_EQ(fromUtf8("Forlì €"), "Forl\xEC \x80");
    EXPECT_EQ(fromUtf8("Ω 😀 x"), "? ? x");  // not in the code page
    EXPECT_EQ(fromUtf8("a\xC3"), "a?");     // truncated sequence
    EXPECT_EQ(fromUtf8("\xFF\xFE"), "??");  // malformed
}
