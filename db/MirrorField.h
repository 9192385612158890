#pragma once
// How the engine's copies hold one value: a tag byte, then the value. Integers
// in 4 bytes when they fit, else 8; texts and blobs with a one-byte length
// below 255, else 255 and a four-byte length. The mirrored tables and the
// snapshots of statements both hold their values this way.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace sarvello {

enum MirrorTag : unsigned char {
    MIRROR_NULL,
    MIRROR_INT32,
    MIRROR_INT64,
    MIRROR_REAL,
    MIRROR_TEXT,
    MIRROR_BLOB
};

namespace mirror_field {

template <typename T>
void appendRaw(std::vector<unsigned char>& out, const T& value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

// The bytes each value takes, and writing it at p (returning the end).
inline bool fitsInt32(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}
inline std::size_t integerSize(std::int64_t v) {
    return fitsInt32(v) ? 5 : 9;
}
inline std::size_t bytesSize(std::size_t n) {
    return (n < 255 ? 2 : 6) + n;
}
constexpr std::size_t NULL_SIZE = 1;
constexpr std::size_t REAL_SIZE = 9;

inline unsigned char* putNull(unsigned char* p) {
    *p = MIRROR_NULL;
    return p + 1;
}

inline unsigned char* putInteger(unsigned char* p, std::int64_t v) {
    if (fitsInt32(v)) {
        const auto v32 = static_cast<std::int32_t>(v);
        *p = MIRROR_INT32;
        std::memcpy(p + 1, &v32, 4);
        return p + 5;
    }
    *p = MIRROR_INT64;
    std::memcpy(p + 1, &v, 8);
    return p + 9;
}

inline unsigned char* putReal(unsigned char* p, double v) {
    *p = MIRROR_REAL;
    std::memcpy(p + 1, &v, 8);
    return p + 9;
}

// tag: MIRROR_TEXT or MIRROR_BLOB.
inline unsigned char* putBytes(unsigned char* p, MirrorTag tag, std::string_view bytes) {
    *p++ = tag;
    if (bytes.size() < 255) {
        *p++ = static_cast<unsigned char>(bytes.size());
    } else {
        *p++ = 255;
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
    putReal(grow(out, REAL_SIZE), v);
}
inline void appendBytes(std::vector<unsigned char>& out, MirrorTag tag, std::string_view bytes) {
    putBytes(grow(out, bytesSize(bytes.size())), tag, bytes);
}

// The integer of a MIRROR_INT32 or MIRROR_INT64 field.
inline std::int64_t integer(const unsigned char* f) {
    if (*f == MIRROR_INT32) {
        std::int32_t v;
        std::memcpy(&v, f + 1, sizeof v);
        return v;
    }
    std::int64_t v;
    std::memcpy(&v, f + 1, sizeof v);
    return v;
}

inline double real(const unsigned char* f) {
    double v;
    std::memcpy(&v, f + 1, sizeof v);
    return v;
}

// The bytes of a MIRROR_TEXT or MIRROR_BLOB field.
inline std::string_view bytes(const unsigned char* f) {
    std::uint32_t n = f[1];
    const unsigned char* data = f + 2;
    if (n == 255) {
        std::memcpy(&n, f + 2, sizeof n);
        data = f + 6;
    }
    return {reinterpret_cast<const char*>(data), n};
}

// The field after the one at f.
inline const unsigned char* next(const unsigned char* f) {
    switch (*f) {
        case MIRROR_NULL:
            return f + 1;
        case MIRROR_INT32:
            return f + 5;
        case MIRROR_INT64:
        case MIRROR_REAL:
            return f + 9;
        default: {
            const std::string_view b = bytes(f);
            return reinterpret_cast<const unsigned char*>(b.data()) + b.size();
        }
    }
}

}  // namespace mirror_field
}  // namespace sarvello
