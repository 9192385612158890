#pragma once
// Value encodings of JET 4: texts as UTF-16LE (optionally in the engine's
// compressed form), dates as days since 1899-12-30 with the time as fraction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

using Bytes = std::vector<std::uint8_t>;

// UTF-8 to UTF-16 code units; nullopt when the text is not valid UTF-8.
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);

// The bytes a text is stored as: the compressed form (FF FE, then one byte
// per character) when every character lies in U+0001..U+00FF and it saves
// space, otherwise plain UTF-16LE.
void encodeText(const std::u16string& text, bool allowCompression, Bytes& out);

// "YYYY-MM-DDTHH:MM:SS" to the engine's date value; nullopt when malformed or
// not a real calendar moment.
std::optional<double> parseDateTime(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS" with up to 7 digits of fractions of a second after a
// '.', from year 1, as Access 2019 stores an extended date/time: 42 ASCII
// bytes, 19 digits of days since 0001-01-01, ':', 12 digits of seconds, 7 of
// 100 ns, ":7" and a zero byte. nullopt when malformed.
std::optional<Bytes> parseExtendedDateTime(std::string_view text);

// "{8E39276A-BCA8-4AC4-891E-49911D8438DD}" as stored: the first three groups
// little-endian, the last two as written. nullopt when malformed.
std::optional<Bytes> parseGuid(std::string_view text);

// Days since 1899-12-30 of a calendar date (proleptic Gregorian).
std::int64_t daysSinceEpoch(int year, int month, int day);

inline void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
inline void append16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append32(Bytes& b, std::uint32_t v) {
    append16(b, v & 0xFFFF);
    append16(b, v >> 16);
}

}  // namespace jet
