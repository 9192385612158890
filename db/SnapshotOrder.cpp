#include "db/SnapshotOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <string>

#include "db/MirrorField.h"

namespace sarvello {

SnapshotValue decodeSnapshotField(const unsigned char* f) {
    SnapshotValue v{0, 0, 0, false, {}};
    switch (mirror_field::kind(f)) {
        case MirrorKind::Null:
            break;
        case MirrorKind::Integer:
            v.rank = 1, v.integer = mirror_field::integer(f);
            break;
        case MirrorKind::Real:
            v.rank = 1, v.isReal = true, v.real = mirror_field::real(f);
            break;
        case MirrorKind::Text:
            v.rank = 2, v.bytes = mirror_field::bytes(f);
            break;
        case MirrorKind::Blob:
            v.rank = 3, v.bytes = mirror_field::bytes(f);
            break;
    }
    return v;
}

namespace {

template <typename T>
int threeWay(const T& a, const T& b) {
    return a == b ? 0 : a < b ? -1 : 1;
}

// Texts compare as the NOCASE collation does: ASCII letters folded, then bytes.
int compareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return threeWay(a.size(), b.size());
}

int compareBytes(std::string_view a, std::string_view b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? (c < 0 ? -1 : 1) : threeWay(a.size(), b.size());
}

}  // namespace

int compareSnapshotValues(const SnapshotValue& a, const SnapshotValue& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
        case 0:
            return 0;
        case 1:
            if (!a.isReal && !b.isReal) return threeWay(a.integer, b.integer);
            return threeWay(a.isReal ? a.real : static_cast<double>(a.integer),
                            b.isReal ? b.real : static_cast<double>(b.integer));
        case 2:
            return compareNoCase(a.bytes, b.bytes);
        default:
            return compareBytes(a.bytes, b.bytes);
    }
}

namespace {

// Whole numbers beyond this are not all exact as reals: a column that mixes
// them with reals is ranked, as the comparison through reals has it.
constexpr std::int64_t EXACT_AS_REAL = std::int64_t{1} << 53;

// The distinct values of a column, each numbered in the order first seen:
// open addressing over their encoded bytes, which are mostly a few bytes.
class DistinctValues {
  public:
    std::uint32_t numberOf(std::string_view encoded) {
        if (2 * (values_.size() + 1) > slots_.size()) grow();
        for (std::size_t i = hash(encoded) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) {
                values_.emplace_back(encoded);
                slots_[i] = static_cast<std::uint32_t>(values_.size());
                return numberIn(slots_[i]);
            }
            if (values_[slot - 1] == encoded) return numberIn(slot);
        }
    }
    const std::deque<std::string>& values() const { return values_; }

  private:
    static std::uint32_t numberIn(std::uint32_t slot) { return slot - 1; }
    static std::size_t hash(std::string_view bytes) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
        for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    void grow() {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(64, slots_.size() * 2), 0);
        for (std::uint32_t v = 0; v < values_.size(); ++v) {
            std::size_t i = hash(values_[v]) & (slots.size() - 1);
            while (slots[i] != 0) i = (i + 1) & (slots.size() - 1);
            slots[i] = v + 1;
        }
        slots_.swap(slots);
    }

    std::deque<std::string> values_;     // each distinct value's encoded bytes, once
    std::vector<std::uint32_t> slots_;  // a value's number + 1, or 0 for none
};

// How one key column's values become codes.
struct ColumnCode {
    bool descending = false;
    bool ranked = false;
    // Whole numbers: their range, and whether a null is among them (coded 0,
    // the numbers then from 1).
    std::int64_t least = INT64_MAX;
    std::int64_t most = INT64_MIN;
    bool integers = false;
    bool reals = false;
    bool nulls = false;
    bool surveyAgain = false;  // ranked from a row after the first
    // Ranked: the distinct values, each row's value among them, and each
    // value's rank.
    DistinctValues values;
    std::vector<std::uint32_t> valueOfRow;
    std::vector<std::uint32_t> rankOfValue;
    std::uint64_t largest = 0;  // the largest code
    int width = 0;              // its bits
};

int bitsFor(std::uint64_t largest) {
    return static_cast<int>(std::bit_width(largest));
}

// A whole number in the field, if it holds one.
bool wholeValue(const unsigned char* f, std::int64_t& value, bool& real) {
    switch (mirror_field::kind(f)) {
        case MirrorKind::Integer:
            value = mirror_field::integer(f), real = false;
            return true;
        case MirrorKind::Real:
            if (*f != MIRROR_WHOLE_REAL) return false;
            value = static_cast<std::int64_t>(mirror_field::real(f)), real = true;
            return true;
        default:
            return false;
    }
}

// A ranked column's value of the next row.
void addValue(ColumnCode& code, const unsigned char* f) {
    code.valueOfRow.push_back(code.values.numberOf(
        {reinterpret_cast<const char*>(f), static_cast<std::size_t>(mirror_field::next(f) - f)}));
}

// The first look at a field of the column: while its values are all whole
// numbers, their range; from the first that is not, its distinct values (the
// rows before it taken again afterwards, when there were any).
void survey(ColumnCode& code, std::uint32_t row, const unsigned char* f) {
    if (!code.ranked) {
        std::int64_t v;
        bool real;
        if (mirror_field::kind(f) == MirrorKind::Null) {
            code.nulls = true;
            return;
        }
        if (wholeValue(f, v, real)) {
            code.least = std::min(code.least, v), code.most = std::max(code.most, v);
            (real ? code.reals : code.integers) = true;
            return;
        }
        code.ranked = true;
        code.surveyAgain = row > 0;
    }
    if (!code.surveyAgain) addValue(code, f);
}

// After the survey: whether the whole numbers can be coded by their offset
// from the least (exactly as the comparison orders them, in 64 bits).
bool codedByOffset(ColumnCode& code) {
    if (!code.integers && !code.reals) code.least = code.most = 0;
    const std::uint64_t range =
        static_cast<std::uint64_t>(code.most) - static_cast<std::uint64_t>(code.least);
    const bool inexact = code.integers && code.reals &&
                         (code.least < -EXACT_AS_REAL || code.most > EXACT_AS_REAL);
    if (inexact || (code.nulls && range == UINT64_MAX)) return false;
    code.largest = range + (code.nulls ? 1 : 0);
    return true;
}

// The distinct values ranked by the engine's comparison; values it holds
// equal share their rank.
void rankValues(ColumnCode& code) {
    std::vector<SnapshotValue> decoded;
    for (const std::string& v : code.values.values())
        decoded.push_back(decodeSnapshotField(reinterpret_cast<const unsigned char*>(v.data())));
    std::vector<std::uint32_t> byValue(decoded.size());
    for (std::uint32_t i = 0; i < byValue.size(); ++i) byValue[i] = i;
    std::sort(byValue.begin(), byValue.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compareSnapshotValues(decoded[a], decoded[b]) < 0;
    });
    code.rankOfValue.assign(decoded.size(), 0);
    std::uint32_t rank = 0;
    for (std::size_t i = 1; i < byValue.size(); ++i) {
        if (compareSnapshotValues(decoded[byValue[i - 1]], decoded[byValue[i]]) != 0) ++rank;
        code.rankOfValue[byValue[i]] = rank;
    }
    code.largest = rank;
}

std::uint64_t codeOf(const ColumnCode& code, std::uint32_t row, const unsigned char* f) {
    std::uint64_t c = 0;  // a null
    std::int64_t v = 0;
    bool real = false;
    if (code.ranked)
        c = code.rankOfValue[code.valueOfRow[row]];
    else if (wholeValue(f, v, real))
        c = static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(code.least) +
            (code.nulls ? 1 : 0);
    return code.descending ? code.largest - c : c;
}

// The codes of every key column: surveyed in one pass over the rows, a
// second for the columns found ranked late or unfit for offsets.
std::vector<ColumnCode> codeColumns(std::uint32_t rows, const std::vector<SortKey>& keys,
                                    const SnapshotKeys& keysOf) {
    std::vector<ColumnCode> codes(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) codes[k].descending = keys[k].descending;
    std::vector<const unsigned char*> found(keys.size());
    for (std::uint32_t r = 0; r < rows; ++r) {
        keysOf(r, found.data());
        for (std::size_t k = 0; k < codes.size(); ++k) survey(codes[k], r, found[k]);
    }
    for (ColumnCode& code : codes)
        if (!code.ranked && !codedByOffset(code)) code.ranked = code.surveyAgain = true;
    if (std::any_of(codes.begin(), codes.end(), [](const auto& c) { return c.surveyAgain; })) {
        for (std::uint32_t r = 0; r < rows; ++r) {
            keysOf(r, found.data());
            for (std::size_t k = 0; k < codes.size(); ++k)
                if (codes[k].surveyAgain) addValue(codes[k], found[k]);
        }
    }
    for (ColumnCode& code : codes) {
        if (code.ranked) rankValues(code);
        code.width = bitsFor(code.largest);
    }
    return codes;
}

// Writes the low `width` bits of value at `offset` bits from the record's
// most significant end.
void putBits(std::uint64_t* record, int offset, int width, std::uint64_t value) {
    if (width == 0) return;
    const int word = offset / 64, bit = offset % 64;
    const int inFirst = std::min(width, 64 - bit);
    const std::uint64_t high = width > inFirst ? value >> (width - inFirst) : value;
    record[word] |= (inFirst == 64 ? high : high & ((std::uint64_t{1} << inFirst) - 1))
                    << (64 - bit - inFirst);
    if (width > inFirst) {
        const int rest = width - inFirst;
        record[word + 1] |= (value & ((std::uint64_t{1} << rest) - 1)) << (64 - rest);
    }
}

// Where the codes of a row go in its record: one after the other from the
// most significant end, the row's number at the end of the last word.
struct RecordLayout {
    std::size_t words = 0;
    int rowOffset = 0;
    int rowWidth = 0;
};

class RecordFiller {
  public:
    RecordFiller(const std::vector<ColumnCode>& codes, const RecordLayout& layout,
                 const SnapshotKeys& keysOf)
        : codes_(codes), layout_(layout), keysOf_(keysOf), found_(codes.size()) {}
    void fill(std::uint64_t* record, std::uint32_t row) {
        keysOf_(row, found_.data());
        int offset = 0;
        for (std::size_t k = 0; k < codes_.size(); ++k) {
            putBits(record, offset, codes_[k].width, codeOf(codes_[k], row, found_[k]));
            offset += codes_[k].width;
        }
        putBits(record, layout_.rowOffset, layout_.rowWidth, row);
    }

  private:
    const std::vector<ColumnCode>& codes_;
    const RecordLayout& layout_;
    const SnapshotKeys& keysOf_;
    std::vector<const unsigned char*> found_;
};

// The records sorted as numbers: spread into buckets by their leading bits
// first, then each bucket sorted, so that a sort compares only records that
// agree there. No two records are equal (the row's number ends each one), so
// the order is the one any sort gives.
template <std::size_t N>
std::vector<std::array<std::uint64_t, N>> bucketSorted(
    const std::vector<std::array<std::uint64_t, N>>& records) {
    constexpr int LEADING_BITS = 16;
    const auto bucketOf = [](const std::array<std::uint64_t, N>& record) {
        return static_cast<std::size_t>(record[0] >> (64 - LEADING_BITS));
    };
    std::vector<std::uint32_t> starts((std::size_t{1} << LEADING_BITS) + 1, 0);
    for (const auto& record : records) ++starts[bucketOf(record) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    std::vector<std::array<std::uint64_t, N>> sorted(records.size());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (const auto& record : records) sorted[next[bucketOf(record)]++] = record;
    for (std::size_t b = 0; b + 1 < starts.size(); ++b)
        if (starts[b + 1] - starts[b] > 1)
            std::sort(sorted.begin() + starts[b], sorted.begin() + starts[b + 1]);
    return sorted;
}

// Records of N words, sorted as numbers: the permutation, or nothing when
// the rows are in order already.
template <std::size_t N>
std::vector<std::uint32_t> sortRecords(RecordFiller& filler, const RecordLayout& layout,
                                       std::uint32_t rows) {
    using Record = std::array<std::uint64_t, N>;
    std::vector<Record> records(rows, Record{});
    for (std::uint32_t r = 0; r < rows; ++r) filler.fill(records[r].data(), r);
    std::vector<std::uint32_t> order;
    if (std::is_sorted(records.begin(), records.end())) return order;
    // Few rows are sorted as they are: the buckets would cost more than they save.
    constexpr std::uint32_t FEW_ROWS = 4096;
    if (rows < FEW_ROWS)
        std::sort(records.begin(), records.end());
    else
        records = bucketSorted(records);
    order.resize(rows);
    const std::uint64_t rowMask = (std::uint64_t{1} << layout.rowWidth) - 1;
    for (std::uint32_t i = 0; i < rows; ++i)
        order[i] = static_cast<std::uint32_t>(records[i][N - 1] & rowMask);
    return order;
}

// Records too wide for a fixed size: their row numbers sorted on them.
std::vector<std::uint32_t> sortWideRecords(RecordFiller& filler, const RecordLayout& layout,
                                           std::uint32_t rows) {
    const std::size_t n = layout.words;
    std::vector<std::uint64_t> words(n * rows, 0);
    for (std::uint32_t r = 0; r < rows; ++r) filler.fill(&words[r * n], r);
    std::vector<std::uint32_t> order(rows);
    for (std::uint32_t i = 0; i < rows; ++i) order[i] = i;
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t* x = &words[a * n];
        const std::uint64_t* y = &words[b * n];
        return std::lexicographical_compare(x, x + n, y, y + n);
    };
    if (std::is_sorted(order.begin(), order.end(), less)) return {};
    std::sort(order.begin(), order.end(), less);
    return order;
}

}  // namespace

std::vector<std::uint32_t> sortedRowOrder(std::uint32_t rows, const std::vector<SortKey>& keys,
                                          const SnapshotKeys& keysOf) {
    if (rows < 2 || keys.empty()) return {};
    const std::vector<ColumnCode> codes = codeColumns(rows, keys, keysOf);
    int bits = 0;
    for (const ColumnCode& code : codes) bits += code.width;
    // The row number last: ties keep the snapshot's order.
    RecordLayout layout;
    layout.rowWidth = std::max(1, bitsFor(rows - 1));
    layout.words = static_cast<std::size_t>((bits + layout.rowWidth + 63) / 64);
    layout.rowOffset = static_cast<int>(layout.words * 64) - layout.rowWidth;
    RecordFiller filler(codes, layout, keysOf);
    switch (layout.words) {
        case 1:
            return sortRecords<1>(filler, layout, rows);
        case 2:
            return sortRecords<2>(filler, layout, rows);
        case 3:
            return sortRecords<3>(filler, layout, rows);
        case 4:
            return sortRecords<4>(filler, layout, rows);
        default:
            return sortWideRecords(filler, layout, rows);
    }
}

}  // namespace sarvello
