#pragma once
// The usual record, checked at full speed: of its layout's width, every field
// allowed by its kind. The layout is known when this is compiled, so each
// field's test is made for its kind and columns. A record that fails goes to
// RecordReader, which finds what is wrong and says so.

#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "check/RecordCheck.h"
#include "model/Date.h"
#include "writers/RecordLayout.h"

namespace sarvello {

namespace fast_check {
[[gnu::always_inline]] inline bool digits(const char* p, std::size_t n);
}

// The day number (days since 1970-01-01) of a YYYYMMDD text naming a valid
// Date; nothing for any other text.
[[gnu::always_inline]] inline std::optional<std::int64_t> dayOf(std::string_view text) {
    if (text.size() != 8 || !fast_check::digits(text.data(), 8)) return std::nullopt;
    const auto at = [&](std::size_t i) { return text[i] - '0'; };
    const int y = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
    const int m = at(4) * 10 + at(5);
    const int d = at(6) * 10 + at(7);
    const Date date = Date::fromFields(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date.dayNumber().time_since_epoch().count();
}

// The last day looked up, for the records that name the same day twice and
// the checks that read it again, and the months looked up, whose other days
// are found without a calendar: the files name the days of a month one
// after the other.
class DayMemo {
  public:
    [[gnu::always_inline]] std::optional<std::int64_t> day(std::string_view text) {
        if (text.size() != 8) return std::nullopt;
        std::uint64_t key;
        std::memcpy(&key, text.data(), 8);
        if (key != key_) {
            key_ = key;
            day_ = inMonth(text, key);
        }
        if (day_ == NO_DAY) return std::nullopt;
        return day_;
    }

  private:
    // The months looked up, each in its place by year and month: a file
    // walks the period's months once per train.
    struct Month {
        std::uint64_t key = 0;  // the bytes of YYYYMM; no such text is six NULs
        std::int64_t first = 0;
        int length = 0;  // 0 for a month that is none, which has no valid day
    };

    // A day number, or NO_DAY: not an optional, which would come back
    // through memory, read whole just after its parts were written.
    static constexpr std::int64_t NO_DAY = INT64_MIN;

    // key: the text's eight bytes.
    std::int64_t inMonth(std::string_view text, std::uint64_t key) {
        if (!fast_check::digits(text.data(), 8)) return NO_DAY;
        std::uint64_t monthKey = 0;  // the bytes of YYYYMM
        if constexpr (std::endian::native == std::endian::little)
            monthKey = key & 0xFFFF'FFFF'FFFFULL;  // taken from key, not read again
        else
            std::memcpy(&monthKey, text.data(), 6);
        const auto at = [&](std::size_t i) { return text[i] - '0'; };
        const int y = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
        const int m = at(4) * 10 + at(5);
        Month& month = months_[static_cast<std::size_t>(y * 12 + m) % months_.size()];
        if (month.key != monthKey) {
            month.key = monthKey;
            month.length = 0;
            const Date first = Date::fromFields(y, m, 1);
            if (first.isValid()) {
                namespace chr = std::chrono;
                month.first = first.dayNumber().time_since_epoch().count();
                const chr::year_month_day_last end{chr::year{y} / static_cast<unsigned>(m) /
                                                   chr::last};
                month.length = static_cast<int>(static_cast<unsigned>(end.day()));
            }
        }
        const int d = at(6) * 10 + at(7);
        if (d < 1 || d > month.length) return NO_DAY;
        return month.first + d - 1;
    }

    std::uint64_t key_ = 0;  // no text of eight bytes is eight NULs that name a day
    std::int64_t day_ = NO_DAY;
    std::array<Month, 32> months_{};
};

namespace fast_check {

// Whether the n bytes at p are all digits, eight at a time.
[[gnu::always_inline]] inline bool digits(const char* p, std::size_t n) {
    constexpr std::uint64_t HIGH = 0xF0F0F0F0F0F0F0F0ULL, THREES = 0x3030303030303030ULL,
                            SIXES = 0x0606060606060606ULL;
    // A digit's high nibble is 3 and its low one no more than 9.
    const auto allDigits = [&](std::uint64_t x) {
        return (x & HIGH) == THREES && ((x + SIXES) & HIGH) == THREES;
    };
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if (!allDigits(x)) return false;
    }
    if (n >= 4) {  // two words of four, overlapping when n is below 8
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return allDigits(head | std::uint64_t{tail} << 32);
    }
    for (; n > 0; --n, ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Whether the bytes at p are those of text; short texts, compared in place.
[[gnu::always_inline]] inline bool same(const char* p, std::string_view text) {
    const std::size_t n = text.size();
    const auto word = [](const char* at, auto size) {
        decltype(size) x;
        std::memcpy(&x, at, sizeof x);
        return x;
    };
    if (n >= 8) {  // whole words, the last one overlapping the one before
        for (std::size_t i = 0; i + 8 <= n; i += 8)
            if (word(p + i, std::uint64_t{}) != word(text.data() + i, std::uint64_t{}))
                return false;
        return word(p + n - 8, std::uint64_t{}) == word(text.data() + n - 8, std::uint64_t{});
    }
    if (n >= 4)
        return word(p, std::uint32_t{}) == word(text.data(), std::uint32_t{}) &&
               word(p + n - 4, std::uint32_t{}) == word(text.data() + n - 4, std::uint32_t{});
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != text[i]) return false;
    return true;
}

// The value of a text of digits alone, at most 18 of them; nothing for
// any other text.
[[gnu::always_inline]] inline std::optional<std::int64_t> number(std::string_view text) {
    if (text.empty() || text.size() > 18 || !digits(text.data(), text.size())) return std::nullopt;
    std::int64_t n = 0;
    for (char c : text) n = n * 10 + (c - '0');
    return n;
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
bool fieldFits(const char* record, DayMemo& days) {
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
        return days.day(std::string_view(p, 8)).has_value();
    } else if constexpr (f.kind == Kind::Flag) {
        return *p == '0' || *p == '1';
    } else if constexpr (f.kind == Kind::Fixed) {
        return std::memcmp(p, f.fixedText.data(), f.width) == 0;
    } else {
        return true;  // a text's bytes are looked at once for the whole record
    }
}

template <const RecordLayout& L, std::size_t... I>
bool fieldsFit(const char* record, DayMemo& days, std::index_sequence<I...>) {
    return (fieldFits<L, I>(record, days) && ...);
}

}  // namespace fast_check

// Whether the record is of L's width with every field allowed and no byte
// that Windows-1252 leaves undefined (the other fields allow none above 0x7F).
template <const RecordLayout& L>
bool recordIsPlain(std::string_view record, bool knownAscii, DayMemo& days) {
    constexpr std::size_t COUNT = [] { return L.fields().size(); }();
    return record.size() == L.width() &&
           fast_check::fieldsFit<L>(record.data(), days, std::make_index_sequence<COUNT>{}) &&
           (knownAscii || !fast_check::highBitIn(record.data(), record.size()) ||
            findUndefined1252(record) == std::string_view::npos);
}

}  // namespace sarvello
