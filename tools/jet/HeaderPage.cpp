/*
 * Writes the header page in the clear, scrambles part of it, and encrypts other pages in place
 * under a key mixed with their number. Both run through one RC4 routine. The page given to
 * writeHeaderPage must be zeroed beforehand, since bytes without a value of their own are left as
 * they are.
 */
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

void writeHeaderPage(std::uint8_t* page, const HeaderProtection& protection,
                     std::uint32_t version) {
    page[0] = 0x00;
    page[1] = 0x01;
    std::memcpy(page + 4, version >= 2 ? "Standard ACE DB" : "Standard Jet DB", 16);
    put32(page + 0x14, version);
    put16(page + 0x3C, 1252);
    put32(page + 0x3E, protection.databaseKey);
    put16(page + 0x6E, 0x0409);
    const double created = *parseDateTime(fixedTimestamp);
    std::memcpy(page + 0x72, &created, 8);
    // Drops the time of day and keeps the whole days as the mask, low byte first. Day 36526 is
    // 0x8EAE, so 'A', stored as 41 00, becomes EF 8E, and the next character meets two zero bytes.
    const auto dateMask = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
    for (std::size_t i = 0; i < 40; ++i) {
        const std::size_t c = i / 2;
        const std::uint8_t clear = i % 2 == 0 && c < protection.password.size()
                                       ? static_cast<std::uint8_t>(protection.password[c])
                                       : 0;
        // An empty password stays all zeros; a set one is masked byte by byte.
        if (!protection.password.empty())
            page[0x42 + i] = clear ^ static_cast<std::uint8_t>(dateMask >> (8 * (i % 4)));
    }
    // Comes last, because the code page, key, password and date above must be in place before
    // their range is scrambled.
    static constexpr std::uint8_t key[] = {0xC7, 0xDA, 0x39, 0x6B};
    rc4(key, sizeof key, page + scrambledStart, scrambledSize);
}

void encryptPage(std::uint8_t* page, std::size_t size, std::uint32_t number,
                 std::uint32_t databaseKey) {
    // The page number gives each page its own key stream; a second call with the same arguments
    // restores the page.
    const std::uint32_t key = databaseKey ^ number;
    const std::uint8_t keyBytes[4] = {
        static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
        static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
    rc4(keyBytes, sizeof keyBytes, page, size);
}

}  // namespace jet
