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
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) {
            out = static_cast<std::int64_t>(d);
            return true;
        }
    }
    return false;
}

}  // namespace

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
    for (std::size_t i = 0; i < count; ++i) pages.push_back(file_.allocate());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = i * chainChunk;
        const std::size_t size = std::min(chainChunk, value.size() - begin);
        std::uint8_t* page = file_.page(pages[i]);
        page[0] = 0x01;
        page[1] = 0x01;
        put32(page + 4, lvalOwner);
        put16(page + 12, 1);
        const std::size_t start = pageSize - size - 4;
        put16(page + rowPageHeader, static_cast<std::uint32_t>(start));
        put16(page + 2, static_cast<std::uint32_t>(start - rowPageHeader - 2));
        put32(page + start, i + 1 < count ? pages[i + 1] << 8 : 0);
        std::memcpy(page + start + 4, value.data() + begin, size);
    }
    put32(reference, static_cast<std::uint32_t>(value.size()));
    put32(reference + 4, pages[0] << 8);
}

void RowEncoder::fail(std::size_t rowIndex, const Column& column, const std::string& why,
                      const nlohmann::json& value) const {
    std::string shown = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (shown.size() > 40) {
        std::size_t cut = 37;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut) + "...";
    }
    throw JetError("table '" + layout_.name + "', row " + std::to_string(rowIndex) + ", column '" +
                   column.name + "': " + why + ", got " + shown);
}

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
        if (!column.fixed)
            varOffsets_[column.varIndex] =
                static_cast<std::uint16_t>(std::min<std::size_t>(varBase + var_.size(), 0xFFFF));
        if (v.is_null()) continue;  // null: mask bit stays 0, Boolean reads as false
        bool present = true;
        std::uint8_t* slot = fixed_.data() + column.fixedOffset;
        std::int64_t n = 0;
        switch (column.type) {
            case ColumnType::Boolean:
                if (!v.is_boolean()) fail(rowIndex, column, "expected true, false or null", v);
                present = v.get<bool>();
                break;
            case ColumnType::Byte:
                if (!wholeNumber(v, n) || n < 0 || n > 255) {
                    fail(rowIndex, column, "expected a whole number from 0 to 255", v);
                }
                slot[0] = static_cast<std::uint8_t>(n);
                break;
            case ColumnType::Int:
                if (!wholeNumber(v, n) || n < -32768 || n > 32767) {
                    fail(rowIndex, column, "expected a whole number from -32768 to 32767", v);
                }
                put16(slot, static_cast<std::uint16_t>(n));
                break;
            case ColumnType::Long:
                if (!wholeNumber(v, n) || n < INT32_MIN || n > INT32_MAX) {
                    fail(rowIndex, column, "expected a whole number from -2147483648 to 2147483647",
                         v);
                }
                put32(slot, static_cast<std::uint32_t>(n));
                break;
            case ColumnType::Float: {
                if (!v.is_number()) fail(rowIndex, column, "expected a number", v);
                const double d = v.get<double>();
                if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
                    fail(rowIndex, column, "the number is too large for FLOAT", v);
                }
                const auto f = static_cast<float>(d);
                std::memcpy(slot, &f, 4);
                break;
            }
            case ColumnType::Double: {
                if (!v.is_number()) fail(rowIndex, column, "expected a number", v);
                const double d = v.get<double>();
                std::memcpy(slot, &d, 8);
                break;
            }
            case ColumnType::DateTime: {
                const auto when =
                    v.is_string() ? parseDateTime(v.get_ref<const std::string&>()) : std::nullopt;
                if (!when) {
                    fail(rowIndex, column, "expected a date \"YYYY-MM-DDTHH:MM:SS\"", v);
                }
                std::memcpy(slot, &*when, 8);
                break;
            }
            case ColumnType::Text:
            case ColumnType::Memo: {
                if (!v.is_string()) fail(rowIndex, column, "expected a string", v);
                const auto text = utf8ToUtf16(v.get_ref<const std::string&>());
                if (!text) fail(rowIndex, column, "the string is not valid UTF-8", v);
                if (column.type == ColumnType::Text) {
                    if (text->size() > static_cast<std::size_t>(column.textSize)) {
                        fail(rowIndex, column,
                             "the text is longer than " + std::to_string(column.textSize) +
                                 " characters",
                             v);
                    }
                    encodeText(*text, true, var_);
                    break;
                }
                text_.clear();
                encodeText(*text, text->size() <= maxCompressedMemo, text_);
                if (text_.size() > maxMemoBytes) fail(rowIndex, column, "the memo is too long", v);
                const std::size_t at = var_.size();
                var_.resize(at + memoHeader);
                if (text_.size() <= inlineMemoLimit) {
                    std::memset(&var_[at], 0, memoHeader);
                    put32(&var_[at], static_cast<std::uint32_t>(text_.size()) | memoInline);
                    var_.insert(var_.end(), text_.begin(), text_.end());
                } else {
                    longValues_.store(text_, &var_[at]);
                }
                break;
            }
            case ColumnType::Ole:
                fail(rowIndex, column, "expected null", v);
        }
        if (present) nullMask_[c / 8] |= static_cast<std::uint8_t>(1u << (c % 8));
    }

    out.clear();
    append16(out, static_cast<std::uint32_t>(columnCount));
    out.insert(out.end(), fixed_.begin(), fixed_.end());
    out.insert(out.end(), var_.begin(), var_.end());
    if (layout_.varCount > 0) {
        append16(out, static_cast<std::uint32_t>(std::min<std::size_t>(out.size(), 0xFFFF)));
        for (std::size_t i = layout_.varCount; i-- > 0;) append16(out, varOffsets_[i]);
        append16(out, layout_.varCount);
    }
    out.insert(out.end(), nullMask_.begin(), nullMask_.end());
    if (out.size() > maxRowBytes) {
        throw JetError("table '" + layout_.name + "', row " + std::to_string(rowIndex) +
                       ": the row takes " + std::to_string(out.size()) + " bytes, more than the " +
                       std::to_string(maxRowBytes) + " a page can hold");
    }
}

}  // namespace jet
