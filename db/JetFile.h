#pragma once
// A JET database file opened read-only through libmdb: its tables, their
// columns, and their rows in storage order. Nothing here ever writes the file.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/EngineError.h"

namespace sarvello {

// The JET column types, as the table definition stores them.
enum class JetType {
    Boolean,
    Byte,
    Integer,  // 16-bit
    Long,     // 32-bit
    Currency,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    Guid,
    Decimal,
    Complex,           // the key of a multivalued field or an attachment
    BigInt,            // Access 2016's large number
    ExtendedDateTime,  // Access 2019's extended date/time
    Unknown,
};

// The types whose values are whole numbers, held as integers.
constexpr bool isIntegerType(JetType type) {
    return type == JetType::Boolean || type == JetType::Byte || type == JetType::Integer ||
           type == JetType::Long || type == JetType::BigInt;
}

struct JetColumn {
    std::string name;  // UTF-8, as libmdb gives it
    JetType type;      // a calculated column's: its result's
    bool calculated = false;
    // What the column holds when the reader cannot decode it (Italian); empty
    // when it can. A statement that reads such a column is refused.
    std::string undecodable;
};

// The refusal of a statement that reads a column the reader cannot decode.
std::string undecodableColumnText(std::string_view table, const JetColumn& column);

// One value of a cracked row, decoded. Texts and memos are Windows-1252 bytes;
// dates are the OLE day number with the time as fraction.
struct JetValue {
    enum class Kind { Null, Integer, Real, Text, Blob } kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;  // Text and Blob: valid until the next row
};

class JetTable;

// A table whose definition counts fewer rows than its pages hold: the count
// is a figure the engine does not always keep, and nothing was lost.
struct JetRowCountNotice {
    std::string table;
    std::uint64_t declared = 0;
    std::uint64_t read = 0;
};

// A table name as JET compares names, ignoring ASCII case: upper-cased.
std::string jetNameKey(std::string_view name);

// Which file an open JetFile reads, whatever path reached it: two handles on
// one file have the same.
struct JetFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const JetFileIdentity&) const = default;
};

class JetFile {
  public:
    JetFile() = default;
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    // Opens the file read-only. On failure returns false and sets error to an
    // Italian description of the cause.
    bool open(const std::filesystem::path& path, std::string& error);
    void close();
    bool isOpen() const { return mdb_ != nullptr; }
    // The file open now; all zero when none is, or it cannot be told.
    JetFileIdentity identity() const;

    // The user table of that name (JET compares names ignoring case), or
    // nullptr. The table stays valid until close.
    JetTable* findTable(std::string_view name);

    // The tables scanned so far that held more rows than their definitions count.
    std::vector<JetRowCountNotice> rowCountNotices() const;

  private:
    void* mdb_ = nullptr;  // libmdb's MdbHandle (an unnamed struct: no forward declaration)
    std::map<std::string, std::unique_ptr<JetTable>> tables_;  // key: jetNameKey
};

class JetTable {
  public:
    // mdb: the file's MdbHandle; def: the table's MdbTableDef, owned from now on.
    JetTable(void* mdb, void* def);
    ~JetTable();
    JetTable(const JetTable&) = delete;
    JetTable& operator=(const JetTable&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<JetColumn>& columns() const { return columns_; }
    // The rows the table's definition counts.
    std::uint64_t declaredRows() const;
    // After a whole scan that read more rows than counted, how many it read; else 0.
    std::uint64_t rowsBeyondCount() const { return rowsBeyondCount_; }
    // The same, from a whole scan of this table through another handle.
    void noteRowsBeyondCount(std::uint64_t rows) { rowsBeyondCount_ = rows; }

    // Calls visit(values) once per row, in the order of the table's own scan:
    // data pages in allocation-map order, slots in page order; deleted rows
    // are skipped, and a row moved to an overflow page is read through its
    // pointer in its original slot's place. values has one entry per column,
    // valid only during the call. Throws EngineError when the file cannot be
    // read, or shows damage that would lose rows or multiply them: a page map
    // that cannot be valid, a page in the map that is not one of the table's
    // (zeroed, of another kind, another table's), a row outside its page or
    // over another, a moved row's pointer that leads to no moved row, a
    // long-value row read twice; or when fewer rows are read than the table's
    // definition counts, where rows may be missing with nothing to show it.
    // More rows than counted are read as they are (rowsBeyondCount).
    template <typename Visit>
    void scan(Visit&& visit) {
        beginScan(0, 1);
        while (nextRow()) visit(static_cast<const std::vector<JetValue>&>(values_));
    }

    // One part of a scan: of the table's pages, in page-map order, the part
    // of that number out of parts (each about as many pages), each part read
    // through a handle of its own; the parts' rows one after the other are
    // the whole scan's. Each part checks its own pages and rows; what spans
    // the parts (a moved or long-value row reached from two of them, the
    // count of rows) is checked by partsAgree.
    struct PartCounts {
        std::uint64_t rows = 0;
        std::unordered_set<std::uint32_t> movedRows;
        std::unordered_set<std::uint32_t> longValueRows;
    };
    template <typename Visit>
    PartCounts scanPart(std::size_t part, std::size_t parts, Visit&& visit) {
        beginScan(part, parts);
        while (nextRow()) visit(static_cast<const std::vector<JetValue>&>(values_));
        return {rowsRead_, std::move(movedRows_), std::move(longValueRows_)};
    }
    // Whether the parts, all read, are the whole scan would have been without
    // failing: no row reached from two parts, no fewer rows than counted.
    // When they are, notes what rowsBeyondCount would say.
    bool partsAgree(const std::vector<PartCounts>& parts);

  private:
    // Where a row lies on the page in libmdb's page buffer.
    struct RowPlace {
        int flags = 0;  // the slot's flag bits
        int start = 0;
        std::size_t size = 0;
        bool outsidePage = false;  // when not found: no such slot, or outside the rows' part
    };
    void beginScan(std::size_t part, std::size_t parts);
    bool nextRow();
    bool nextDataPage();
    // Whether the page in libmdb's buffer holds rows of the table; throws
    // when it is no page of the table at all.
    bool holdsTableRows(std::uint32_t page);
    bool inDefinitionChain(std::uint32_t page);
    void checkRowCount();
    bool readPage(unsigned long page);
    // False when the slot's row is not on the page or overlaps the row before it.
    bool locateRow(int slot, RowPlace& row) const;
    EngineError damage(const std::string& what) const;
    EngineError badRow(std::uint32_t page, int slot, const RowPlace& row) const;
    std::string rowName(std::uint32_t page, int slot) const;
    EngineError damaged() const { return EngineError("riga danneggiata nella tabella " + name_); }
    void decodeRow(int rowStart, std::size_t rowSize);
    void decodeField(std::size_t column, const void* fieldPointer);
    void decodeStored(std::size_t column, std::span<const unsigned char> stored, int start);
    void setText(std::size_t column, std::span<const unsigned char> stored);
    void setBytes(std::size_t column, JetValue::Kind kind, std::span<const unsigned char> bytes);
    std::span<const unsigned char> readLongValue(std::span<const unsigned char> header);
    void takeLongValueRow(std::uint32_t pointer);

    void* mdb_;
    void* def_;
    std::string name_;
    std::vector<JetColumn> columns_;
    // Scan state.
    std::vector<unsigned char> fieldStore_;  // MdbField array of the cracked row
    std::vector<JetValue> values_;
    std::vector<std::string> textStore_;  // decoded texts, one per column, reused
    std::vector<unsigned char> longValue_;
    std::vector<std::uint32_t> pages_;  // the table's pages, from its page map
    std::size_t nextPage_ = 0;
    std::size_t endPage_ = 0;
    bool wholeScan_ = true;  // the count of rows is checked at its end
    std::uint32_t page_ = 0;
    int slot_ = 0;
    int slotCount_ = 0;
    std::uint64_t rowsRead_ = 0;
    std::uint64_t pageCount_ = 0;
    std::uint64_t rowsBeyondCount_ = 0;
    // Rows reached through a pointer in this scan, page << 8 | row: each once.
    std::unordered_set<std::uint32_t> movedRows_;
    std::unordered_set<std::uint32_t> longValueRows_;
};

}  // namespace sarvello
