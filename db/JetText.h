#pragma once
// Decoding of stored JET texts into the model's Windows-1252 bytes.

#include <cstddef>
#include <string>

namespace sarvello {

// JET 4 and later: UCS-2 little-endian, or "compressed" (FF FE, then runs of
// one byte per character, a zero byte switching between one and two bytes).
// A character that Windows-1252 lacks becomes '?'. Replaces out's content.
void decodeUnicodeText(const unsigned char* data, std::size_t size, std::string& out);

}  // namespace sarvello
