#pragma once
// How the engine's copies hold one value: a tag byte, then the value, in as
// few bytes as it needs. Integers in 1, 2, 3, 4 or 8 bytes (sign-extended); a
// real with a whole value that fits 32 bits (a date without time, mostly) in
// 4; a text of up to 191 bytes with its length in the tag, a longer one or a
// blob with a four-byte length. The mirrored tables and the snapshots of
// statements both hold their values this way.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace sarvello {

enum MirrorTag : unsigned char {
    MIRROR_NULL,
    MIRROR_INT8,
    MIRROR_INT16,
    MIRROR_INT24,
    MIRROR_INT32,
    MIRROR_INT64,
    MIRROR_REAL,
    MIRROR_WHOLE_REAL,       // int32
    MIRROR_TEXT,             // uint32 length, then the bytes
    MIRROR_BLOB,             // the same
    MIRROR_SHORT_TEXT = 64,  // + the length, then the bytes
};

enum class MirrorKind { Null, Integer, Real, Text, Blob };

namespace mirror_field {

inline constexpr std::size_t SHORT_TEXT_MAX = 255 - MIRROR_SHORT_TEXT;

template <typename T, typename Allocator>
void appendRaw(std::vector<unsigned char, Allocator>& out, const T& value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

inline MirrorKind kind(const unsigned char* f) {
    const unsigned char tag = *f;
    if (tag >= MIRROR_SHORT_TEXT || tag == MIRROR_TEXT) return MirrorKind::Text;
    if (tag == MIRROR_NULL) return MirrorKind::Null;
    if (tag <= MIRROR_INT64) return MirrorKind::Integer;
    if (tag <= MIRROR_WHOLE_REAL) return MirrorKind::Real;
    return MirrorKind::Blob;
}

// The bytes each value takes, and writing it at p (returning the end).
inline std::size_t integerSize(std::int64_t v) {
    if (v >= INT8_MIN && v <= INT8_MAX) return 2;
    if (v >= INT16_MIN && v <= INT16_MAX) return 3;
    if (v >= -(1 << 23) && v < (1 << 23)) return 4;
    if (v >= INT32_MIN && v <= INT32_MAX) return 5;
    return 9;
}
inline bool isWhole(double v) {
    return v >= INT32_MIN && v <= INT32_MAX && v == std::trunc(v) && !(v == 0 && std::signbit(v));
}
inline std::size_t realSize(double v) {
    return isWhole(v) ? 5 : 9;
}
inline std::size_t bytesSize(MirrorTag tag, std::size_t n) {
    return (tag == MIRROR_TEXT && n <= SHORT_TEXT_MAX ? 1 : 5) + n;
}
constexpr std::size_t NULL_SIZE = 1;

inline unsigned char* putNull(unsigned char* p) {
    *p = MIRROR_NULL;
    return p + 1;
}

inline unsigned char* putInteger(unsigned char* p, std::int64_t v) {
    const std::size_t size = integerSize(v);
    static constexpr MirrorTag TAGS[] = {MIRROR_INT8, MIRROR_INT16, MIRROR_INT24, MIRROR_INT32};
    *p = size == 9 ? MIRROR_INT64 : TAGS[size - 2];
    // Little-endian: the low bytes are the value, the sign is restored on reading.
    std::memcpy(p + 1, &v, size - 1);
    return p + size;
}

inline unsigned char* putReal(unsigned char* p, double v) {
    if (isWhole(v)) {
        const auto whole = static_cast<std::int32_t>(v);
        *p = MIRROR_WHOLE_REAL;
        std::memcpy(p + 1, &whole, 4);
        return p + 5;
    }
    *p = MIRROR_REAL;
    std::memcpy(p + 1, &v, 8);
    return p + 9;
}

// tag: MIRROR_TEXT or MIRROR_BLOB.
inline unsigned char* putBytes(unsigned char* p, MirrorTag tag, std::string_view bytes) {
    if (tag == MIRROR_TEXT && bytes.size() <= SHORT_TEXT_MAX) {
        *p++ = static_cast<unsigned char>(MIRROR_SHORT_TEXT + bytes.size());
    } else {
        *p++ = tag;
        const auto n = static_cast<std::uint32_t>(bytes.size());
        std::memcpy(p, &n, 4);
        p += 4;
    }
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return p + bytes.size();
}

// The same, appended to out.
inline unsigned char* grow(std::vector<unsigned char>& out, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
}
inline void appendNull(std::vector<unsigned char>& out) {
    putNull(grow(out, NULL_SIZE));
}
inline void appendInteger(std::vector<unsigned char>& out, std::int64_t v) {
    putInteger(grow(out, integerSize(v)), v);
}
inline void appendReal(std::vector<unsigned char>& out, double v) {
    putReal(grow(out, realSize(v)), v);
}
inline void appendBytes(std::vector<unsigned char>& out, MirrorTag tag, std::string_view bytes) {
    putBytes(grow(out, bytesSize(tag, bytes.size())), tag, bytes);
}

// The value of an Integer field.
inline std::int64_t integer(const unsigned char* f) {
    switch (*f) {
        case MIRROR_INT8:
            return static_cast<std::int8_t>(f[1]);
        case MIRROR_INT16: {
            std::int16_t v;
            std::memcpy(&v, f + 1, 2);
            return v;
        }
        case MIRROR_INT24: {
            const std::int32_t v = f[1] | (f[2] << 8) | (f[3] << 16);
            return v >= (1 << 23) ? v - (1 << 24) : v;
        }
        case MIRROR_INT32: {
            std::int32_t v;
            std::memcpy(&v, f + 1, 4);
            return v;
        }
        default: {
            std::int64_t v;
            std::memcpy(&v, f + 1, 8);
            return v;
        }
    }
}

// The value of a Real field.
inline double real(const unsigned char* f) {
    if (*f == MIRROR_WHOLE_REAL) {
        std::int32_t v;
        std::memcpy(&v, f + 1, 4);
        return v;
    }
    double v;
    std::memcpy(&v, f + 1, 8);
    return v;
}

// The bytes of a Text or Blob field.
inline std::string_view bytes(const unsigned char* f) {
    if (*f >= MIRROR_SHORT_TEXT)
        return {reinterpret_cast<const char*>(f + 1),
                static_cast<std::size_t>(*f - MIRROR_SHORT_TEXT)};
    std::uint32_t n;
    std::memcpy(&n, f + 1, 4);
    return {reinterpret_cast<const char*>(f + 5), n};
}

// The field after the one at f.
inline const unsigned char* next(const unsigned char* f) {
    static constexpr unsigned char SIZES[] = {1, 2, 3, 4, 5, 9, 9, 5};
    if (*f >= MIRROR_SHORT_TEXT) return f + 1 + (*f - MIRROR_SHORT_TEXT);
    if (*f < sizeof SIZES) return f + SIZES[*f];
    const std::string_view b = bytes(f);
    return reinterpret_cast<const unsigned char*>(b.data()) + b.size();
}

}  // namespace mirror_field
}  // namespace sarvello
