/*
 * Converts text, dates and GUIDs from the form they have in a description to the bytes or numbers
 * stored in the database. The parsers check their input strictly and answer nullopt for anything
 * malformed, without throwing. Both date parsers rest on the same day count, which does no
 * checking itself, so they validate the fields before they use it.
 */
#include "tools/jet/Encoding.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

namespace jet {

// Decodes one code point per round: the lead byte gives the number of continuation bytes, each of
// which adds six bits. Empty input gives an empty string, not nullopt.
std::optional<std::u16string> utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return std::nullopt;
        }
        // i + extra is the index of the last continuation byte, so this keeps the loop below
        // inside the text. A two-byte lead as the final byte of a one-byte string gives 1 >= 1 and
        // is refused.
        if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // The minimum is looked up by the number of continuation bytes: C0 80 decodes to 0 with
        // one of them, below 0x80, so it is overlong.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += 1 + extra;
    }
    return out;
}

// Appends to out, either as the marker FF FE and one byte per character or as two bytes per
// character. The marker costs two bytes, so compression only pays from three characters: 5 bytes
// against 6, while two characters take 4 either way. One character that is zero or above 0xFF puts
// the whole text in the two-byte form.
void encodeText(const std::u16string& text, bool allowCompression, Bytes& out) {
    bool compressible = allowCompression && text.size() > 2;
    for (char16_t c : text) {
        if (c == 0 || c > 0xFF) {
            compressible = false;
            break;
        }
    }
    if (compressible) {
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (char16_t c : text) out.push_back(static_cast<std::uint8_t>(c));
        return;
    }
    for (char16_t c : text) append16(out, c);
}

// Expects a valid date. Years are counted from March, so the leap day comes last and month lengths
// need no leap case. For 2000-01-01: y 1999, era 4, yoe 399, doy 306, doe 146037, unixDays 10957,
// result 36526.
std::int64_t daysSinceEpoch(int year, int month, int day) {
    // Days from civil (Howard Hinnant's algorithm), shifted to 1899-12-30.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Rounds down for negative years too, where plain division would round towards zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569;
}

namespace {

// The caller makes sure that pos + len lies within the text. Digits are checked first because
// from_chars would take a minus sign, letting "-1" through as a month.
bool readNumber(std::string_view text, std::size_t pos, std::size_t len, int& value) {
    const char* first = text.data() + pos;
    const char* last = first + len;
    for (const char* p = first; p != last; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return std::from_chars(first, last, value).ec == std::errc{};
}

// The month must be 1 to 12, as it indexes the table. 1900 is not a leap year, 2000 is.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::optional<double> parseDateTime(std::string_view text) {
    // The length is tested first, so the fixed positions after it can be read.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(text, 0, 4, year) || !readNumber(text, 5, 2, month) ||
        !readNumber(text, 8, 2, day) || !readNumber(text, 11, 2, hour) ||
        !readNumber(text, 14, 2, minute) || !readNumber(text, 17, 2, second)) {
        return std::nullopt;
    }
    // The month range has to be tested before daysInMonth is called with it.
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const auto days = static_cast<double>(daysSinceEpoch(year, month, day));
    // Noon on 1899-12-29 is day -1 with fraction 0.5 and gives -1.5; 06:00 on 2000-01-01 gives
    // 36526.25.
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the epoch the engine keeps the time as a positive fraction of a
    // negative day number.
    return days >= 0 ? days + fraction : days - fraction;
}

// Takes the plain form, optionally followed by a point and one to seven digits. Length 20 would be
// a point with no digits.
std::optional<Bytes> parseExtendedDateTime(std::string_view text) {
    if (text.size() < 19 || text.size() == 20 || text.size() > 27) return std::nullopt;
    std::string_view fraction;
    if (text.size() > 19) {
        if (text[19] != '.') return std::nullopt;
        fraction = text.substr(20);
        for (char c : fraction)
            if (c < '0' || c > '9') return std::nullopt;
    }
    // The same text without fractions, moved to a year the plain form takes.
    std::string plain(text.substr(0, 19));
    int year = 0;
    if (!readNumber(plain, 0, 4, year) || year < 1) return std::nullopt;
    // 2000 is a leap year, so 29 February passes the plain check whatever the real year;
    // daysInMonth with the real year then refuses 1900-02-29.
    plain.replace(0, 4, "2000");
    int month = 0, day = 0;
    readNumber(plain, 5, 2, month);
    readNumber(plain, 8, 2, day);
    if (!parseDateTime(plain) || (month >= 1 && month <= 12 && day > daysInMonth(year, month)))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    readNumber(plain, 11, 2, hour);
    readNumber(plain, 14, 2, minute);
    readNumber(plain, 17, 2, second);
    // Moves the day count so that 0001-01-01 is day 0; 2000-01-01 becomes 730119.
    const long long days = daysSinceEpoch(year, month, day) + 693593;
    long long ticks = 0;
    // Pads on the right to seven digits, so ".5" becomes 5000000 units of 100 ns.
    for (std::size_t i = 0; i < 7; ++i)
        ticks = ticks * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    char stored[43];
    // 2000-01-01T00:00:01.5 gives 0000000000000730119:0000000000015000000:7, which is 41
    // characters.
    std::snprintf(stored, sizeof stored, "%019lld:%012lld%07lld:7", days,
                  static_cast<long long>(hour * 3600 + minute * 60 + second), ticks);
    return Bytes(stored, stored + 42);  // the zero byte included
}

std::optional<Bytes> parseGuid(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    Bytes digits;
    // Positions count the opening brace. A dash must stand at exactly these four places, which
    // leaves 32 hex digits for the 16 bytes below.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash != (text[i] == '-')) return std::nullopt;
        if (dash) continue;
        int nibble = 0;
        if (std::from_chars(text.data() + i, text.data() + i + 1, nibble, 16).ec != std::errc{})
            return std::nullopt;
        digits.push_back(static_cast<std::uint8_t>(nibble));
    }
    Bytes stored;
    for (std::size_t b = 0; b < 16; ++b) stored.push_back(digits[2 * b] << 4 | digits[2 * b + 1]);
    // The first three groups are stored low byte first, the last eight bytes as written:
    // 00112233-4455-6677 becomes 33 22 11 00 55 44 77 66.
    std::swap(stored[0], stored[3]);
    std::swap(stored[1], stored[2]);
    std::swap(stored[4], stored[5]);
    std::swap(stored[6], stored[7]);
    return stored;
}

}  // namespace jet
