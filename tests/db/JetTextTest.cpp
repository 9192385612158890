// Stored JET texts decoded into Windows-1252 bytes: both storage forms, the
// switches between them, and characters the code page lacks.

#include "db/JetText.h"

#include "platform/Text1252.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvello {
namespace {

// A text that starts with FF FE holds one byte per character until a zero byte, which switches to
// two-byte units, low byte first; a zero in low position switches back. So in FF FE a b 0 AC 20 c
// 0 0 d e, AC 20 is U+20AC, byte 80 in Windows-1252, and c 0 is still a two-byte c.
TEST(JetTextTest, DecodesBothFormsAndTheirSwitches) {
    const struct {
        const char* what;
        std::vector<unsigned char> stored;
        // One literal below is split after \x80 because a hex escape takes every hex digit that
        // follows, and c, d and e are hex digits.
        std::string expected;
    } cases[] = {
        {"UCS-2", {'R', 0, 0xE8, 0, 0xAC, 0x20}, "R\xE8\x80"},
        {"compressed ASCII", {0xFF, 0xFE, 'S', '1', '0', 'a'}, "S10a"},
        {"compressed upper half", {0xFF, 0xFE, 'C', 0xE8, 0xF2, 'x'}, "C\xE8\xF2x"},
        {"switch to two bytes and back",
         {0xFF, 0xFE, 'a', 'b', 0, 0xAC, 0x20, 'c', 0, 0, 'd', 'e'},
         "ab\x80"
         "cde"},
        {"outside the code page", {0xFF, 0xFE, 'a', 0, 0x2D, 0x4E, 0, 'b'}, "a?b"},
        {"surrogate pair is one character", {'x', 0, 0x3D, 0xD8, 0x0A, 0xDE, 'y', 0}, "x?y"},
        {"surrogate pair then compressed text",
         {0xFF, 0xFE, 0, 0x3D, 0xD8, 0x0A, 0xDE, 0, 'o', 'k'},
         "?ok"},
        {"high surrogate alone, then compressed text",
         {0xFF, 0xFE, 0, 0x3D, 0xD8, 0, 'a', 'b'},
         "?ab"},
        {"a letter between the halves of a pair parts them",
         {0xFF, 0xFE, 0, 0x3D, 0xD8, 0, 'a', 0, 0x0A, 0xDE},
         "?a?"},
        {"odd trailing byte of a two-byte run", {0xFF, 0xFE, 'a', 0, 'b'}, "a"},
        {"empty compressed", {0xFF, 0xFE}, ""},
    };
    // The string starts filled and is reused by all cases, so a decoder that appended, or left it
    // alone on empty text, would fail.
    std::string out = "previous content";
    for (const auto& c : cases) {
        decodeUnicodeText(c.stored.data(), c.stored.size(), out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

// Every other character decodes to the byte the platform's
// conversion gives it, or '?' where the code page has none.
TEST(JetTextTest, EveryCharacterAgreesWithThePlatformConversion) {
    std::string out;
    int mismatches = 0;
    for (unsigned cp = 1; cp < 0x10000; ++cp) {
        // Surrogates, and U+FEFF, whose bytes are the mark of a compressed text.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFEFF) continue;
        std::string utf8;
        if (cp < 0x80) {
            utf8 += static_cast<char>(cp);
        } else if (cp < 0x800) {
            utf8 += static_cast<char>(0xC0 | (cp >> 6));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // U+20AC, for example, becomes E2 82 AC: the top 4 bits, then two groups of 6.
            utf8 += static_cast<char>(0xE0 | (cp >> 12));
            utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
        const std::string expected = fromUtf8(utf8);
        const unsigned char stored[] = {static_cast<unsigned char>(cp & 0xFF),
                                        static_cast<unsigned char>(cp >> 8)};
        decodeUnicodeText(stored, sizeof stored, out);
        // Any conversion that is not exactly one byte long counts as having no place in the code
        // page.
        if (out != (expected.size() == 1 ? expected : "?")) {
            // The count goes on past five, but only the first five are printed, so a broken table
            // does not flood the log.
            if (++mismatches <= 5) ADD_FAILURE() << "U+" << std::hex << cp;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace sarvello
