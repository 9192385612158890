#pragma once
// What the first page of a JET file tells before libmdb is asked to open it:
// whether it is a JET file at all, its page size, and whether a database
// password protects it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sarvello::jetheader {

// Bytes every JET (and ACE) file starts with, up to the format name.
inline constexpr std::size_t MIN_HEADER_SIZE = 0x80 + 0x18;

// True when the page starts with the JET or ACE signature.
bool hasSignature(std::span<const unsigned char> page0);

// 2048 for JET 3 (Access 97), 4096 for JET 4 and later.
std::size_t pageSize(std::span<const unsigned char> page0);

// The RC4 stream cipher, in place; the file header's fields at 0x18 onwards
// are masked with it under a fixed key.
void rc4(std::span<const unsigned char> key, std::span<unsigned char> data);

// Unmasks (or masks again: RC4 is its own inverse) the header region of page0.
void toggleHeaderMask(std::span<unsigned char> page0);

// Where the database password lies in the unmasked header, and how long it is.
inline constexpr std::size_t PASSWORD_OFFSET = 0x42;
std::size_t passwordSize(std::span<const unsigned char> page0);
// JET 4 and later also xor the password with the creation date's day number.
bool passwordUsesDateMask(std::span<const unsigned char> page0);
std::uint32_t passwordDateMask(std::span<const unsigned char> unmaskedPage0);

// True when the (masked, as stored) first page says a database password is set.
bool hasDatabasePassword(std::span<const unsigned char> page0);

}  // namespace sarvello::jetheader
