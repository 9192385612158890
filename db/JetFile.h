#pragma once
// A JET database file opened read-only through libmdb: its tables, their
// columns, and their rows in storage order. Nothing here ever writes the file.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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
    Complex,
    Unknown,
};

struct JetColumn {
    std::string name;  // UTF-8, as libmdb gives it
    JetType type;
};

// One value of a cracked row, decoded. Texts and memos are Windows-1252 bytes;
// dates are the OLE day number with the time as fraction.
struct JetValue {
    enum class Kind { Null, Integer, Real, Text, Blob } kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;  // Text and Blob: valid until the next row
};

class JetTable;

// A table name as JET compares names, ignoring ASCII case: upper-cased.
std::string jetNameKey(std::string_view name);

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

    // The user table of that name (JET compares names ignoring case), or
    // nullptr. The table stays valid until close.
    JetTable* findTable(std::string_view name);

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

    // Calls visit(values) once per row, in the order of the table's own scan:
    // data pages in allocation-map order, slots in page order; deleted rows
    // are skipped, and a row moved to an overflow page is read through its
    // pointer in its original slot's place. values has one entry per column,
    // valid only during the call. Throws EngineError when the file cannot be
    // read.
    template <typename Visit>
    void scan(Visit&& visit) {
        beginScan();
        while (nextRow()) visit(static_cast<const std::vector<JetValue>&>(values_));
    }

  private:
    void beginScan();
    bool nextRow();
    bool readPage(unsigned long page);
    EngineError damaged() const { return EngineError("riga danneggiata nella tabella " + name_); }
    bool decodeRow(int rowStart, std::size_t rowSize);
    void decodeField(std::size_t column, const void* fieldPointer);
    void readLongValue(std::size_t column, const unsigned char* header, int size, bool text);

    void* mdb_;
    void* def_;
    std::string name_;
    std::vector<JetColumn> columns_;
    // Scan state.
    std::vector<unsigned char> fieldStore_;  // MdbField array of the cracked row
    std::vector<JetValue> values_;
    std::vector<std::string> textStore_;  // decoded texts, one per column, reused
    std::vector<unsigned char> longValue_;
    unsigned long page_ = 0;
    int slot_ = 0;
    int slotCount_ = 0;
    bool pageMapUsable_ = true;
    unsigned long pageCount_ = 0;
};

}  // namespace sarvello
