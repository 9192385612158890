#pragma once
// The usual record, checked at full speed: of its layout's width, every field
// allowed by its kind. The layout is known when this is compiled, so each
// field's test is made for its kind and columns. A record that fails goes to
// RecordReader, which finds what is wrong and says so.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "check/RecordCheck.h"
#include "writers/RecordLayout.h"

namespace sarvello {

namespace fast_check {
[[gnu::always_inline]] inline bool digits(const char* p, std::size_t n);
}

// The day number (days since 1970-01-01) of a YYYYMMDD text naming a day of
// the years 100 to 9999, as Date has them; nothing for any other text.
[[gnu::always_inline]] inline std::optional<std::int64_t> dayOf(std::string_view text) {
    if (text.size() != 8 || !fast_check::digits(text.data(), 8)) return std::nullopt;
    const auto at = [&](std::size_t i) { return text[i] - '0'; };
    const int y = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
    const int m = at(4) * 10 + at(5);
    const int d = at(6) * 10 + at(7);
    if (y < 100 || m < 1 || m > 12 || d < 1) return std::nullopt;
    static constexpr int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > LENGTHS[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
    // Days from the civil date, counting years from March.
    const int ya = m <= 2 ? y - 1 : y;
    const int era = ya / 400;
    const int yoe = ya - era * 400;
    const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t{era} * 146097 + doe - 719468;
}

namespace fast_check {

// Whether the n bytes at p are all digits, eight at a time.
[[gnu::always_inline]] inline bool digits(const char* p, std::size_t n) {
    constexpr std::uint64_t HIGH = 0xF0F0F0F0F0F0F0F0ULL, THREES = 0x3030303030303030ULL,
                            SIXES = 0x0606060606060606ULL;
    while (n >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        // A digit's high nibble is 3 and its low one no more than 9.
        if ((x & HIGH) != THREES || ((x + SIXES) & HIGH) != THREES) return false;
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Whether the bytes at p are those of text; short texts, compared in place.
[[gnu::always_inline]] inline bool same(const char* p, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (p[i] != text[i]) return false;
    return true;
}

inline bool highBitIn(const char* p, std::size_t n) {
    std::uint64_t any = 0;
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        any |= x;
    }
    for (; n > 0; --n, ++p) any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ULL) != 0;
}

template <const RecordLayout& L, std::size_t I>
bool fieldFits(const char* record) {
    constexpr const RecordField& f = L.fields()[I];
    const char* p = record + f.offset;
    using Kind = RecordField::Kind;
    if constexpr (f.kind == Kind::Digits) {
        return digits(p, f.width);
    } else if constexpr (f.kind == Kind::SignedDigits) {
        return *p == '-' ? f.width > 1 && digits(p + 1, f.width - 1) : digits(p, f.width);
    } else if constexpr (f.kind == Kind::Time) {
        static_assert(f.width == 4);
        if (!digits(p, 4)) return false;  // a negative time goes the slow way
        return std::memcmp(p, "9999", 4) == 0 ||
               ((p[0] < '2' || (p[0] == '2' && p[1] < '4')) && p[2] < '6');
    } else if constexpr (f.kind == Kind::Date) {
        return dayOf(std::string_view(p, 8)).has_value();
    } else if constexpr (f.kind == Kind::Flag) {
        return *p == '0' || *p == '1';
    } else if constexpr (f.kind == Kind::Fixed) {
        return same(p, f.fixedText);
    } else {
        return true;  // a text's bytes are looked at once for the whole record
    }
}

template <const RecordLayout& L, std::size_t... I>
bool fieldsFit(const char* record, std::index_sequence<I...>) {
    return (fieldFits<L, I>(record) && ...);
}

}  // namespace fast_check

// Whether the record is of L's width with every field allowed and no byte
// that Windows-1252 leaves undefined (the other fields allow none above 0x7F).
template <const RecordLayout& L>
bool recordIsPlain(std::string_view record) {
    constexpr std::size_t COUNT = [] { return L.fields().size(); }();
    return record.size() == L.width() &&
           fast_check::fieldsFit<L>(record.data(), std::make_index_sequence<COUNT>{}) &&
           (!fast_check::highBitIn(record.data(), record.size()) ||
            findUndefined1252(record) == std::string_view::npos);
}

}  // namespace sarvello
