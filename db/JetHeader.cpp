/*
 * Tells from a JET file's first page its signature, its page size and whether a database password
 * is set. The version byte decides page size, mask length and password length; it lies before the
 * masked region, so it reads the same on a masked or an unmasked page. The password check unmasks
 * a copy of the header first, since both the password and the creation date that may cover it lie
 * under the mask.
 */
#include "db/JetHeader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace sarvello::jetheader {
namespace {

constexpr std::size_t VERSION_OFFSET = 0x14;
constexpr std::size_t MASK_OFFSET = 0x18;
constexpr std::size_t CREATION_DATE_OFFSET = 0x72;
constexpr std::array<unsigned char, 4> HEADER_KEY = {0xC7, 0xDA, 0x39, 0x6B};  // 0x6b39dac7

bool isJet3(std::span<const unsigned char> page0) {
    return page0[VERSION_OFFSET] == 0;
}

}  // namespace

bool hasSignature(std::span<const unsigned char> page0) {
    static constexpr unsigned char START[4] = {0x00, 0x01, 0x00, 0x00};
    if (page0.size() < MIN_HEADER_SIZE) return false;
    if (std::memcmp(page0.data(), START, 4) != 0) return false;
    const char* name = reinterpret_cast<const char*>(page0.data() + 4);
    // Sixteen bytes take in the zero that ends the 15-character name, so a longer name does not
    // match.
    return std::memcmp(name, "Standard Jet DB", 16) == 0 ||
           std::memcmp(name, "Standard ACE DB", 16) == 0;
}

std::size_t pageSize(std::span<const unsigned char> page0) {
    return isJet3(page0) ? 2048 : 4096;
}

void rc4(std::span<const unsigned char> key, std::span<unsigned char> data) {
    std::array<unsigned char, 256> s;
    for (std::size_t i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (std::size_t i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::size_t i = 0, j = 0;
    for (unsigned char& byte : data) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        byte ^= s[(s[i] + s[j]) & 0xFF];
    }
}

void toggleHeaderMask(std::span<unsigned char> page0) {
    const std::size_t length = isJet3(page0) ? 126 : 128;
    // The page must reach at least 0x18, or the subtraction wraps. 128 bytes from there end
    // exactly at MIN_HEADER_SIZE.
    rc4(HEADER_KEY, page0.subspan(MASK_OFFSET, std::min(length, page0.size() - MASK_OFFSET)));
}

std::size_t passwordSize(std::span<const unsigned char> page0) {
    return isJet3(page0) ? 20 : 40;
}

bool passwordUsesDateMask(std::span<const unsigned char> page0) {
    return !isJet3(page0);
}

std::uint32_t passwordDateMask(std::span<const unsigned char> unmaskedPage0) {
    double date = 0;
    std::memcpy(&date, unmaskedPage0.data() + CREATION_DATE_OFFSET, sizeof date);
    // The day number as a 32-bit integer, its bytes little-endian.
    const bool inRange = date > -2147483648.0 && date < 2147483648.0;
    // The fraction is dropped: 36526.75 gives 36526, or 0x8EAE. NaN fails both comparisons and
    // gives 0.
    return static_cast<std::uint32_t>(inRange ? static_cast<std::int32_t>(date) : 0);
}

bool hasDatabasePassword(std::span<const unsigned char> page0) {
    if (page0.size() < MIN_HEADER_SIZE) return false;
    // A copy, so the caller's page stays masked.
    std::vector<unsigned char> header(page0.begin(), page0.begin() + MIN_HEADER_SIZE);
    toggleHeaderMask(header);
    const std::size_t size = passwordSize(header);
    const unsigned char* stored = header.data() + PASSWORD_OFFSET;
    // An empty password is stored as zeros, or on JET 4 as zeros under the
    // date mask; a file counts as protected only when neither holds.
    const bool rawZero = std::all_of(stored, stored + size, [](unsigned char b) { return b == 0; });
    if (rawZero) return false;
    if (!passwordUsesDateMask(header)) return true;
    const std::uint32_t mask = passwordDateMask(header);
    // The four mask bytes repeat along the field: under mask 0x8EAE, AE 8E 00 00 over and over is
    // an empty password.
    for (std::size_t i = 0; i < size; ++i) {
        const auto maskByte = static_cast<unsigned char>(mask >> (8 * (i % 4)));
        if ((stored[i] ^ maskByte) != 0) return true;
    }
    return false;
}

}  // namespace sarvello::jetheader
