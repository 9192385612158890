#include "db/JetText.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/Text1252.h"

namespace sarvello {
namespace {

// The Windows-1252 byte of every UCS-2 code unit, '?' where there is none.
// Built once from the platform's own mapping of each byte, so that both agree
// (the code page maps bytes and characters one to one).
const std::array<char, 65536>& byteTable() {
    static const std::unique_ptr<std::array<char, 65536>> table = [] {
        auto t = std::make_unique<std::array<char, 65536>>();
        t->fill('?');
        // Every character of the code page lies below U+10000.
        for (unsigned byte = 0; byte <= 0xFF; ++byte)
            (*t)[codePointOf1252(static_cast<unsigned char>(byte))] = static_cast<char>(byte);
        return t;
    }();
    return *table;
}

// Where the run of the code page's first-half letters that starts at i ends:
// stored compressed, those are themselves.
std::size_t asciiRunEnd(const unsigned char* data, std::size_t i, std::size_t size) {
    while (i < size && data[i] > 0 && data[i] < 0x80) ++i;
    return i;
}

}  // namespace

void decodeUnicodeText(const unsigned char* data, std::size_t size, std::string& out) {
    const bool marked = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    // The usual text: compressed throughout, with such letters only.
    if (marked && asciiRunEnd(data, 2, size) == size) {
        out.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
        return;
    }
    const auto& table = byteTable();
    // Every character takes at least one byte of the input: written in place,
    // then cut to length.
    out.resize(size);
    char* const begin = out.data();
    char* to = begin;
    bool pendingHighSurrogate = false;
    auto put = [&](unsigned unit) {
        // A surrogate pair is one character outside the code page: one '?'.
        if (pendingHighSurrogate && unit >= 0xDC00 && unit <= 0xDFFF) {
            pendingHighSurrogate = false;
            return;
        }
        pendingHighSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
        *to++ = table[unit];
    };
    if (marked) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < size) {
            if (data[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                // The common case, copied without the table.
                if (!pendingHighSurrogate) {
                    const std::size_t end = asciiRunEnd(data, i, size);
                    to = std::copy(data + i, data + end, to);
                    i = end;
                }
                if (i < size && data[i] != 0) {
                    put(data[i]);
                    ++i;
                }
            } else if (i + 1 < size) {
                put(data[i] | (data[i + 1] << 8));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < size; i += 2) put(data[i] | (data[i + 1] << 8));
    }
    out.resize(static_cast<std::size_t>(to - begin));
}

}  // namespace sarvello
