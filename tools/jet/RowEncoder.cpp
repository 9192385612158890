/*
 * Turns a JSON row into the bytes of a JET row and moves long memos out to pages of their own.
 * RowEncoder::encode walks the columns once, has storedValue convert each value that is not null,
 * and collects the results in separate fixed and variable parts, which it joins at the end with
 * the offsets and the null mask. LongValueStore::store takes memos too long for the row and fills
 * in the reference that stays behind. Input that does not suit its column ends in a JetError.
 */
#include "tools/jet/RowEncoder.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "tools/jet/JetWriter.h"

namespace jet {

namespace {

constexpr std::size_t inlineMemoLimit = 64;
constexpr std::size_t memoHeader = 12;
constexpr std::uint32_t memoInline = 0x80000000;
constexpr std::uint32_t memoOnePage = 0x40000000;
constexpr std::size_t maxMemoBytes = 0x3FFFFFFF;
// Each page of a chained value holds the pointer to the next one and its share.
constexpr std::size_t chainChunk = maxRowBytes - 4;
// Longer memos are kept uncompressed, as the engine does.
constexpr std::size_t maxCompressedMemo = 1024;
// A calculated value's wrapper: its length ends the first 20 bytes, 3 follow it.
constexpr std::size_t calculatedHeader = 20;
constexpr std::size_t calculatedTrailer = 3;

// Takes a float such as 3.0 as whole but refuses 3.5; out is set only when the result is true.
bool wholeNumber(const nlohmann::json& v, std::int64_t& out) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return false;
        }
        out = v.get<std::int64_t>();
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound lies just below 2^63 (about 9.22e18), so the cast to 64 bits cannot overflow.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) {
            out = static_cast<std::int64_t>(d);
            return true;
        }
    }
    return false;
}

}  // namespace

// The reference must have room for 12 bytes: the length with its flag, the pointer, and four bytes
// left zero. A value that fits in one row shares pages with others through singles_; a longer one
// gets a chain of pages.
void LongValueStore::store(const Bytes& value, std::uint8_t* reference) {
    std::memset(reference, 0, memoHeader);
    if (value.size() <= maxRowBytes) {
        const RowPlace place = singles_.add(value);
        put32(reference, static_cast<std::uint32_t>(value.size()) | memoOnePage);
        put32(reference + 4, place.pointer());
        return;
    }
    // A chain of whole pages, one row each: 4-byte pointer to the next, then data.
    const std::size_t count = (value.size() + chainChunk - 1) / chainChunk;
    std::vector<std::uint32_t> pages;
    // All pages are allocated before the first is filled, so that each can name its successor and
    // no page address changes while it is written. A value of 10000 bytes takes three pages, with
    // shares of 4076, 4076 and 1848 bytes.
    for (std::size_t i = 0; i < count; ++i) pages.push_back(file_.allocate());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = i * chainChunk;
        const std::size_t size = std::min(chainChunk, value.size() - begin);
        std::uint8_t* page = file_.page(pages[i]);
        page[0] = 0x01;
        page[1] = 0x01;
        put32(page + 4, lvalOwner);
        put16(page + 12, 1);
        // The row ends at the page's end. A full share starts at 16, right behind the header and
        // the single offset, which leaves no free space; a share of 1848 bytes starts at 2244 and
        // leaves 2228.
        const std::size_t start = pageSize - size - 4;
        put16(page + rowPageHeader, static_cast<std::uint32_t>(start));
        put16(page + 2, static_cast<std::uint32_t>(start - rowPageHeader - 2));
        // The next page's row is its row 0, so the low byte of the pointer stays zero; a pointer
        // of 0 ends the chain.
        put32(page + start, i + 1 < count ? pages[i + 1] << 8 : 0);
        std::memcpy(page + start + 4, value.data() + begin, size);
    }
    // Neither flag is set here, which tells a chained value from an inline or a one-page one.
    put32(reference, static_cast<std::uint32_t>(value.size()));
    put32(reference + 4, pages[0] << 8);
}

// Does not return, so the callers go on without a check of their own after a failed test.
void RowEncoder::fail(std::size_t rowIndex, const Column& column, const std::string& why,
                      const nlohmann::json& value) const {
    // Invalid UTF-8 is replaced instead of raising an exception of the JSON library, since the
    // value shown may be the very string that was refused for it.
    std::string shown = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (shown.size() > 40) {
        // Steps back over continuation bytes so that the cut does not split a UTF-8 character.
        std::size_t cut = 37;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut) + "...";
    }
    throw JetError("table '" + layout_.name + "', row " + std::to_string(rowIndex) + ", column '" +
                   column.name + "': " + why + ", got " + shown);
}

// The bytes a value of the column's type is stored as (a Boolean's: the byte
// a calculated one keeps; a memo's: its text, before it is placed).
void RowEncoder::storedValue(std::size_t rowIndex, const Column& column, const nlohmann::json& v,
                             Bytes& out) {
    out.clear();
    std::int64_t n = 0;
    // Appends the low bytes first. A negative number keeps its two's complement form when cut to
    // size: -2 as an Int gives FE FF.
    auto little = [&](std::uint64_t bits, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    };
    switch (column.type) {
        case ColumnType::Boolean:
            // Here v is a boolean already, as encode refuses other types before it calls this.
            out.push_back(v.get<bool>() ? 0xFF : 0x00);
            return;
        case ColumnType::Byte:
            if (!wholeNumber(v, n) || n < 0 || n > 255)
                fail(rowIndex, column, "expected a whole number from 0 to 255", v);
            little(static_cast<std::uint64_t>(n), 1);
            return;
        case ColumnType::Int:
            if (!wholeNumber(v, n) || n < -32768 || n > 32767)
                fail(rowIndex, column, "expected a whole number from -32768 to 32767", v);
            little(static_cast<std::uint64_t>(n), 2);
            return;
        case ColumnType::Long:
        case ColumnType::Complex:
            if (!wholeNumber(v, n) || n < INT32_MIN || n > INT32_MAX)
                fail(rowIndex, column, "expected a whole number from -2147483648 to 2147483647", v);
            little(static_cast<std::uint64_t>(n), 4);
            return;
        case ColumnType::BigInt:
            // Floats are refused even when whole, unlike for the smaller types: a double cannot
            // hold all 64-bit numbers exactly.
            if (!v.is_number_integer() || !wholeNumber(v, n))
                fail(rowIndex, column, "expected a whole number of 64 bits", v);
            little(static_cast<std::uint64_t>(n), 8);
            return;
        case ColumnType::Float: {
            if (!v.is_number()) fail(rowIndex, column, "expected a number", v);
            const double d = v.get<double>();
            // Tested before the cast, because converting a finite double beyond the float range is
            // undefined.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                fail(rowIndex, column, "the number is too large for FLOAT", v);
            const auto f = static_cast<float>(d);
            out.resize(4);
            std::memcpy(out.data(), &f, 4);
            return;
        }
        case ColumnType::Double: {
            if (!v.is_number()) fail(rowIndex, column, "expected a number", v);
            const double d = v.get<double>();
            out.resize(8);
            std::memcpy(out.data(), &d, 8);
            return;
        }
        case ColumnType::DateTime: {
            const auto when =
                v.is_string() ? parseDateTime(v.get_ref<const std::string&>()) : std::nullopt;
            if (!when) fail(rowIndex, column, "expected a date \"YYYY-MM-DDTHH:MM:SS\"", v);
            out.resize(8);
            std::memcpy(out.data(), &*when, 8);
            return;
        }
        case ColumnType::DateTimeExt: {
            auto when = v.is_string() ? parseExtendedDateTime(v.get_ref<const std::string&>())
                                      : std::nullopt;
            if (!when)
                fail(rowIndex, column, "expected a date \"YYYY-MM-DDTHH:MM:SS[.fffffff]\"", v);
            out = std::move(*when);
            return;
        }
        case ColumnType::Guid: {
            auto guid = v.is_string() ? parseGuid(v.get_ref<const std::string&>()) : std::nullopt;
            if (!guid) fail(rowIndex, column, "expected a GUID \"{8-4-4-4-12 hex digits}\"", v);
            out = std::move(*guid);
            return;
        }
        case ColumnType::Text:
        case ColumnType::Memo: {
            if (!v.is_string()) fail(rowIndex, column, "expected a string", v);
            const auto text = utf8ToUtf16(v.get_ref<const std::string&>());
            if (!text) fail(rowIndex, column, "the string is not valid UTF-8", v);
            // The length counts UTF-16 code units, so a character above U+FFFF takes two of the
            // column's size.
            if (column.type == ColumnType::Text &&
                text->size() > static_cast<std::size_t>(column.textSize))
                fail(rowIndex, column,
                     "the text is longer than " + std::to_string(column.textSize) + " characters",
                     v);
            encodeText(*text, column.type == ColumnType::Text || text->size() <= maxCompressedMemo,
                       out);
            return;
        }
        case ColumnType::Ole:
            fail(rowIndex, column, "expected null", v);
    }
}

// The row must hold a value for each column of the layout, in the same order. The member buffers
// are reset here and reused from row to row.
void RowEncoder::encode(const nlohmann::json& row, std::size_t rowIndex, Bytes& out) {
    const auto columnCount = layout_.columns.size();
    fixed_.assign(layout_.fixedBytes, 0);
    var_.clear();
    varOffsets_.assign(layout_.varCount, 0);
    nullMask_.assign((columnCount + 7) / 8, 0);
    const std::size_t varBase = 2 + layout_.fixedBytes;

    for (std::size_t c = 0; c < columnCount; ++c) {
        const Column& column = layout_.columns[c];
        const nlohmann::json& v = row[c];
        // Recorded before the test for null, so that a null column still has an offset: the one
        // where the next column's data begins. The cap keeps a huge row from wrapping around in 16
        // bits; such a row is refused by the size check at the end.
        if (!column.fixed)
            varOffsets_[column.varIndex] =
                static_cast<std::uint16_t>(std::min<std::size_t>(varBase + var_.size(), 0xFFFF));
        if (v.is_null()) continue;  // null: mask bit stays 0, Boolean reads as false
        if (column.type == ColumnType::Boolean && !v.is_boolean())
            fail(rowIndex, column, "expected true, false or null", v);
        const auto mark = [&] { nullMask_[c / 8] |= static_cast<std::uint8_t>(1u << (c % 8)); };
        // A Boolean's value is its mask bit; a calculated one's is a byte.
        if (column.type == ColumnType::Boolean && !column.calculated) {
            // False leaves the bit clear, just as null does, so the two are stored alike.
            if (v.get<bool>()) mark();
            continue;
        }
        storedValue(rowIndex, column, v, value_);
        if (column.calculated) {
            // The wrapper: 16 bytes, the value's length, the value, 3 bytes.
            Bytes wrapped(calculatedHeader, 0);
            // The length goes into bytes 16 to 19 and leaves out the wrapper: a calculated Int
            // stores 2 there and takes 20 + 2 + 3 = 25 bytes in all.
            put32(&wrapped[calculatedHeader - 4], static_cast<std::uint32_t>(value_.size()));
            wrapped.insert(wrapped.end(), value_.begin(), value_.end());
            wrapped.resize(wrapped.size() + calculatedTrailer, 0);
            value_ = std::move(wrapped);
        }
        if (column.type == ColumnType::Memo) {
            if (value_.size() > maxMemoBytes) fail(rowIndex, column, "the memo is too long", v);
            // Kept as an index, since growing var_ can move its data. The header is therefore
            // complete before the inline text is appended. The limits apply to the wrapped size if
            // the memo is calculated.
            const std::size_t at = var_.size();
            var_.resize(at + memoHeader);
            if (value_.size() <= inlineMemoLimit) {
                std::memset(&var_[at], 0, memoHeader);
                put32(&var_[at], static_cast<std::uint32_t>(value_.size()) | memoInline);
                var_.insert(var_.end(), value_.begin(), value_.end());
            } else {
                longValues_.store(value_, &var_[at]);
            }
        } else if (column.fixed) {
            std::copy(value_.begin(), value_.end(), fixed_.begin() + column.fixedOffset);
        } else {
            var_.insert(var_.end(), value_.begin(), value_.end());
        }
        mark();
    }

    out.clear();
    append16(out, static_cast<std::uint32_t>(columnCount));
    out.insert(out.end(), fixed_.begin(), fixed_.end());
    out.insert(out.end(), var_.begin(), var_.end());
    if (layout_.varCount > 0) {
        // The end of the variable data goes first, then the offsets from the last column to the
        // first, then their count. With 4 fixed bytes and two values of 3 and 5 bytes the data
        // starts at 6 and 9 and ends at 14, so 14, 9, 6, 2 are written.
        append16(out, static_cast<std::uint32_t>(std::min<std::size_t>(out.size(), 0xFFFF)));
        for (std::size_t i = layout_.varCount; i-- > 0;) append16(out, varOffsets_[i]);
        append16(out, layout_.varCount);
    }
    out.insert(out.end(), nullMask_.begin(), nullMask_.end());
    // Only now is the full size known, with offsets and mask included; a row that passes fits on
    // an empty page.
    if (out.size() > maxRowBytes) {
        throw JetError("table '" + layout_.name + "', row " + std::to_string(rowIndex) +
                       ": the row takes " + std::to_string(out.size()) + " bytes, more than the " +
                       std::to_string(maxRowBytes) + " a page can hold");
    }
}

}  // namespace jet
