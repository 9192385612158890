#pragma once
// A statement on the engine: the query definition and, once opened, its
// snapshot. The engine runs the statement once; each row is kept, and the
// rows are put in the query's order by a stable sort (mostly they come in it
// already). A result column that is a column of a table named once in the
// FROM list is not copied: the row keeps only which row of each table it
// joined, and the value is read from that table's mirror, which holds the same
// value and stays for as long as the database is open.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/HashJoin.h"
#include "db/RowsAhead.h"
#include "db/SqlRewrite.h"
#include "db/VariantType.h"
#include "model/Arena.h"
#include "platform/LargePages.h"

struct sqlite3_stmt;

namespace sarvello {

class JetMirror;
class SqlEngine;

class SqlStatement {
  public:
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Mirrors what the statement reads, takes the snapshot and moves to its
    // first row; false when there is none. Throws EngineError.
    bool open();
    // Moves to the next row; false after the last.
    bool next();
    // The number of rows of the snapshot. Throws EngineError when reading
    // them failed after the first.
    std::int64_t countRows() const;
    // The threads the snapshot's sort may use (before open): as many as the
    // machine has cores, up to a few, unless a test sets them.
    void setSortThreads(unsigned threads) { sortThreads_ = threads; }
    // The threads that decode a large snapshot's rows ahead of its reader
    // (before open): a few, unless a test sets them, and then on any
    // snapshot of a few batches; 0: none, the reader decodes each row itself.
    void setDecodeThreads(unsigned threads) {
        decodeThreads_ = threads;
        decodeAheadFrom_ = 4 * RowsAhead<Field>::BATCH;
    }
    // Leaves the joins to the engine's own loops even where the hash join
    // could find the rows (before open): to compare the two.
    void joinByEngine() { hashJoin_.reset(); }
    // Whether the last open found its rows by the hash join.
    bool hashJoined() const { return hashJoined_; }

    // A field of the current row: its kind and, as the kind has it, its value.
    struct Field {
        VariantType type;
        std::int64_t integer;    // numbers, also the whole part of a real
        double real;             // numbers, also an integer as a real
        std::string_view bytes;  // texts and blobs
    };
    // Decoded once per row: the reference stays valid until the next row.
    const Field& field(int field);
    // Every field of the current row, in column order; valid until the next row.
    std::span<const Field> fields();
    // The same, one part at a time.
    VariantType type(int field);
    std::int64_t integer(int field);
    double real(int field);
    std::string_view bytes(int field);

  private:
    friend class SqlEngine;
    SqlStatement(SqlEngine& engine, sqlite3_stmt* select, EngineSql sql,
                 std::vector<std::string> tables);

    // Where a result column's value is kept.
    struct Source {
        int reference = -1;      // the FROM table it is read from, or -1: copied into the row
        std::size_t column = 0;  // that table's column, or the copied field's ordinal
        bool rowId = false;      // the table's row id itself
    };
    // A table of the FROM list whose columns are read from its mirror; a
    // table named twice is two of them, told apart by their names.
    struct Reference {
        const JetMirror* mirror = nullptr;
        int rowIdColumn = 0;  // in select_
        int readColumn = 0;   // in the statement the snapshot is read from
        std::string name;     // as the FROM list names it (its alias, if any)
    };
    // columnSql: the text of each result column, when the rewrite gives it.
    void findSources(const std::vector<std::string>& columnSql);
    // The statement that gives only the copied columns and the row ids, when
    // the engine takes it; else the rows are read from select_.
    void prepareReading(const EngineSql& sql);
    void takeSnapshot();
    // The hash join, when the statement is one it can answer.
    void planHashJoin(const EngineSql& sql);
    void storeRow(const std::vector<unsigned char>& row);
    std::size_t rowCount() const;
    const unsigned char* rowAt(std::size_t i) const;  // in the query's order once sorted
    // Stable sort of the rows on those result columns (SnapshotOrder.h).
    void sortSnapshot(const std::vector<SortKey>& keys);
    // Which fields of a stored row to find, and the place each goes to: the
    // walks along its copied fields (walk 0) and along the row of each
    // reference (walk k + 1), each (column, place) in column order; and the
    // row ids, (reference, place).
    struct FieldPlan {
        std::vector<std::vector<std::pair<std::size_t, int>>> walks;
        std::vector<std::pair<int, int>> rowIds;
    };
    FieldPlan planFor(const std::vector<int>& columns) const;
    // The planned fields of a stored row, encoded as in MirrorField.h: found[place]
    // points at each, a row id encoded into made[place], until the next call
    // with the same found and made. Safe from several threads at once.
    using MadeField = std::array<unsigned char, 9>;
    void findFields(const unsigned char* row, const FieldPlan& plan, const unsigned char** found,
                    MadeField* made) const;
    // Asks the cache for the rows of the tables that the stored rows a few
    // after row i joined, whose fields the plan reads.
    void fetchAhead(std::size_t i, const FieldPlan& plan) const;
    // The number of the row of that reference a stored row joined.
    static std::uint32_t rowNumber(const unsigned char* row, std::size_t reference);
    // Every field of the current row into slots_.
    void decodeRow();
    // Every field of row i into out, with found and made to work in (sized
    // for every result column). Safe from several threads at once.
    void decodeInto(std::size_t i, const unsigned char** found, MadeField* made, Field* out) const;
    // Starts decoding the rows ahead, when the snapshot is large enough.
    void startDecodingAhead();

    SqlEngine& engine_;
    sqlite3_stmt* select_;
    sqlite3_stmt* reading_ = nullptr;  // select_, or the one of prepareReading
    std::vector<SortKey> rowIds_;
    std::vector<SortKey> keys_;
    std::vector<std::string> tables_;  // the mirrored tables it reads
    std::vector<VariantType> declared_;
    std::vector<Source> sources_;  // one per result column
    std::vector<Reference> references_;
    std::vector<int> copiedRead_;  // per copied field, its column in reading_
    std::string readFailure_;
    bool rowIdsInOrder_ = false;  // the snapshot came in nested-loop order
    std::optional<HashJoin> hashJoin_;
    bool hashJoined_ = false;
    unsigned sortThreads_;
    unsigned decodeThreads_;
    std::size_t decodeAheadFrom_;  // rows

    // The snapshot: each row the row number of each reference (four bytes
    // each), then its copied fields one after the other; rows are stored in
    // blocks, so that growing never copies them. Sorted, they are read out
    // of order: a large snapshot is kept in large pages.
    Arena rows_{LARGE_PAGE_SIZE, {allocateBySize, releaseBySize}, std::size_t{1} << 16};
    std::vector<const unsigned char*> rowStart_;
    // Or, when every row is row numbers only, the rows side by side.
    std::size_t fixedSize_ = 0;
    RowNumberRows fixedRows_;
    std::size_t position_ = 0;
    FieldPlan everyField_;  // every result column, each at its own place
    std::vector<const unsigned char*> found_;
    std::vector<MadeField> made_;
    std::vector<Field> slots_;                 // the current row's fields
    std::size_t slotsAt_ = SIZE_MAX;           // the row they hold
    std::unique_ptr<RowsAhead<Field>> ahead_;  // last: its threads end first
};

}  // namespace sarvello
