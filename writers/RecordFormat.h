#pragma once
// Records formatted with printf format texts, parsed at compile time. The
// subset the communication files use: "%d"/"%ld" with an optional "-" or "0"
// flag and a width, "%s" with an optional "-" flag and a width, "%c", "%%" and
// fixed characters. A "%s" given a number writes the number's "%d" text. The bytes are those of C's
// snprintf in the "C" locale: zero fill after the sign within the width, texts and numbers longer
// than their field written whole, a "%s" text ending at its first NUL byte.
//
// A record (formatRecord) is stored as a file written in text mode stores it:
// each "\n", of the format or of a text, becomes CR LF. A text (formatText,
// appendText, ShortText), meant to become a field of a record, keeps its "\n"
// as it is, so that it is turned into CR LF once, with the record.
//
// formatRecord writes into a buffer of recordBound bytes; it never writes more.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace sarvello {

template <std::size_t N>
struct FormatText {
    char chars[N]{};
    consteval FormatText(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    // A format made at compile time, its last character the terminating NUL.
    consteval explicit FormatText(const std::array<char, N>& text) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    static constexpr std::size_t size = N - 1;
};

namespace record_format {

struct Conversion {
    char type = 0;  // 'd', 's' or 'c'; 0 for the fixed text after the last conversion
    bool leftJustify = false;
    bool zeroFill = false;
    std::size_t width = 0;
    // The fixed text before the conversion, in ParsedFormat::fixed ('\n'
    // already turned into CR LF for a record).
    std::size_t fixedBegin = 0;
    std::size_t fixedSize = 0;
};

template <std::size_t Conversions, std::size_t FixedCapacity>
struct ParsedFormat {
    std::array<Conversion, Conversions + 1> items{};
    std::array<char, FixedCapacity> fixed{};
};

// Not constexpr: reaching it while a format is parsed stops the build, the
// format being outside the subset.
inline void unsupported(const char*) {}

template <FormatText F>
consteval std::size_t countConversions() {
    std::size_t count = 0;
    for (std::size_t i = 0; i < F.size; ++i) {
        if (F.chars[i] != '%') continue;
        if (i + 1 < F.size && F.chars[i + 1] == '%') {
            ++i;
            continue;
        }
        ++count;
    }
    return count;
}

enum class LineEnds { Kept, CrLf };

template <FormatText F, LineEnds Ends>
consteval auto parse() {
    constexpr std::size_t conversions = countConversions<F>();
    ParsedFormat<conversions, 2 * F.size + 1> parsed{};
    std::size_t fixedEnd = 0;
    std::size_t item = 0;
    auto addFixed = [&](char c) {
        if (Ends == LineEnds::CrLf && c == '\n') {
            parsed.fixed[fixedEnd++] = '\r';
            ++parsed.items[item].fixedSize;
        }
        parsed.fixed[fixedEnd++] = c;
        ++parsed.items[item].fixedSize;
    };
    for (std::size_t i = 0; i < F.size; ++i) {
        const char c = F.chars[i];
        if (c != '%') {
            addFixed(c);
            continue;
        }
        if (++i >= F.size) unsupported("format ends with %");
        if (F.chars[i] == '%') {
            addFixed('%');
            continue;
        }
        Conversion& conversion = parsed.items[item];
        for (;; ++i) {
            if (F.chars[i] == '-')
                conversion.leftJustify = true;
            else if (F.chars[i] == '0')
                conversion.zeroFill = true;
            else
                break;
        }
        while (F.chars[i] >= '0' && F.chars[i] <= '9')
            conversion.width = conversion.width * 10 + static_cast<std::size_t>(F.chars[i++] - '0');
        if (F.chars[i] == 'l') ++i;
        conversion.type = F.chars[i];
        if (conversion.type != 'd' && conversion.type != 's' && conversion.type != 'c')
            unsupported("conversion outside the subset");
        if (conversion.leftJustify) conversion.zeroFill = false;  // as printf: "-" wins over "0"
        if (conversion.type != 'd' && conversion.zeroFill) unsupported("0 flag on a text");
        ++item;
        parsed.items[item].fixedBegin = fixedEnd;
    }
    return parsed;
}

template <FormatText F, LineEnds Ends>
inline constexpr auto PARSED = parse<F, Ends>();

#define SARVELLO_INLINE [[gnu::always_inline]] inline

// Eight bytes at a time: texts are short, and rarely hold a NUL or a line feed.
inline constexpr std::uint64_t ONES = 0x0101010101010101ULL;
SARVELLO_INLINE bool hasZeroByte(std::uint64_t x) {
    return ((x - ONES) & ~x & (ONES << 7)) != 0;
}
SARVELLO_INLINE bool hasNulOrLf(std::uint64_t x) {
    return hasZeroByte(x) || hasZeroByte(x ^ (ONES * '\n'));
}

// A "%s" argument as C sees it: the bytes up to the first NUL.
SARVELLO_INLINE std::string_view cText(std::string_view text) {
    if (text.size() > 64) {
        const void* nul = std::memchr(text.data(), '\0', text.size());
        return nul ? text.substr(
                         0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()))
                   : text;
    }
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + i, 8);
        if (hasZeroByte(chunk)) break;
    }
    for (; i < text.size(); ++i)
        if (text[i] == '\0') return text.substr(0, i);
    return text;
}

// Copies text up to its first NUL, each '\n' as CR LF when asked; returns the
// end of the copy and sets consumed to the bytes taken from text. A text free
// of both bytes (the rule) is copied in word-sized pieces.
template <bool CrLf>
SARVELLO_INLINE char* copyText(char* out, std::string_view text, std::size_t& consumed) {
    const char* p = text.data();
    const std::size_t size = text.size();
    auto special = [](std::uint64_t x) { return CrLf ? hasNulOrLf(x) : hasZeroByte(x); };
    std::size_t done = 0;
    if (size >= 8) {
        std::uint64_t chunk;
        for (; done + 8 <= size; done += 8) {
            std::memcpy(&chunk, p + done, 8);
            if (special(chunk)) break;
            std::memcpy(out + done, &chunk, 8);
        }
        if (done + 8 > size) {
            // The last bytes as one word that overlaps what is already copied.
            std::memcpy(&chunk, p + size - 8, 8);
            if (!special(chunk)) {
                std::memcpy(out + size - 8, &chunk, 8);
                consumed = size;
                return out + size;
            }
        }
    } else if (size >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + size - 4, 4);
        if (!special(head | (std::uint64_t{tail} << 32))) {
            std::memcpy(out, &head, 4);
            std::memcpy(out + size - 4, &tail, 4);
            consumed = size;
            return out + size;
        }
    }
    out += done;
    for (; done < size; ++done) {
        const char c = p[done];
        if (c == '\0') break;
        if (CrLf && c == '\n') *out++ = '\r';
        *out++ = c;
    }
    consumed = done;
    return out;
}

// Whether the text, up to its first NUL, holds one of the letters a to z.
SARVELLO_INLINE bool hasAsciiLowerCase(std::string_view text) {
    const char* p = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        if (hasZeroByte(x)) break;
        // For each byte b below 0x80: b + (0x80 - 'a') has its high bit set when
        // b >= 'a', (0x80 + 'z') - b when b <= 'z'; neither carries into the next byte.
        const std::uint64_t low7 = x & (ONES * 0x7F);
        const std::uint64_t aboveA = low7 + ONES * (0x80 - 'a');
        const std::uint64_t belowZ = ONES * (0x80 + 'z') - low7;
        if ((aboveA & belowZ & ~x & (ONES * 0x80)) != 0) return true;
    }
    for (; i < size; ++i) {
        const char c = p[i];
        if (c == '\0') return false;
        if (c >= 'a' && c <= 'z') return true;
    }
    return false;
}

inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

SARVELLO_INLINE int digitCount(std::uint64_t v) {
    int count = 1;
    for (std::uint64_t limit = 10; count < 20 && v >= limit; limit *= 10) ++count;
    return count;
}

// Writes the last count digits of v (leading zeros included) ending at end.
SARVELLO_INLINE void writeDigits(char* end, std::uint64_t v, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (v % 100), 2);
        v /= 100;
    }
    if (count == 1) *--end = static_cast<char>('0' + v % 10);
}

// Exactly N digits of v < 10^N, leading zeros included; the halves are split
// first so that their digits come out in parallel.
template <std::size_t N>
SARVELLO_INLINE void writeFixedDigits(char* out, std::uint32_t v) {
    if constexpr (N == 1) {
        *out = static_cast<char>('0' + v);
    } else if constexpr (N == 2) {
        std::memcpy(out, DIGIT_PAIRS + 2 * v, 2);
    } else {
        constexpr std::size_t LOW =
            N / 2 % 2 == 0 ? N / 2 : N / 2 + 1;  // an even share when it can
        constexpr std::uint32_t DIVISOR = [] {
            std::uint32_t d = 1;
            for (std::size_t i = 0; i < LOW; ++i) d *= 10;
            return d;
        }();
        const std::uint32_t high = v / DIVISOR;
        writeFixedDigits<N - LOW>(out, high);
        writeFixedDigits<LOW>(out + (N - LOW), v - high * DIVISOR);
    }
}

inline constexpr std::uint64_t powerOfTen(std::size_t n) {
    std::uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

template <typename T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

template <typename T>
concept Text = std::convertible_to<const T&, std::string_view>;

// Upper bound of the bytes one conversion writes, with room for its padding
// to be written whole wherever it starts (see pad).
template <Conversion C, typename T>
SARVELLO_INLINE constexpr std::size_t bound(const T& value) {
    if constexpr (C.type == 'd') {
        static_assert(Integer<T>, "%d takes an integer");
        return C.width + 21;
    } else if constexpr (C.type == 's' && Integer<T>) {
        return C.width + 21;
    } else if constexpr (C.type == 's') {
        static_assert(Text<T>, "%s takes a text or a number");
        return C.width + 2 * std::string_view(value).size();
    } else {
        static_assert(std::same_as<T, char>, "%c takes a char");
        return C.width + 2;
    }
}

// Fills the field up to its width after size bytes. The fill is written
// with its full width, a store of known size; what lies beyond the field is
// overwritten by the next one or never counted, and stays within the bound.
template <Conversion C>
SARVELLO_INLINE char* pad(char* out, std::size_t size, char fill) {
    if constexpr (C.width > 0) {
        std::memset(out, fill, C.width);
        if (size < C.width) out += C.width - size;
    }
    return out;
}

template <Conversion C, LineEnds Ends, typename T>
SARVELLO_INLINE char* convert(char* out, const T& value) {
    if constexpr (C.type == 'd') {
        const auto v = static_cast<std::int64_t>(value);
        if constexpr (C.zeroFill && C.width > 0 && C.width < 20) {
            // The usual case: a non-negative value that fits its field, all digits.
            if (v >= 0 && static_cast<std::uint64_t>(v) < powerOfTen(C.width)) {
                if constexpr (C.width <= 9)
                    writeFixedDigits<C.width>(out, static_cast<std::uint32_t>(v));
                else
                    writeDigits(out + C.width, static_cast<std::uint64_t>(v),
                                static_cast<int>(C.width));
                return out + C.width;
            }
        }
        const bool negative = v < 0;
        const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(v)
                                                 : static_cast<std::uint64_t>(v);
        const int count = digitCount(magnitude);
        const std::size_t size = static_cast<std::size_t>(count) + (negative ? 1 : 0);
        if constexpr (C.zeroFill) {
            if (negative) *out++ = '-';
            out = pad<C>(out, size, '0');
        } else if constexpr (!C.leftJustify) {
            out = pad<C>(out, size, ' ');
            if (negative) *out++ = '-';
        } else {
            if (negative) *out++ = '-';
        }
        writeDigits(out + count, magnitude, count);
        out += count;
        if constexpr (C.leftJustify) out = pad<C>(out, size, ' ');
        return out;
    } else if constexpr (C.type == 's' && Integer<T>) {
        // "%s" of a number's "%d" text is the number under "%d" of the same width.
        constexpr Conversion AS_NUMBER{'d', C.leftJustify, false, C.width};
        return convert<AS_NUMBER, Ends>(out, value);
    } else if constexpr (C.type == 's') {
        constexpr bool crLf = Ends == LineEnds::CrLf;
        std::size_t consumed = 0;
        if constexpr (C.leftJustify) {
            out = copyText<crLf>(out, std::string_view(value), consumed);
            return pad<C>(out, consumed, ' ');
        } else if constexpr (C.width > 0) {
            const std::string_view text = cText(std::string_view(value));
            out = pad<C>(out, text.size(), ' ');
            return copyText<crLf>(out, text, consumed);
        } else {
            return copyText<crLf>(out, std::string_view(value), consumed);
        }
    } else {
        if constexpr (!C.leftJustify) out = pad<C>(out, 1, ' ');
        if (Ends == LineEnds::CrLf && value == '\n') *out++ = '\r';
        *out++ = value;
        if constexpr (C.leftJustify) out = pad<C>(out, 1, ' ');
        return out;
    }
}

template <FormatText F, LineEnds Ends, std::size_t I>
SARVELLO_INLINE char* putFixed(char* out) {
    constexpr Conversion c = PARSED<F, Ends>.items[I];
    if constexpr (c.fixedSize > 0) {
        std::memcpy(out, PARSED<F, Ends>.fixed.data() + c.fixedBegin, c.fixedSize);
        out += c.fixedSize;
    }
    return out;
}

}  // namespace record_format

namespace record_format {

template <FormatText F, LineEnds Ends, std::size_t... I, typename... Args>
SARVELLO_INLINE constexpr std::size_t boundOf(std::index_sequence<I...>, const Args&... args) {
    constexpr auto& parsed = PARSED<F, LineEnds::CrLf>;  // the larger of the two
    return (parsed.items[sizeof...(Args)].fixedSize + ... +
            (parsed.items[I].fixedSize + bound<parsed.items[I]>(args)));
}

template <FormatText F, LineEnds Ends, typename... Args>
SARVELLO_INLINE constexpr std::size_t bound(const Args&... args) {
    static_assert(sizeof...(Args) == countConversions<F>(), "one argument per conversion");
    return boundOf<F, Ends>(std::index_sequence_for<Args...>{}, args...);
}

template <FormatText F, LineEnds Ends, std::size_t... I, typename... Args>
SARVELLO_INLINE char* formatEach(char* out, std::index_sequence<I...>, const Args&... args) {
    ((out = putFixed<F, Ends, I>(out), out = convert<PARSED<F, Ends>.items[I], Ends>(out, args)),
     ...);
    return putFixed<F, Ends, sizeof...(Args)>(out);
}

template <FormatText F, LineEnds Ends, typename... Args>
SARVELLO_INLINE char* format(char* out, const Args&... args) {
    static_assert(sizeof...(Args) == countConversions<F>(), "one argument per conversion");
    return formatEach<F, Ends>(out, std::index_sequence_for<Args...>{}, args...);
}

}  // namespace record_format

// The most bytes formatRecord<F> writes for these arguments.
template <FormatText F, typename... Args>
SARVELLO_INLINE constexpr std::size_t recordBound(const Args&... args) {
    return record_format::bound<F, record_format::LineEnds::CrLf>(args...);
}

// Formats the record at out (room for recordBound bytes) and returns its end.
template <FormatText F, typename... Args>
SARVELLO_INLINE char* formatRecord(char* out, const Args&... args) {
    return record_format::format<F, record_format::LineEnds::CrLf>(out, args...);
}

// A text as snprintf makes it, to become a field of a record.
template <FormatText F, typename... Args>
std::string formatText(const Args&... args) {
    using record_format::LineEnds;
    std::string text(record_format::bound<F, LineEnds::Kept>(args...), '\0');
    char* end = record_format::format<F, LineEnds::Kept>(text.data(), args...);
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}

// Appends a text as snprintf makes it to to, reusing its storage.
template <FormatText F, typename... Args>
void appendText(std::string& to, const Args&... args) {
    using record_format::LineEnds;
    const std::size_t start = to.size();
    to.resize(start + record_format::bound<F, LineEnds::Kept>(args...));
    char* end = record_format::format<F, LineEnds::Kept>(to.data() + start, args...);
    to.resize(static_cast<std::size_t>(end - to.data()));
}

// A short formatted text held in place, for fields built per record without
// allocating; longer results go to the heap.
template <std::size_t Capacity>
class ShortText {
  public:
    ShortText() = default;
    ShortText(const ShortText&) = delete;
    ShortText& operator=(const ShortText&) = delete;

    template <FormatText F, typename... Args>
    std::string_view format(const Args&... args) {
        using record_format::LineEnds;
        if (record_format::bound<F, LineEnds::Kept>(args...) > Capacity) {
            overflow_ = formatText<F>(args...);
            view_ = overflow_;
        } else {
            char* end = record_format::format<F, LineEnds::Kept>(chars_, args...);
            view_ = std::string_view(chars_, static_cast<std::size_t>(end - chars_));
        }
        return view_;
    }
    operator std::string_view() const { return view_; }
    std::string_view view() const { return view_; }

  private:
    char chars_[Capacity];
    std::string overflow_;
    std::string_view view_;
};

}  // namespace sarvello

#undef SARVELLO_INLINE
