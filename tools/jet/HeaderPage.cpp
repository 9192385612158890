#include "tools/jet/HeaderPage.h"

#include <array>
#include <cstring>
#include <utility>

#include "tools/jet/Catalog.h"
#include "tools/jet/Encoding.h"

namespace jet {

namespace {

constexpr std::size_t scrambledStart = 0x18;
constexpr std::size_t scrambledSize = 128;

void rc4(const std::uint8_t* key, std::size_t keySize, std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, 256> s{};
    for (std::size_t i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + key[i % keySize]);
        std::swap(s[i], s[j]);
    }
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::size_t n = 0; n < size; ++n) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[n] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
    }
}

}  // namespace

void writeHeaderPage(std::uint8_t* page) {
    page[0] = 0x00;
    page[1] = 0x01;
    std::memcpy(page + 4, "Standard Jet DB", 16);
    put32(page + 0x14, 1);
    put16(page + 0x3C, 1252);
    put32(page + 0x3E, 0);
    put16(page + 0x6E, 0x0409);
    const double created = *parseDateTime(fixedTimestamp);
    std::memcpy(page + 0x72, &created, 8);
    static constexpr std::uint8_t key[] = {0xC7, 0xDA, 0x39, 0x6B};
    rc4(key, sizeof key, page + scrambledStart, scrambledSize);
}

}  // namespace jet
