#pragma once
// The SQL engine in place of the original one: an in-memory SQLite database
// into which each JET table a statement reads is mirrored when a statement
// first reads it (once per open database, every column, rows in storage
// order), as a virtual table over the rows held in memory (see JetMirror).
// Text columns compare ignoring the case of ASCII letters.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/EngineError.h"
#include "db/JetFile.h"
#include "db/JetMirror.h"
#include "db/SqlRewrite.h"
#include "db/VariantType.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sarvello {

class SqlEngine;

// A statement on the engine: the query definition and, once opened, its
// snapshot. A first pass counts the rows and checks whether the engine gives
// them in the query's order (it mostly does: tables are stored in key order);
// then they are read straight from the engine. Otherwise every row is copied
// and put in order by a stable sort.
class SqlStatement {
  public:
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Mirrors what the statement reads, takes the snapshot and moves to its
    // first row; false when there is none. Throws EngineError.
    bool open();
    // Moves to the next row; false after the last. Throws EngineError.
    bool next();
    // The number of rows of the snapshot. Throws EngineError when counting
    // them failed.
    std::int64_t countRows() const;

    // The current row's fields.
    VariantType type(int field);
    std::int64_t integer(int field);
    double real(int field);
    std::string_view bytes(int field);

  private:
    friend class SqlEngine;
    SqlStatement(SqlEngine& engine, sqlite3_stmt* select, std::vector<SortKey> rowIds,
                 std::vector<SortKey> keys, std::vector<std::string> tables);
    // The first pass: counts the rows into rows_; true when they come in order.
    bool countInOrder();
    void takeSnapshot();
    void storeRow(const std::vector<unsigned char>& row);
    void finishSnapshot();
    // Stable sort of the rows on those result columns.
    void sortSnapshot(const std::vector<SortKey>& keys);
    // Points field_ at the field of the current row.
    const unsigned char* locate(int field);

    SqlEngine& engine_;
    sqlite3_stmt* select_;
    std::vector<SortKey> rowIds_;
    std::vector<SortKey> keys_;
    std::vector<std::string> tables_;  // the mirrored tables it reads
    std::vector<VariantType> declared_;
    bool streaming_ = false;  // rows read from the engine, not copied
    std::int64_t rows_ = 0;
    std::string countFailure_;
    // The snapshot: each row its fields one after the other, a tag and its
    // value; rows are stored in blocks, so that growing never copies them.
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
    std::vector<const unsigned char*> rowStart_;  // in the query's order once sorted
    std::size_t position_ = 0;
    int fieldIndex_ = -1;
    const unsigned char* field_ = nullptr;
};

class SqlEngine {
  public:
    // Throws EngineError when the engine cannot start.
    explicit SqlEngine(JetFile& file);
    ~SqlEngine();
    SqlEngine(const SqlEngine&) = delete;
    SqlEngine& operator=(const SqlEngine&) = delete;

    // The query definition: fails (EngineError) when the text is not valid
    // or names a table or column that does not exist. Mirrors no rows yet.
    std::unique_ptr<SqlStatement> define(std::string_view sql);

    // Releases the engine; false with the reason when it refuses.
    bool close(std::string& error);

  private:
    friend class SqlStatement;
    struct Mirror {
        std::unique_ptr<JetMirror> rows;
    };
    void createSchema(JetTable& table);
    void fill(Mirror& mirror);
    sqlite3_stmt* prepare(const std::string& sql, std::vector<std::string>* tablesRead);
    void execute(const char* sql);
    [[noreturn]] void fail() const;

    JetFile& file_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Mirror> mirrors_;  // key: upper-cased table name
    JetMirrorModuleContext moduleContext_;
};

}  // namespace sarvello
