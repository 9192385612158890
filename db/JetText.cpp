#include "db/JetText.h"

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

}  // namespace

void decodeUnicodeText(const unsigned char* data, std::size_t size, std::string& out) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        // The usual text: compressed throughout, letters of the code page's
        // first half only, which are themselves.
        std::size_t i = 2;
        while (i < size && data[i] > 0 && data[i] < 0x80) ++i;
        if (i == size) {
            out.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
            return;
        }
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
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < size) {
            if (data[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                // Letters of the code page's first half are themselves: the
                // common case, copied without the table.
                if (!pendingHighSurrogate)
                    while (i < size && data[i] > 0 && data[i] < 0x80)
                        *to++ = static_cast<char>(data[i++]);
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
