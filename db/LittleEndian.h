#pragma once
// Numbers as a JET file stores them: little-endian, at any offset.

#include <cstdint>

namespace sarvello {

inline int readUint16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}

inline std::uint32_t readUint32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
           static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace sarvello
