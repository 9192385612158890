#pragma once
// Texts as the engine's NOCASE collation compares them, in its joins, its
// lookups and its ORDER BY: ASCII letters folded, byte by byte up to the end
// of the shorter or a zero byte both have at one place (the bytes after it
// are not looked at), then by length.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace sarvello {

// An ASCII capital as its small letter; any other byte as it is.
constexpr unsigned char foldedAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Less than, equal to or greater than 0 as a comes before, with or after b.
inline int compareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = foldedAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = foldedAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace sarvello
