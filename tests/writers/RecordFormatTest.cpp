// The record formatter against the C library's snprintf, on the formats the
// files use, with the values that break naive formatting: signs under zero
// fill, numbers wider than their field, long texts, NUL and LF bytes,
// Windows-1252 bytes above 127.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "writers/RecordFormat.h"
#include "writers/RecordLayouts.h"

using namespace sarvello;

namespace {

// snprintf's bytes with each LF stored as CR LF, as a text-mode file holds them.
std::string cFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the printing pass needs a copy taken before it.
    va_list again;
    va_copy(again, args);
    // A null buffer of size zero writes nothing and returns the length the text would have,
    // without its closing NUL.
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // One byte more than the length, because vsnprintf also writes a NUL; the resize below drops
    // it again.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(size));
    std::string stored;
    for (char c : text) {
        // The CR goes in after the padding is done, so an LF counts as one character of its field:
        // "%7s" of "\n" gives six spaces, then CR LF, eight bytes in all.
        if (c == '\n') stored += '\r';
        stored += c;
    }
    return stored;
}

// Formats into a buffer of exactly the promised bound followed by guard bytes.
template <FormatText F, typename... Args>
std::string guardedFormat(const Args&... args) {
    // The bound depends on the arguments as well as on the format, since a long text or number is
    // not cut to its field.
    const std::size_t bound = recordBound<F>(args...);
    // No sample text or number here produces the byte 0x7f, so a stray byte written past the bound
    // shows as a changed guard.
    std::vector<char> buffer(bound + 64, '\x7f');
    char* end = formatRecord<F>(buffer.data(), args...);
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning a
    // string does not allow.
    EXPECT_LE(static_cast<std::size_t>(end - buffer.data()), bound);
    for (std::size_t i = bound; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '\x7f') << "overrun at " << i;
    return std::string(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

// Each value fits an int, so the casts in the tests lose nothing and one list serves both "%d" and
// "%ld". Negating INT_MIN, as one test does, needs a long wider than int.
const std::vector<long> NUMBERS = {0,       1,       -1,          -5,         7,        42,
                                   -42,     999,     -999,        1000,       -1000,    9999,
                                   10000,   -99999,  123456,      -123456,    12345678, 123456789,
                                   INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};

std::vector<std::string> texts() {
    // Lengths 9, 10 and 11 fall below, on and above a field of ten; 40 and 41 do the same for the
    // station name, and 130 passes the 120 of the longest field.
    std::vector<std::string> result = {"",
                                       "A",
                                       "UNICA",
                                       "PORTO DI LEVANTE",
                                       std::string(9, 'x'),
                                       std::string(10, 'y'),
                                       std::string(11, 'z'),
                                       std::string(40, 'n'),
                                       std::string(41, 'm'),
                                       std::string(130, 'p'),
                                       std::string(5000, 'q'),
                                       "CITT\xC0 DI S\xC9 \xE0\x80\x9F\xFF",
                                       "due\nrighe",
                                       "\n",
                                       "fine\n"};
    // The explicit length keeps what follows the NUL. C prints "prima" for this text and nothing
    // for the next, so the formatter, which is given the whole string, has to stop at the first
    // NUL too.
    result.push_back(std::string("prima\0dopo", 10));
    result.push_back(std::string("\0tutto nascosto", 15));
    return result;
}

}  // namespace

TEST(RecordFormat, NumbersMatchPrintf) {
    for (long n : NUMBERS) {
        const int i = static_cast<int>(n);
        EXPECT_EQ(guardedFormat<"%04d">(i), cFormat("%04d", i)) << n;
        EXPECT_EQ(guardedFormat<"%06ld">(n), cFormat("%06ld", n)) << n;
        EXPECT_EQ(guardedFormat<"%08ld">(n), cFormat("%08ld", n)) << n;
        // Three fields side by side show that one number outgrowing its five places moves the
        // others right and loses no digit.
        EXPECT_EQ(guardedFormat<"%05ld*%05ld*%05ld">(n, -n, n / 7),
                  cFormat("%05ld*%05ld*%05ld", n, -n, n / 7))
            << n;
        EXPECT_EQ(guardedFormat<"%d">(i), cFormat("%d", i)) << n;
        EXPECT_EQ(guardedFormat<"%ld">(n), cFormat("%ld", n)) << n;
        EXPECT_EQ(guardedFormat<"%02d/%02d/%04d">(i, i % 100, i),
                  cFormat("%02d/%02d/%04d", i, i % 100, i));
        // Both parts carry the sign: -123456 becomes -2057 and -36, written "-2057:-36".
        EXPECT_EQ(guardedFormat<"%d:%02d">(i / 60, i % 60), cFormat("%d:%02d", i / 60, i % 60))
            << n;
        // With both flags the minus wins and the zero is ignored, so "%-06d" of 42 is "42" and
        // four spaces.
        EXPECT_EQ(guardedFormat<"%6d|%-6d|%-06d">(i, i, i), cFormat("%6d|%-6d|%-06d", i, i, i))
            << n;
    }
    // A literal result, independent of cFormat: the sign takes one of the four places and the
    // zeros come after it.
    EXPECT_EQ(guardedFormat<"%04d">(-5), "-005");
    // The lowest value has no positive counterpart in its type, so a formatter that simply negates
    // it would overflow.
    EXPECT_EQ(guardedFormat<"%ld">(LLONG_MIN), cFormat("%lld", LLONG_MIN));
}

TEST(RecordFormat, TextsMatchPrintf) {
    for (const std::string& t : texts()) {
        // C sees the text only up to its first NUL, while the formatter gets the string with its
        // full length.
        const char* c = t.c_str();
        EXPECT_EQ(guardedFormat<"%8s">(t), cFormat("%8s", c)) << t;
        // The width is a minimum: "A" gets nine spaces after it, and eleven bytes come out whole.
        EXPECT_EQ(guardedFormat<"%-10s">(t), cFormat("%-10s", c)) << t;
        EXPECT_EQ(guardedFormat<"%-120s">(t), cFormat("%-120s", c)) << t;
        EXPECT_EQ(guardedFormat<"%7s%6s%6s\n">(t, t, "--"), cFormat("%7s%6s%6s\n", c, c, "--"))
            << t;
        EXPECT_EQ(guardedFormat<"%s / %s">(t, t), cFormat("%s / %s", c, c)) << t;
        EXPECT_EQ(guardedFormat<"%c%c">('0', '\n'), cFormat("%c%c", '0', '\n'));
    }
    EXPECT_EQ(guardedFormat<"100%% %s">("x"), "100% x");
}

// A text as C's varargs take it.
const char* cArgument(const std::string& text) {
    // A std::string cannot go through C varargs. The pointer stays good because the caller's
    // argument outlives the call.
    return text.c_str();
}
template <typename T>
T cArgument(T value) {
    return value;
}

// A record made by a format the writers use, against snprintf on that format.
template <FormatText F, typename... Args>
void expectMatchesPrintf(const Args&... args) {
    // Both sides read the same format characters, so a record whose layout changes is still
    // compared with its own format.
    EXPECT_EQ(guardedFormat<F>(args...), cFormat(F.chars, cArgument(args)...)) << F.chars;
}
template <const RecordLayout& L, typename... Args>
void expectRecordMatchesPrintf(const Args&... args) {
    expectMatchesPrintf<RECORD_FORMAT<L>>(args...);
}

// Each file's record with random values, texts of every length among them.
TEST(RecordFormat, FileRecordsMatchPrintf) {
    // The fixed seed makes a failure repeatable with one compiler. Another may evaluate the
    // arguments of a call in a different order and so hand the drawn values to other fields.
    std::mt19937 random(20101212);
    const auto allTexts = texts();
    auto number = [&] {
        const long n = NUMBERS[random() % NUMBERS.size()];
        // One number in three comes from the awkward list, the others lie from -100000 to 99999.
        // The cast comes before the subtraction because the generator's values are unsigned.
        return static_cast<int>(random() % 3 == 0 ? n
                                                  : static_cast<long>(random() % 200000) - 100000);
    };
    auto text = [&]() -> std::string { return allTexts[random() % allTexts.size()]; };
    // The index stops at 3, so the literal's closing NUL is never drawn.
    auto flag = [&] { return "01 \n"[random() % 4]; };
    for (int round = 0; round < 300; ++round) {
        expectRecordMatchesPrintf<PROTOCOL_RECORD>(number(), number(), number(), number(), text(),
                                                   text(), text());
        expectRecordMatchesPrintf<CADENCE_RECORD>(number(), text(), text());
        expectRecordMatchesPrintf<CALENDAR_RECORD>(number(), number(), number(), number(), text());
        expectRecordMatchesPrintf<TRAIN_HEADER_RECORD>(number(), number(), text(), number(),
                                                       number(), number(), number(), number(),
                                                       text(), text());
        expectRecordMatchesPrintf<TRAIN_DETAIL_RECORD>(number(), number(), number(), text(), text(),
                                                       number(), number(), number(), flag(),
                                                       flag());
        expectRecordMatchesPrintf<EXTENDED_DETAIL_RECORD>(number(), number(), number(), text(),
                                                          text(), number(), number(), number(),
                                                          flag(), flag(), text(), text(), text());
        expectRecordMatchesPrintf<PERIOD_RECORD>(number(), number(), text(), number(), number(),
                                                 number(), number(), number(), number());
        std::array<std::string, SUMMARY_COLUMNS.size() + 1> columns;  // the month counts last
        for (std::string& column : columns) column = text();
        // The array becomes one argument per column, so a column added to the sheet needs no
        // change here.
        std::apply(
            [](const auto&... c) { expectMatchesPrintf<SHEET_LINE_FORMAT<SUMMARY_COLUMNS>>(c...); },
            columns);
        expectMatchesPrintf<SHEET_HEADER_FORMAT<SUMMARY_COLUMNS>>(text());  // the month labels
    }
}

// A text field given a number writes the number's "%d" text within the field.
TEST(RecordFormat, ANumberInATextFieldIsItsDecimalText) {
    for (long n : NUMBERS) {
        const int i = static_cast<int>(n);
        // INT_MIN takes eleven characters and passes the six of its field, as it does with "%6d".
        EXPECT_EQ(guardedFormat<"%6s|%-6s|%s">(i, i, n), cFormat("%6d|%-6d|%ld", i, i, n)) << n;
    }
}

TEST(RecordFormat, ShortTextSpillsLongResultsToTheHeap) {
    ShortText<8> small;
    EXPECT_EQ(small.format<"%d">(12), "12");
    const std::string longText(300, 'w');
    // The result is 302 characters against a capacity of 8. The next call reuses the same object,
    // and nothing of the long text may remain in its result.
    EXPECT_EQ(small.format<"[%s]">(longText), "[" + longText + "]");
    EXPECT_EQ(small.format<"%05ld">(7L), "00007");
}

// The capital-name test reads names a word at a time; against the plain
// byte-by-byte rule on names of every length with the letters anywhere.
TEST(RecordFormat, LowerCaseLetterScanMatchesTheByteRule) {
    std::mt19937 random(7);
    // 0x60 and 0x7b stand just outside 'a' to 'z', and 0xe1 and 0xfa are 'a' and 'z' with the top
    // bit set: the bytes a scan of whole words could take for letters. The NUL is appended apart
    // because a literal would end at it.
    const std::string alphabet =
        std::string("AZaz09 -'./") + "\x60\x7b\xe0\xc0\xe1\xfa\xff\x80\x7f" + std::string(1, '\0');
    for (int round = 0; round < 20000; ++round) {
        std::string name(random() % 40, 'A');
        for (char& c : name) {
            const unsigned pick = random() % 16;
            // Three bytes in four come from twelve harmless characters, so many names run long
            // before a lower-case letter, or have none.
            c = pick < 12 ? "ABCDZ 0129-'"[pick] : alphabet[random() % alphabet.size()];
        }
        bool expected = false;
        for (char c : name) {
            // A NUL ends the name, so letters after it do not count.
            if (c == '\0') break;
            if (c >= 'a' && c <= 'z') {
                expected = true;
                break;
            }
        }
        ASSERT_EQ(record_format::hasAsciiLowerCase(name), expected) << name;
    }
    EXPECT_FALSE(record_format::hasAsciiLowerCase("SAN LORENZO DI SOPRA E SOTTO"));
    // The only small letter is the last of 28 bytes, beyond the last full group of eight.
    EXPECT_TRUE(record_format::hasAsciiLowerCase("SAN LORENZO DI SOPRA E SOTTo"));
    EXPECT_FALSE(record_format::hasAsciiLowerCase(std::string("SAN LORENZO\0di sopra", 21)));
    EXPECT_FALSE(record_format::hasAsciiLowerCase("\x60\x7b\x60\x7b\x60\x7b\x60\x7b\xe0\xe1"));
}
