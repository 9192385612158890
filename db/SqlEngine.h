#pragma once
// The SQL engine in place of the original one: an in-memory SQLite database
// into which each JET table a statement reads is mirrored when a statement
// first reads it (once per open database, every column, rows in storage
// order). Text columns compare ignoring the case of ASCII letters.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/EngineError.h"
#include "db/JetFile.h"
#include "db/VariantType.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sarvello {

class SqlEngine;

// A statement on the engine: the query definition and, once opened, its rows.
class SqlStatement {
public:
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Mirrors what the statement reads and moves to the first row; false when
    // there is none. Throws EngineError.
    bool open();
    // Moves to the next row; false after the last. Throws EngineError.
    bool next();
    // The number of rows of the result. Throws EngineError.
    std::int64_t countRows();

    // The current row's fields.
    VariantType type(int field) const;
    std::int64_t integer(int field) const;
    double real(int field) const;
    // Null data with a text or blob type means the engine could not give it.
    std::string_view bytes(int field) const;
    // The engine's description of the last failure.
    std::string lastError() const;

private:
    friend class SqlEngine;
    SqlStatement(SqlEngine& engine, sqlite3_stmt* select, sqlite3_stmt* count,
                 std::vector<std::string> tables);

    SqlEngine& engine_;
    sqlite3_stmt* select_;
    sqlite3_stmt* count_;  // nullptr: count by stepping a second copy
    std::vector<std::string> tables_;  // the mirrored tables it reads
    std::vector<VariantType> declared_;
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
        JetTable* table;
        bool filled = false;
    };
    void createSchema(JetTable& table);
    void fill(Mirror& mirror);
    sqlite3_stmt* prepare(const std::string& sql, std::vector<std::string>* tablesRead);
    void execute(const char* sql);
    [[noreturn]] void fail() const;

    JetFile& file_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Mirror> mirrors_;  // key: upper-cased table name
};

}  // namespace sarvello
