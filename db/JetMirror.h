#pragma once
// A JET table's rows held in memory, in storage order, and read by the SQL
// engine as a virtual table: the engine runs every statement itself, joining
// and filtering through the module's scans and equality lookups, without the
// rows being inserted into tables of its own first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/ColumnLookup.h"
#include "db/JetFile.h"
#include "db/MirrorField.h"
#include "model/Arena.h"
#include "platform/LargePages.h"

struct sqlite3;

namespace sarvello {

class MirrorPrefetch;

class JetMirror {
    // The rows in blocks that never move (so that filling copies nothing);
    // each row's place is its block's number and its offset in the block.
    // Read out of storage order, a large copy is read from large pages: its
    // blocks grow to one large page each (a small table's take little room).
    static constexpr unsigned BLOCK_BITS = 21;
    static constexpr std::size_t BLOCK_SIZE = std::size_t{1} << BLOCK_BITS;
    static_assert(BLOCK_SIZE == LARGE_PAGE_SIZE);
    static constexpr std::size_t FIRST_BLOCK_SIZE = std::size_t{1} << 16;
    static constexpr std::size_t MAX_BLOCKS = std::size_t{1} << (32 - BLOCK_BITS);

  public:
    explicit JetMirror(JetTable& table) : table_(table) {}

    JetTable& table() const { return table_; }
    // Reads every row of the table, once (or takes them from ahead, when it
    // has them). Throws EngineError.
    void fill();
    // Where fill asks first for rows read ahead; nullptr: nowhere.
    void fillAheadBy(MirrorPrefetch* ahead) { ahead_ = ahead; }

    // A table's rows read whole, apart from the mirror that takes them: so
    // that they can be read on another thread, through another handle.
    struct Rows {
        Arena blocks{BLOCK_SIZE, {allocateBySize, releaseBySize}, FIRST_BLOCK_SIZE};
        std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> offsets;  // one per row
        std::uint64_t rowsBeyondCount = 0;  // the scan's (JetTable::rowsBeyondCount)
    };
    static const unsigned char* rowOf(const Rows& rows, std::size_t r) {
        const std::uint32_t at = rows.offsets[r];
        return rows.blocks.block(at >> BLOCK_BITS) + (at & (BLOCK_SIZE - 1));
    }
    // Throws EngineError; also, as soon as it sees *stop set, an EngineError
    // no one is meant to read.
    static Rows read(JetTable& table, const std::atomic<bool>* stop = nullptr);
    // One part of them (JetTable::scanPart), each through a handle of its
    // own, and the parts joined into the whole: empty when they do not agree
    // (JetTable::partsAgree), or would not fit together, and the whole is
    // to be read in one scan, which tells what is wrong.
    struct Part {
        Rows rows;
        JetTable::PartCounts counts;
    };
    static Part readPart(JetTable& table, std::size_t part, std::size_t parts,
                         const std::atomic<bool>* stop);
    static std::optional<Rows> joinParts(JetTable& table, std::vector<Part> parts);

    bool filled() const { return filled_; }
    std::size_t rowCount() const { return rowCount_; }
    // The first field of row r, its fields one after the other (MirrorField.h).
    const unsigned char* row(std::size_t r) const { return rowOf(rows_, r); }
    // Asks the cache for where row r lies, then for the row itself: a reader
    // going through the rows out of storage order asks a few rows ahead.
    void fetchPlace(std::size_t r) const { __builtin_prefetch(&rows_.offsets[r]); }
    void fetchRow(std::size_t r) const {
        const unsigned char* start = row(r);
        __builtin_prefetch(start);
        __builtin_prefetch(start + 64);
    }
    // Whether lookups by equality on column c can use an index.
    bool indexable(std::size_t c) const;
    // The rows, in storage order, whose column c may equal the text (compared
    // ignoring ASCII case) or the integer; the engine checks each one itself.
    std::span<const std::uint32_t> rowsWithText(std::size_t c, std::string_view text);
    std::span<const std::uint32_t> rowsWithInteger(std::size_t c, std::int64_t value);

  private:
    void buildIndex(std::size_t c);
    void take(Rows rows);
    // Room for size bytes of a new row, whose place is noted among the offsets.
    static unsigned char* place(Rows& rows, std::size_t size, const std::string& table);

    JetTable& table_;
    MirrorPrefetch* ahead_ = nullptr;
    bool filled_ = false;
    std::size_t columnCount_ = 0;
    std::size_t rowCount_ = 0;
    Rows rows_;
    struct Index {
        bool built = false;
        ColumnLookup texts, integers;
    };
    std::vector<Index> indexes_;
};

// Registers the virtual-table module "jetmirror" on the connection. Its tables
// are made with CREATE VIRTUAL TABLE name USING jetmirror; the mirror and the
// declared schema are taken from the pending fields of the context.
struct JetMirrorModuleContext {
    JetMirror* pendingMirror = nullptr;
    std::string pendingSchema;  // "CREATE TABLE x(...)" for the declaration
};
int registerJetMirrorModule(sqlite3* db, JetMirrorModuleContext* context);

}  // namespace sarvello
