#pragma once
// The SQL engine in place of the original one: an in-memory SQLite database
// into which each JET table a statement reads is mirrored when a statement
// first reads it (once per open database, every column, rows in storage
// order), as a virtual table over the rows held in memory (see JetMirror).
// Text columns compare ignoring the case of ASCII letters.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/EngineError.h"
#include "db/JetFile.h"
#include "db/JetMirror.h"
#include "db/MirrorPrefetch.h"
#include "db/SqlRewrite.h"
#include "db/SqlStatement.h"
#include "db/VariantType.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sarvello {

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

    // Starts reading ahead, on threads of their own, the tables these
    // statements read (path: the file open in the engine's JetFile). What
    // the statements see does not change: a statement that fails does so
    // when it opens, with its own message, whatever was read ahead.
    void fillAhead(const std::filesystem::path& path, const std::vector<std::string>& statements,
                   FillAhead how);

    // The rows of a table a statement has read, or -1 for one not read yet.
    std::int64_t mirroredRows(std::string_view table) const;

    // Releases the engine; false with the reason when it refuses.
    bool close(std::string& error);

  private:
    friend class SqlStatement;
    void createSchema(JetTable& table);
    // The mirror declared for that table, or nullptr.
    JetMirror* mirrorOf(std::string_view table) const;
    sqlite3_stmt* prepare(const std::string& sql, std::vector<std::string>* tablesRead);
    void execute(const char* sql);
    [[noreturn]] void fail() const;

    JetFile& file_;
    sqlite3* db_ = nullptr;
    std::map<std::string, std::unique_ptr<JetMirror>> mirrors_;  // key: jetNameKey
    JetMirrorModuleContext moduleContext_;
    std::unique_ptr<MirrorPrefetch> ahead_;  // last: its threads end first
};

}  // namespace sarvello
