/*
 * Packs each row into a few bytes in the bucket of its reason and unpacks the rows in the order
 * they were added. add finds or makes the row's shape, writes the values to a scratch string,
 * copies that into a block and remembers the values for the bucket's next row. forEach must replay
 * a bucket from its first byte with one row object, since a SAME byte has a meaning only after the
 * row before it. Shapes serve all the reasons and are only appended, because the packed rows hold
 * their indexes.
 */
#include "model/LeftOutReport.h"

#include <algorithm>

namespace sarvello {
namespace {

// A row packed, in the blocks of its reason:
//   shape     varint, the index of its names among the report's shapes
//   key       one value per key column of the shape
//   value     one value, when the shape has a column at fault
//   figures   one zigzag varint per figure of the shape
// A value is a tag byte, then for a number its zigzag varint, for a text its
// length as a varint and its bytes. SAME stands for the value in the same
// place of the reason's row before, which had the same shape.
enum Tag : unsigned char { EMPTY, NUMBER, TEXT, SAME };

// A bucket's blocks double from 256 bytes to 512, 1024 and on to 65536: a reason with few rows
// takes little memory, one with many makes few allocations.
constexpr std::size_t FIRST_BLOCK = 256;
constexpr std::size_t LARGEST_BLOCK = 64 * 1024;
// An index no shape can have, so a bucket's first row never counts as following another and holds
// no SAME.
constexpr std::size_t NO_SHAPE = SIZE_MAX;

// Seven bits a byte, the lowest first, with the high bit set on every byte but the last: 300
// becomes AC 02, and anything below 128 takes one byte.
void putVarint(std::string& out, std::uint64_t n) {
    while (n >= 0x80) {
        out += static_cast<char>(n | 0x80);
        n >>= 7;
    }
    out += static_cast<char>(n);
}

// The sign goes to the lowest bit, so that small negative numbers stay short too: 0, -1, 1, -2
// become 0, 1, 2, 3. The shift is done unsigned, where it cannot overflow.
void putSigned(std::string& out, std::int64_t n) {
    putVarint(out, (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63));
}

// before is null when the row before had another shape or there was none; the value is then
// written in full.
void putValue(std::string& out, const ReportValue& value, const ReportValue* before) {
    if (before && *before == value) {
        out += static_cast<char>(SAME);
        return;
    }
    switch (value.kind) {
        case ReportValue::Kind::Empty:
            out += static_cast<char>(EMPTY);
            return;
        case ReportValue::Kind::Number:
            out += static_cast<char>(NUMBER);
            putSigned(out, value.number);
            return;
        case ReportValue::Kind::Text:
            break;
    }
    out += static_cast<char>(TEXT);
    putVarint(out, value.text.size());
    out += value.text;
}

// Reads a packed row back; every read stays inside what was written.
class Reader {
  public:
    Reader(const unsigned char* at) : at_(at) {}
    // The reader knows no end of its own: the caller compares this with the end of the block's
    // used bytes before each row.
    const unsigned char* at() const { return at_; }

    // AC 02 gives 44 + (2 << 7) = 300.
    std::uint64_t varint() {
        std::uint64_t n = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char byte = *at_++;
            n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (byte < 0x80) return n;
        }
    }
    // An odd number was negative: the mask is then all ones and flips the halved bits, so 5 gives
    // 2 ^ -1 = -3.
    std::int64_t signedVarint() {
        const std::uint64_t n = varint();
        return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
    }
    // The argument must still hold the value of the row before, because SAME leaves it as it is.
    void value(ReportValue& value) {
        switch (*at_++) {
            case SAME:
                return;
            case EMPTY:
                value = {};
                return;
            case NUMBER:
                value.kind = ReportValue::Kind::Number;
                value.number = signedVarint();
                value.text.clear();
                return;
            default:
                break;
        }
        const std::size_t size = varint();
        value.kind = ReportValue::Kind::Text;
        value.number = 0;
        value.text.assign(reinterpret_cast<const char*>(at_), size);
        at_ += size;
    }

  private:
    const unsigned char* at_;
};

}  // namespace

struct LeftOutReport::Packed {
    // The names of a kind of row, which its rows share.
    struct Shape {
        std::string table;
        std::vector<std::string> key;
        std::string column;
        std::vector<std::string> figures;

        // Compares names and their order, not values: the same columns in another order make
        // another shape, since values are packed by position alone.
        bool fits(const LeftOutRow& row) const {
            auto same = [](const auto& names, const auto& named) {
                return names.size() == named.size() &&
                       std::equal(names.begin(), names.end(), named.begin(),
                                  [](const std::string& a, const auto& b) { return a == b.first; });
            };
            return table == row.table && column == row.column && same(key, row.key) &&
                   same(figures, row.figures);
        }
    };

    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;
        // The bytes from used to the end of the block are uninitialised and must not be read.
        std::size_t used = 0;
    };

    struct Bucket {
        std::vector<Block> blocks;
        std::size_t rows = 0;
        std::size_t lastShape = NO_SHAPE;
        LeftOutRow last;  // values only, for SAME

        // Gives contiguous space, so a row never runs over into the next block; what is left at
        // the end of a block too small for it stays unused. A row larger than the next step gets a
        // block of its own size: 300 bytes in an empty bucket make a block of 300, not 256.
        unsigned char* room(std::size_t size) {
            if (blocks.empty() || blocks.back().size - blocks.back().used < size) {
                const std::size_t grown =
                    blocks.empty() ? FIRST_BLOCK : std::min(blocks.back().size * 2, LARGEST_BLOCK);
                Block block;
                block.size = std::max(grown, size);
                block.bytes = std::make_unique_for_overwrite<unsigned char[]>(block.size);
                blocks.push_back(std::move(block));
            }
            Block& block = blocks.back();
            unsigned char* at = block.bytes.get() + block.used;
            block.used += size;
            return at;
        }
    };

    std::vector<Shape> shapes;
    std::array<Bucket, LEFT_OUT_REASONS> buckets;
    std::string scratch;  // the row being packed

    // Tries the shape of the bucket's last row first, then all of them in turn. Returns an index,
    // not a reference, because a later push_back may move the shapes. The names are copied, as the
    // row only holds views of them.
    std::size_t shapeOf(const LeftOutRow& row, const Bucket& bucket) {
        if (bucket.lastShape != NO_SHAPE && shapes[bucket.lastShape].fits(row))
            return bucket.lastShape;
        for (std::size_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].fits(row)) return i;
        Shape shape{std::string(row.table), {}, std::string(row.column), {}};
        for (const auto& field : row.key) shape.key.emplace_back(field.first);
        for (const auto& figure : row.figures) shape.figures.emplace_back(figure.first);
        shapes.push_back(std::move(shape));
        return shapes.size() - 1;
    }
};

// The constructor, destructor and moves are defined here, where Packed is a complete type. A
// report moved from has no Packed left: it may be destroyed or assigned to, but not added to or
// read.
LeftOutReport::LeftOutReport() : packed_(std::make_unique<Packed>()) {}
LeftOutReport::~LeftOutReport() = default;
LeftOutReport::LeftOutReport(LeftOutReport&&) noexcept = default;
LeftOutReport& LeftOutReport::operator=(LeftOutReport&&) noexcept = default;

void LeftOutReport::add(const LeftOutRow& row) {
    Packed& p = *packed_;
    Packed::Bucket& bucket = p.buckets[static_cast<std::size_t>(row.reason)];
    const std::size_t shape = p.shapeOf(row, bucket);
    // Must be worked out before lastShape changes below. With equal shapes, key[i] of both rows is
    // the same column, so the values can be compared place by place.
    const bool follows = shape == bucket.lastShape;
    std::string& out = p.scratch;
    out.clear();
    putVarint(out, shape);
    for (std::size_t i = 0; i < row.key.size(); ++i)
        putValue(out, row.key[i].second, follows ? &bucket.last.key[i].second : nullptr);
    // forEach makes the same test on the shape's column; the order of the writes here is the order
    // of its reads.
    if (!row.column.empty()) putValue(out, row.value, follows ? &bucket.last.value : nullptr);
    for (const auto& figure : row.figures) putSigned(out, figure.second);
    // The row is packed in scratch first because its size is known only then, and room needs it.
    // scratch keeps its capacity from one row to the next.
    std::copy(out.begin(), out.end(), bucket.room(out.size()));
    // Only the values are kept: the names are the shape's.
    bucket.last.key.resize(row.key.size());
    // Copying the whole field would also keep a view of the caller's name, which may not outlive
    // the call.
    for (std::size_t i = 0; i < row.key.size(); ++i) bucket.last.key[i].second = row.key[i].second;
    bucket.last.value = row.value;
    bucket.lastShape = shape;
    ++bucket.rows;
}

// Looks at the packed rows only, not at checksNotRun or rowCounts.
bool LeftOutReport::empty() const {
    return std::all_of(packed_->buckets.begin(), packed_->buckets.end(),
                       [](const Packed::Bucket& b) { return b.rows == 0; });
}

std::size_t LeftOutReport::count(LeftOutReason reason) const {
    return packed_->buckets[static_cast<std::size_t>(reason)].rows;
}

void LeftOutReport::forEach(const Visit& visit) const {
    for (std::size_t r = 0; r < LEFT_OUT_REASONS; ++r)
        forEach(static_cast<LeftOutReason>(r), visit);
}

// The visit must not add to this report: a new block or shape may move the vectors being walked
// here.
void LeftOutReport::forEach(LeftOutReason reason, const Visit& visit, std::size_t limit) const {
    const Packed::Bucket& bucket = packed_->buckets[static_cast<std::size_t>(reason)];
    // One row serves all the blocks, so that a SAME at the start of a block still finds the value
    // read at the end of the block before.
    LeftOutRow row;
    row.reason = reason;
    std::size_t visited = 0;
    for (const Packed::Block& block : bucket.blocks) {
        const unsigned char* const end = block.bytes.get() + block.used;
        Reader reader(block.bytes.get());
        while (reader.at() < end) {
            // Tested before the row is read: a limit of 0 visits nothing, a limit of 2 stops on
            // reaching the third row.
            if (visited++ == limit) return;
            const Packed::Shape& shape = packed_->shapes[reader.varint()];
            row.table = shape.table;
            row.key.resize(shape.key.size());
            for (std::size_t i = 0; i < shape.key.size(); ++i) {
                row.key[i].first = shape.key[i];
                reader.value(row.key[i].second);
            }
            row.column = shape.column;
            // Clearing the value cannot spoil a later SAME, which is written only after a row of
            // the same shape, hence one with a column.
            if (shape.column.empty())
                row.value = {};
            else
                reader.value(row.value);
            row.figures.resize(shape.figures.size());
            for (std::size_t i = 0; i < shape.figures.size(); ++i)
                row.figures[i] = {shape.figures[i], reader.signedVarint()};
            visit(row);
        }
    }
}

// An empty text gives an empty string, which keeps it apart from an empty value.
std::string ReportValue::plain() const {
    switch (kind) {
        case Kind::Empty:
            return "vuoto";
        case Kind::Number:
            return std::to_string(number);
        case Kind::Text:
            break;
    }
    return text;
}

// The names are literals, so their views do not expire, and the values are copied. Five of the six
// places are filled, which leaves one for Progr.
FixedList<ReportField, MAX_KEY_FIELDS> trainKeyOf(const TrainKey& key) {
    return {{"Treno", ReportValue::of(key.trainNumber)},
            {"ValidoDa", ReportValue::of(key.validFrom)},
            {"ValidoA", ReportValue::of(key.validTo)},
            {"Origine", ReportValue::of(key.originCode)},
            {"Destinazione", ReportValue::of(key.destinationCode)}};
}

}  // namespace sarvello
