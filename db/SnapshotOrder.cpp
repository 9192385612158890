#include "db/SnapshotOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "db/MirrorField.h"
#include "db/NoCase.h"
#include "platform/WorkerThread.h"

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

// Fewer rows than this are not worth a thread of their own.
constexpr std::uint32_t ROWS_PER_PART = 4096;

// The rows a part of the work takes: consecutive, the parts of nearly one size.
struct RowSpan {
    std::uint32_t begin;
    std::uint32_t end;
};

std::vector<RowSpan> splitRows(std::uint32_t rows, unsigned threads) {
    const std::uint32_t parts =
        std::max<std::uint32_t>(1, std::min<std::uint32_t>(threads, rows / ROWS_PER_PART));
    std::vector<RowSpan> spans;
    for (std::uint32_t p = 0; p < parts; ++p)
        spans.push_back({static_cast<std::uint32_t>(std::uint64_t{rows} * p / parts),
                         static_cast<std::uint32_t>(std::uint64_t{rows} * (p + 1) / parts)});
    return spans;
}

// Runs part(0) .. part(parts - 1), each but the first on a thread of its
// own, and waits for all of them. Whatever a part throws is caught on its
// thread and thrown here once every part has ended: the first part's that
// failed, so that what is thrown does not depend on timing. A thread the
// system refuses, or has no memory for, leaves its part to the caller.
void runParts(std::size_t parts, const std::function<void(std::size_t)>& part) {
    if (parts == 0) return;
    std::vector<WorkerFailure> failures(parts);
    const auto guarded = [&](std::size_t i) { failures[i].guard([&] { part(i); }); };
    std::vector<std::unique_ptr<WorkerThread>> threads;
    threads.reserve(parts);
    std::size_t started = 1;
    try {
        for (; started < parts; ++started)
            threads.push_back(
                std::make_unique<WorkerThread>([&guarded, started] { guarded(started); }));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    for (std::size_t i = started; i < parts; ++i) guarded(i);
    guarded(0);
    for (const std::unique_ptr<WorkerThread>& thread : threads) thread->join();
    for (WorkerFailure& failure : failures) failure.rethrow();
}

// The distinct values of a column, each numbered in the order first seen:
// open addressing over their encoded bytes, which are mostly a few bytes,
// each slot with part of the value's hash so that most misses compare none.
class DistinctValues {
  public:
    std::uint32_t numberOf(std::string_view encoded) {
        if (2 * (size() + 1) > slots_.size()) grow();
        const std::uint64_t h = hash(encoded);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot slot = slots_[i];
            if (slot.number == 0) {
                bytes_.append(encoded);
                ends_.push_back(bytes_.size());
                slots_[i] = {tag, size()};
                return size() - 1;
            }
            if (slot.tag == tag && value(slot.number - 1) == encoded) return slot.number - 1;
        }
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size() - 1); }
    std::string_view value(std::uint32_t v) const {
        return std::string_view(bytes_).substr(ends_[v], ends_[v + 1] - ends_[v]);
    }

  private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t number = 0;  // the value's number + 1, or 0 for none
    };
    static std::uint64_t hash(std::string_view bytes) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
        for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
        return h ^ (h >> 29);
    }
    void grow() {
        std::vector<Slot> slots(std::max<std::size_t>(64, slots_.size() * 2));
        for (std::uint32_t v = 0; v < size(); ++v) {
            const std::uint64_t h = hash(value(v));
            std::size_t i = h & (slots.size() - 1);
            while (slots[i].number != 0) i = (i + 1) & (slots.size() - 1);
            slots[i] = {static_cast<std::uint32_t>(h >> 32), v + 1};
        }
        slots_.swap(slots);
    }

    std::string bytes_;                 // each distinct value's encoded bytes, once
    std::vector<std::size_t> ends_{0};  // where each ends in bytes_, after a first 0
    std::vector<Slot> slots_;
};

// What one part of the rows shows of a key column: while its values are all
// whole numbers, their range; from the first that is not, its distinct
// values (the part's rows before it taken afterwards, when the column turns
// out ranked).
struct PartSurvey {
    std::int64_t least = INT64_MAX;
    std::int64_t most = INT64_MIN;
    bool integers = false;
    bool reals = false;
    bool nulls = false;
    std::uint32_t rankedFrom = UINT32_MAX;  // the first row neither whole nor null
    DistinctValues values;
    std::vector<std::uint32_t> valueOfRow;  // each row's, counted from the part's first
};

// How one key column's values become codes.
struct ColumnCode {
    bool descending = false;
    bool ranked = false;
    // Whole numbers: the least, and whether a null is among them (coded 0,
    // the numbers then from 1).
    std::int64_t least = 0;
    bool nulls = false;
    // Ranked: each row's rank among the column's distinct values.
    std::vector<std::uint32_t> rankOfRow;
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

std::string_view encodedField(const unsigned char* f) {
    return {reinterpret_cast<const char*>(f), static_cast<std::size_t>(mirror_field::next(f) - f)};
}

// A ranked column's value of a row of the part.
void addValue(PartSurvey& survey, std::uint32_t indexInPart, const unsigned char* f) {
    survey.valueOfRow[indexInPart] = survey.values.numberOf(encodedField(f));
}

void survey(PartSurvey& s, const RowSpan& part, std::uint32_t row, const unsigned char* f) {
    if (s.rankedFrom == UINT32_MAX) {
        std::int64_t v;
        bool real;
        if (mirror_field::kind(f) == MirrorKind::Null) {
            s.nulls = true;
            return;
        }
        if (wholeValue(f, v, real)) {
            s.least = std::min(s.least, v), s.most = std::max(s.most, v);
            (real ? s.reals : s.integers) = true;
            return;
        }
        s.rankedFrom = row;
        s.valueOfRow.assign(part.end - part.begin, 0);
    }
    addValue(s, row - part.begin, f);
}

// After the survey: whether the whole numbers of every part can be coded by
// their offset from the least (exactly as the comparison orders them, in 64
// bits); if so, the code takes them so.
bool codedByOffset(ColumnCode& code, const std::vector<PartSurvey>& parts) {
    std::int64_t least = INT64_MAX, most = INT64_MIN;
    bool integers = false, reals = false, nulls = false;
    for (const PartSurvey& s : parts) {
        if (s.rankedFrom != UINT32_MAX) return false;
        least = std::min(least, s.least), most = std::max(most, s.most);
        integers |= s.integers, reals |= s.reals, nulls |= s.nulls;
    }
    if (!integers && !reals) least = most = 0;
    const std::uint64_t range =
        static_cast<std::uint64_t>(most) - static_cast<std::uint64_t>(least);
    const bool inexact = integers && reals && (least < -EXACT_AS_REAL || most > EXACT_AS_REAL);
    if (inexact || (nulls && range == UINT64_MAX)) return false;
    code.least = least;
    code.nulls = nulls;
    code.largest = range + (nulls ? 1 : 0);
    return true;
}

// The distinct values ranked by the engine's comparison, values it holds
// equal sharing their rank: each value's rank, and the largest in `largest`.
std::vector<std::uint32_t> rankValues(const DistinctValues& values, std::uint64_t& largest) {
    std::vector<SnapshotValue> decoded;
    decoded.reserve(values.size());
    for (std::uint32_t v = 0; v < values.size(); ++v)
        decoded.push_back(
            decodeSnapshotField(reinterpret_cast<const unsigned char*>(values.value(v).data())));
    std::vector<std::uint32_t> byValue(decoded.size());
    for (std::uint32_t i = 0; i < byValue.size(); ++i) byValue[i] = i;
    std::sort(byValue.begin(), byValue.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compareSnapshotValues(decoded[a], decoded[b]) < 0;
    });
    std::vector<std::uint32_t> rankOfValue(decoded.size(), 0);
    std::uint32_t rank = 0;
    for (std::size_t i = 1; i < byValue.size(); ++i) {
        if (compareSnapshotValues(decoded[byValue[i - 1]], decoded[byValue[i]]) != 0) ++rank;
        rankOfValue[byValue[i]] = rank;
    }
    largest = rank;
    return rankOfValue;
}

// A ranked column: the parts' values merged into one numbering and ranked;
// for each part, the rank of each of its values.
std::vector<std::vector<std::uint32_t>> rankColumn(ColumnCode& code,
                                                   const std::vector<PartSurvey>& parts) {
    DistinctValues all;
    std::vector<std::vector<std::uint32_t>> rankInPart(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const DistinctValues& values = parts[p].values;
        rankInPart[p].reserve(values.size());
        for (std::uint32_t v = 0; v < values.size(); ++v)
            rankInPart[p].push_back(all.numberOf(values.value(v)));
    }
    const std::vector<std::uint32_t> rankOfValue = rankValues(all, code.largest);
    for (std::vector<std::uint32_t>& ranks : rankInPart)
        for (std::uint32_t& n : ranks) n = rankOfValue[n];
    return rankInPart;
}

std::uint64_t codeOf(const ColumnCode& code, std::uint32_t row, const unsigned char* f) {
    std::uint64_t c = 0;  // a null
    std::int64_t v = 0;
    bool real = false;
    if (code.ranked)
        c = code.rankOfRow[row];
    else if (wholeValue(f, v, real))
        c = static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(code.least) +
            (code.nulls ? 1 : 0);
    return code.descending ? code.largest - c : c;
}

SnapshotKeyFields keyFieldsFor(std::size_t keys) {
    return {std::vector<const unsigned char*>(keys),
            std::vector<std::array<unsigned char, 9>>(keys)};
}

// The codes of every key column: each part of the rows surveyed in one pass,
// a second for the columns found ranked late or unfit for offsets.
std::vector<ColumnCode> codeColumns(std::uint32_t rows, const std::vector<SortKey>& keys,
                                    const SnapshotKeys& keysOf, const std::vector<RowSpan>& spans) {
    const std::size_t columns = keys.size();
    // surveys[k][p]: column k in part p, each part's kept apart from the
    // others' while it is surveyed.
    std::vector<std::vector<PartSurvey>> surveys(columns, std::vector<PartSurvey>(spans.size()));
    runParts(spans.size(), [&](std::size_t p) {
        std::vector<PartSurvey> own(columns);
        SnapshotKeyFields fields = keyFieldsFor(columns);
        for (std::uint32_t r = spans[p].begin; r < spans[p].end; ++r) {
            keysOf(r, fields);
            for (std::size_t k = 0; k < columns; ++k) survey(own[k], spans[p], r, fields.found[k]);
        }
        for (std::size_t k = 0; k < columns; ++k) surveys[k][p] = std::move(own[k]);
    });
    std::vector<ColumnCode> codes(columns);
    for (std::size_t k = 0; k < columns; ++k) {
        codes[k].descending = keys[k].descending;
        codes[k].ranked = !codedByOffset(codes[k], surveys[k]);
    }
    // The rows of each part before its first value neither whole nor null.
    const auto takenLate = [&](std::size_t k, std::size_t p) {
        return codes[k].ranked && surveys[k][p].rankedFrom != spans[p].begin;
    };
    runParts(spans.size(), [&](std::size_t p) {
        std::vector<std::size_t> late;
        for (std::size_t k = 0; k < columns; ++k)
            if (takenLate(k, p)) late.push_back(k);
        if (late.empty()) return;
        for (std::size_t k : late)
            if (surveys[k][p].valueOfRow.empty())
                surveys[k][p].valueOfRow.assign(spans[p].end - spans[p].begin, 0);
        SnapshotKeyFields fields = keyFieldsFor(columns);
        for (std::uint32_t r = spans[p].begin; r < spans[p].end; ++r) {
            keysOf(r, fields);
            for (std::size_t k : late)
                if (r < surveys[k][p].rankedFrom)
                    addValue(surveys[k][p], r - spans[p].begin, fields.found[k]);
        }
    });
    // The ranked columns each ranked on a thread, then each row given its rank.
    std::vector<std::size_t> ranked;
    for (std::size_t k = 0; k < columns; ++k)
        if (codes[k].ranked) ranked.push_back(k);
    std::vector<std::vector<std::vector<std::uint32_t>>> rankInPart(columns);
    runParts(ranked.size(), [&](std::size_t i) {
        const std::size_t k = ranked[i];
        rankInPart[k] = rankColumn(codes[k], surveys[k]);
        codes[k].rankOfRow.resize(rows);
    });
    runParts(spans.size(), [&](std::size_t p) {
        for (std::size_t k : ranked) {
            const std::vector<std::uint32_t>& valueOfRow = surveys[k][p].valueOfRow;
            const std::vector<std::uint32_t>& ranks = rankInPart[k][p];
            for (std::uint32_t i = 0; i < valueOfRow.size(); ++i)
                codes[k].rankOfRow[spans[p].begin + i] = ranks[valueOfRow[i]];
            std::vector<std::uint32_t>().swap(surveys[k][p].valueOfRow);
        }
    });
    for (ColumnCode& code : codes) code.width = bitsFor(code.largest);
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

// Fills records; one for each thread.
class RecordFiller {
  public:
    RecordFiller(const std::vector<ColumnCode>& codes, const RecordLayout& layout,
                 const SnapshotKeys& keysOf)
        : codes_(codes), layout_(layout), keysOf_(keysOf), fields_(keyFieldsFor(codes.size())) {}
    void fill(std::uint64_t* record, std::uint32_t row) {
        keysOf_(row, fields_);
        int offset = 0;
        for (std::size_t k = 0; k < codes_.size(); ++k) {
            putBits(record, offset, codes_[k].width, codeOf(codes_[k], row, fields_.found[k]));
            offset += codes_[k].width;
        }
        putBits(record, layout_.rowOffset, layout_.rowWidth, row);
    }

  private:
    const std::vector<ColumnCode>& codes_;
    const RecordLayout& layout_;
    const SnapshotKeys& keysOf_;
    SnapshotKeyFields fields_;
};

// Sorting records of N words as numbers, most significant digit first: the
// records are spread into buckets by their next few bits, as many as keep a
// bucket to a few records, then each bucket the same way by the bits after
// those, until a bucket is small enough for a plain sort. No two records are
// equal (the row's number ends each one), so the order is the one any sort
// gives, however the work is cut.
template <std::size_t N>
class RadixSort {
  public:
    using Record = std::array<std::uint64_t, N>;
    static constexpr int BITS = static_cast<int>(64 * N);
    static constexpr std::size_t SMALL = 48;

    // The `width` bits at `offset` from the record's most significant end.
    static std::size_t digit(const Record& r, int offset, int width) {
        const int word = offset / 64, bit = offset % 64;
        std::uint64_t high = r[static_cast<std::size_t>(word)] << bit;
        if (bit != 0 && bit + width > 64 && static_cast<std::size_t>(word) + 1 < N)
            high |= r[static_cast<std::size_t>(word) + 1] >> (64 - bit);
        return static_cast<std::size_t>(high >> (64 - width));
    }
    // Bits for a digit that spreads n records over buckets of about eight.
    static int digitWidth(std::size_t n, int offset) {
        return std::min(std::clamp(bitsFor(n / 8), 1, 16), BITS - offset);
    }

    // The records of `a`, whose bits before `offset` are all alike, sorted in
    // place; `scratch` is room for as many.
    static void sortInPlace(Record* a, Record* scratch, std::size_t n, int offset) {
        if (n <= SMALL || offset >= BITS) {
            std::sort(a, a + n);
            return;
        }
        spread(
            a, scratch, n, offset,
            [](Record* bucket, Record* room, std::size_t size, int next) {
                sortInto(bucket, room, size, next);
            },
            [](Record* from, Record* to, std::size_t size, int next) {
                sortInPlace(from, to, size, next);
            });
    }

    // The same, the sorted records left in `to`; `from` is left as scratch.
    static void sortInto(Record* from, Record* to, std::size_t n, int offset) {
        if (n <= SMALL || offset >= BITS) {
            std::copy(from, from + n, to);
            std::sort(to, to + n);
            return;
        }
        spread(
            from, to, n, offset,
            [](Record* bucket, Record* room, std::size_t size, int next) {
                sortInPlace(bucket, room, size, next);
            },
            [](Record* source, Record* target, std::size_t size, int next) {
                sortInto(source, target, size, next);
            });
    }

    // Counts of the first digit: one for each of 2^width buckets.
    static std::vector<std::uint32_t> count(const Record* a, std::size_t n, int offset, int width) {
        std::vector<std::uint32_t> counts(std::size_t{1} << width, 0);
        for (std::size_t i = 0; i < n; ++i) ++counts[digit(a[i], offset, width)];
        return counts;
    }

  private:
    // Spreads `from` by its digit at `offset` into `to` and sorts each bucket
    // there with `eachBucket(bucket in to, room in from, size, next offset)`;
    // when every record has the same digit, nothing moves and
    // `alike(from, to, n, next offset)` goes on at the next digit.
    template <typename EachBucket, typename Alike>
    static void spread(Record* from, Record* to, std::size_t n, int offset, EachBucket eachBucket,
                       Alike alike) {
        const int width = digitWidth(n, offset);
        std::vector<std::uint32_t> next = count(from, n, offset, width);
        if (std::find(next.begin(), next.end(), n) != next.end()) {
            alike(from, to, n, offset + width);
            return;
        }
        std::uint32_t at = 0;
        for (std::uint32_t& c : next) {
            const std::uint32_t size = c;
            c = at;
            at += size;
        }
        std::vector<std::uint32_t> starts = next;
        for (std::size_t i = 0; i < n; ++i) to[next[digit(from[i], offset, width)]++] = from[i];
        for (std::size_t b = 0; b < starts.size(); ++b)
            if (next[b] != starts[b])
                eachBucket(to + starts[b], from + starts[b], next[b] - starts[b], offset + width);
    }
};

// Records of N words, sorted as numbers: the permutation, or nothing when
// the rows are in order already. The parts fill the records of their rows
// and count their first digits; the records are spread by those into
// buckets, and the buckets shared among the parts, each sorting its own.
template <std::size_t N>
std::vector<std::uint32_t> sortRecords(const std::vector<ColumnCode>& codes,
                                       const RecordLayout& layout, const SnapshotKeys& keysOf,
                                       std::uint32_t rows, const std::vector<RowSpan>& spans) {
    using Sort = RadixSort<N>;
    using Record = typename Sort::Record;
    std::vector<Record> records(rows, Record{});
    const int width = Sort::digitWidth(rows, 0);
    std::vector<std::vector<std::uint32_t>> counts(spans.size());
    std::vector<char> inOrder(spans.size(), 0);
    runParts(spans.size(), [&](std::size_t p) {
        RecordFiller filler(codes, layout, keysOf);
        const RowSpan span = spans[p];
        for (std::uint32_t r = span.begin; r < span.end; ++r) filler.fill(records[r].data(), r);
        inOrder[p] = std::is_sorted(records.begin() + span.begin, records.begin() + span.end);
        counts[p] = Sort::count(records.data() + span.begin, span.end - span.begin, 0, width);
    });
    bool sorted = std::all_of(inOrder.begin(), inOrder.end(), [](char c) { return c != 0; });
    for (std::size_t p = 1; sorted && p < spans.size(); ++p)
        sorted = records[spans[p].begin - 1] < records[spans[p].begin];
    if (sorted) return {};

    // Where each part's records of each bucket go: the buckets in order, in
    // each the parts in order.
    const std::size_t buckets = counts[0].size();
    std::vector<std::uint32_t> bucketStart(buckets + 1, 0);
    std::vector<std::vector<std::uint32_t>> next(spans.size(), std::vector<std::uint32_t>(buckets));
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        bucketStart[b] = at;
        for (std::size_t p = 0; p < spans.size(); ++p) {
            next[p][b] = at;
            at += counts[p][b];
        }
    }
    bucketStart[buckets] = at;
    std::vector<Record> spread(rows);
    runParts(spans.size(), [&](std::size_t p) {
        std::vector<std::uint32_t>& to = next[p];
        for (std::uint32_t r = spans[p].begin; r < spans[p].end; ++r)
            spread[to[Sort::digit(records[r], 0, width)]++] = records[r];
    });
    // The buckets cut into runs of nearly equal rows, one for each part.
    std::vector<std::size_t> firstBucket(spans.size() + 1, buckets);
    firstBucket[0] = 0;
    for (std::size_t b = 0, p = 1; b < buckets && p < spans.size(); ++b)
        while (p < spans.size() && bucketStart[b] >= spans[p].begin) firstBucket[p++] = b;
    runParts(spans.size(), [&](std::size_t p) {
        for (std::size_t b = firstBucket[p]; b < firstBucket[p + 1]; ++b) {
            const std::size_t size = bucketStart[b + 1] - bucketStart[b];
            if (size > 1)
                Sort::sortInPlace(spread.data() + bucketStart[b], records.data() + bucketStart[b],
                                  size, width);
        }
    });
    std::vector<std::uint32_t> order(rows);
    const std::uint64_t rowMask = (std::uint64_t{1} << layout.rowWidth) - 1;
    runParts(spans.size(), [&](std::size_t p) {
        for (std::uint32_t i = spans[p].begin; i < spans[p].end; ++i)
            order[i] = static_cast<std::uint32_t>(spread[i][N - 1] & rowMask);
    });
    return order;
}

// Records too wide for a fixed size: their row numbers sorted on them.
std::vector<std::uint32_t> sortWideRecords(const std::vector<ColumnCode>& codes,
                                           const RecordLayout& layout, const SnapshotKeys& keysOf,
                                           std::uint32_t rows) {
    const std::size_t n = layout.words;
    std::vector<std::uint64_t> words(n * rows, 0);
    RecordFiller filler(codes, layout, keysOf);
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

unsigned snapshotSortThreads() {
    return std::min(machineCores(), 8U);
}

std::vector<std::uint32_t> sortedRowOrder(std::uint32_t rows, const std::vector<SortKey>& keys,
                                          const SnapshotKeys& keysOf, unsigned threads) {
    if (rows < 2 || keys.empty()) return {};
    const std::vector<RowSpan> spans = splitRows(rows, threads);
    const std::vector<ColumnCode> codes = codeColumns(rows, keys, keysOf, spans);
    int bits = 0;
    for (const ColumnCode& code : codes) bits += code.width;
    // The row number last: ties keep the snapshot's order.
    RecordLayout layout;
    layout.rowWidth = std::max(1, bitsFor(rows - 1));
    layout.words = static_cast<std::size_t>((bits + layout.rowWidth + 63) / 64);
    layout.rowOffset = static_cast<int>(layout.words * 64) - layout.rowWidth;
    switch (layout.words) {
        case 1:
            return sortRecords<1>(codes, layout, keysOf, rows, spans);
        case 2:
            return sortRecords<2>(codes, layout, keysOf, rows, spans);
        case 3:
            return sortRecords<3>(codes, layout, keysOf, rows, spans);
        case 4:
            return sortRecords<4>(codes, layout, keysOf, rows, spans);
        default:
            return sortWideRecords(codes, layout, keysOf, rows);
    }
}

}  // namespace sarvello
