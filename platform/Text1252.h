#pragma once
// The single conversion between the model's Windows-1252 bytes and the UTF-8
// of the screen, the terminal and the command line.

#include <string>
#include <string_view>

namespace sarvello {

// Windows-1252 bytes to UTF-8; the five bytes the code page leaves undefined
// map to the C1 control of the same value, so nothing is lost.
std::string toUtf8(std::string_view cp1252);

// The character of one Windows-1252 byte, as toUtf8 writes it.
char32_t codePointOf1252(unsigned char byte);

// UTF-8 to Windows-1252; a character the code page lacks, or a malformed
// sequence, becomes '?'.
std::string fromUtf8(std::string_view utf8);

}  // namespace sarvello
