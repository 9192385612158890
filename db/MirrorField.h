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

inline void appendNull(std::vector<unsigned char>& out) {
    out.push_back(MIRROR_NULL);
}

inline void appendInteger(std::vector<unsigned char>& out, std::int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
        out.push_back(MIRROR_INT32);
        appendRaw(out, static_cast<std::int32_t>(v));
    } else {
        out.push_back(MIRROR_INT64);
        appendRaw(out, v);
    }
}

inline void appendReal(std::vector<unsigned char>& out, double v) {
    out.push_back(MIRROR_REAL);
    appendRaw(out, v);
}

// tag: MIRROR_TEXT or MIRROR_BLOB.
inline void appendBytes(std::vector<unsigned char>& out, MirrorTag tag, std::string_view bytes) {
    out.push_back(tag);
    if (bytes.size() < 255) {
        out.push_back(static_cast<unsigned char>(bytes.size()));
    } else {
        out.push_back(255);
        appendRaw(out, static_cast<std::uint32_t>(bytes.size()));
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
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
