#pragma once
// Records formatted with printf format texts, parsed at compile time. The
// subset the communication files use: "%d"/"%ld" with an optional "-" or "0"
// flag and a width, "%s" with an optional "-" flag and a width, "%c", "%%" and
// fixed characters. The bytes are those of C's snprintf in the "C" locale:
// zero fill after the sign within the width, texts and numbers longer than
// their field written whole, a "%s" text ending at its first NUL byte.
//
// A record (formatRecord) is stored as a file written in text mode stores it:
// each "\n", of the format or of a text, becomes CR LF. A text (formatText,
// ShortText), meant to become a field of a record, keeps its "\n" as it is.
//
// formatRecord writes into a buffer of recordBound bytes; it never writes more.

#include <array>
#include <charconv>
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
    static constexpr std::size_t size = N - 1;
};

namespace record_format {

struct Conversion {
    char type = 0;  // 'd', 's' or 'c'; 0 for the fixed text after the last conversion
    bool leftJustify = false;
    bool zeroFill = false;
    std::size_t width = 0;
    // The fixed text before the conversion, '\n' already turned into CR LF.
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

// A "%s" argument as C sees it: the bytes up to the first NUL.
inline std::string_view cText(std::string_view text) {
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul ? text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()))
               : text;
}

// Copies text, each '\n' as CR LF.
inline char* copyWithCrLf(char* out, std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* stop = lf ? static_cast<const char*>(lf) : end;
        std::memcpy(out, p, static_cast<std::size_t>(stop - p));
        out += stop - p;
        if (!lf) break;
        *out++ = '\r';
        *out++ = '\n';
        p = stop + 1;
    }
    return out;
}

template <typename T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

template <typename T>
concept Text = std::convertible_to<const T&, std::string_view>;

// Upper bound of the bytes one conversion writes.
template <Conversion C, typename T>
constexpr std::size_t bound(const T& value) {
    if constexpr (C.type == 'd') {
        static_assert(Integer<T>, "%d takes an integer");
        return C.width > 20 ? C.width : 20;
    } else if constexpr (C.type == 's') {
        static_assert(Text<T>, "%s takes a text");
        return C.width + 2 * std::string_view(value).size();
    } else {
        static_assert(std::same_as<T, char>, "%c takes a char");
        return 2;
    }
}

template <Conversion C>
char* pad(char* out, std::size_t size, char fill) {
    if (size < C.width) {
        std::memset(out, fill, C.width - size);
        out += C.width - size;
    }
    return out;
}

template <Conversion C, LineEnds Ends, typename T>
char* convert(char* out, const T& value) {
    if constexpr (C.type == 'd') {
        const auto v = static_cast<std::int64_t>(value);
        const bool negative = v < 0;
        const std::uint64_t magnitude =
            negative ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        char digits[20];
        const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
        const auto count = static_cast<std::size_t>(digitsEnd - digits);
        const std::size_t size = count + (negative ? 1 : 0);
        if constexpr (C.zeroFill) {
            if (negative) *out++ = '-';
            out = pad<C>(out, size, '0');
        } else if constexpr (!C.leftJustify) {
            out = pad<C>(out, size, ' ');
            if (negative) *out++ = '-';
        } else {
            if (negative) *out++ = '-';
        }
        std::memcpy(out, digits, count);
        out += count;
        if constexpr (C.leftJustify) out = pad<C>(out, size, ' ');
        return out;
    } else if constexpr (C.type == 's') {
        const std::string_view text = cText(std::string_view(value));
        if constexpr (!C.leftJustify) out = pad<C>(out, text.size(), ' ');
        if constexpr (Ends == LineEnds::CrLf) {
            out = copyWithCrLf(out, text);
        } else {
            std::memcpy(out, text.data(), text.size());
            out += text.size();
        }
        if constexpr (C.leftJustify) out = pad<C>(out, text.size(), ' ');
        return out;
    } else {
        if constexpr (!C.leftJustify) out = pad<C>(out, 1, ' ');
        if (Ends == LineEnds::CrLf && value == '\n') *out++ = '\r';
        *out++ = value;
        if constexpr (C.leftJustify) out = pad<C>(out, 1, ' ');
        return out;
    }
}

template <FormatText F, LineEnds Ends, std::size_t I>
char* putFixed(char* out) {
    constexpr Conversion c = PARSED<F, Ends>.items[I];
    if constexpr (c.fixedSize > 0) {
        std::memcpy(out, PARSED<F, Ends>.fixed.data() + c.fixedBegin, c.fixedSize);
        out += c.fixedSize;
    }
    return out;
}

}  // namespace record_format

namespace record_format {

template <FormatText F, LineEnds Ends, typename... Args>
constexpr std::size_t bound(const Args&... args) {
    static_assert(sizeof...(Args) == countConversions<F>(), "one argument per conversion");
    constexpr auto& parsed = PARSED<F, LineEnds::CrLf>;  // the larger of the two
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (parsed.items[sizeof...(Args)].fixedSize + ... +
                (parsed.items[I].fixedSize + bound<parsed.items[I]>(args)));
    }(std::index_sequence_for<Args...>{});
}

template <FormatText F, LineEnds Ends, typename... Args>
char* format(char* out, const Args&... args) {
    static_assert(sizeof...(Args) == countConversions<F>(), "one argument per conversion");
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((out = putFixed<F, Ends, I>(out), out = convert<PARSED<F, Ends>.items[I], Ends>(out, args)),
         ...);
    }(std::index_sequence_for<Args...>{});
    return putFixed<F, Ends, sizeof...(Args)>(out);
}

}  // namespace record_format

// The most bytes formatRecord<F> writes for these arguments.
template <FormatText F, typename... Args>
constexpr std::size_t recordBound(const Args&... args) {
    return record_format::bound<F, record_format::LineEnds::CrLf>(args...);
}

// Formats the record at out (room for recordBound bytes) and returns its end.
template <FormatText F, typename... Args>
char* formatRecord(char* out, const Args&... args) {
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
