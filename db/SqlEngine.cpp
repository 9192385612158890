/*
 * Runs SQL over the tables of a Jet file through an in-memory SQLite connection. A table becomes
 * known to the engine when a statement first names it: prepare() fails on the missing name, has a
 * virtual table made for it and tries again. Both define(), which turns SQL text into a statement,
 * and fillAhead(), which readies tables before they are read, go through prepare(). They share the
 * map of mirrors, keyed by jetNameKey, and the module context through which a new mirror reaches
 * the engine.
 */
#include "db/SqlEngine.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "db/EngineMessages.h"
#include "db/SqlRewrite.h"

namespace sarvello {
namespace {

// Doubles any quote inside the name, so that a"b becomes "a""b" and cannot end the identifier
// early.
std::string quoteIdentifier(std::string_view identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// The tables a statement reads, noted while it is prepared (when asked
// for), and the refusal of a column the reader cannot decode. Called from
// inside the engine, so nothing may be thrown through it.
struct TablesRead {
    std::vector<std::string>* tables;
    const std::map<std::string, std::unique_ptr<JetMirror>>* mirrors;  // key: jetNameKey
    bool outOfMemory = false;
    std::string refused{};
};

// SQLITE_DENY stands for two failures, a refused column and a lack of memory; prepare() tells them
// apart by the fields of TablesRead. The column check needs the table's mirror, so it works from
// the attempt in which the table is already mirrored.
int collectReads(void* user, int action, const char* table, const char* column, const char*,
                 const char*) {
    if (action == SQLITE_READ && table != nullptr) {
        auto& read = *static_cast<TablesRead*>(user);
        try {
            if (const auto mirror = read.mirrors->find(jetNameKey(table));
                mirror != read.mirrors->end() && column != nullptr)
                for (const JetColumn& c : mirror->second->table().columns())
                    if (c.name == column && !c.undecodable.empty()) {
                        read.refused = undecodableColumnText(mirror->second->table().name(), c);
                        return SQLITE_DENY;
                    }
            // A statement that takes no column from a table, such as a count(*), still comes here
            // with an empty column name, so its table is noted too.
            if (read.tables == nullptr) return SQLITE_OK;
            std::string name(table);
            bool known = false;
            // The engine reports a table again for further columns read from it; the list keeps
            // the first mention only.
            for (const auto& t : *read.tables) known = known || t == name;
            if (!known) read.tables->push_back(std::move(name));
        } catch (const std::bad_alloc&) {
            read.outOfMemory = true;
            return SQLITE_DENY;
        }
    }
    return SQLITE_OK;
}

constexpr std::string_view NO_SUCH_TABLE = "no such table: ";

// One part for each full rowsPerPart of declared rows, within 1 and the thread count: 250000 rows
// at 100000 a part give 2, and 5000 rows give 1. how.threads must be at least 1, or the clamp has
// no valid range; fillAhead() returns early on 0.
std::size_t partsFor(const JetMirror& mirror, FillAhead how) {
    const std::uint64_t parts =
        mirror.table().declaredRows() / std::max<std::uint64_t>(how.rowsPerPart, 1);
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(parts, 1, how.threads));
}

}  // namespace

SqlEngine::SqlEngine(JetFile& file) : file_(file) {
    const int rc =
        sqlite3_open_v2(":memory:", &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_NOMEM) {
            sqlite3_close(db_);
            throw std::bad_alloc();
        }
        // SQLite may hand back a connection even when opening fails. Its message belongs to that
        // connection, so it is copied before the close.
        std::string message = italianEngineText(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw EngineError(message);
    }
    // Nothing here needs to survive a crash; sorting stays in memory.
    execute("PRAGMA journal_mode=OFF");
    execute("PRAGMA synchronous=OFF");
    execute("PRAGMA temp_store=MEMORY");
    if (registerJetMirrorModule(db_, &moduleContext_) != SQLITE_OK) fail();
}

// After a successful close() the handle is null, which sqlite3_close_v2 ignores.
SqlEngine::~SqlEngine() {
    sqlite3_close_v2(db_);
}

// sqlite3_close refuses while a statement is still unfinalized; the handle is then kept, so the
// call can be repeated later. Closing twice is harmless.
bool SqlEngine::close(std::string& error) {
    ahead_.reset();
    if (db_ == nullptr) return true;
    if (sqlite3_close(db_) != SQLITE_OK) {
        error = engineErrorText(db_);
        return false;
    }
    db_ = nullptr;
    return true;
}

void SqlEngine::fail() const {
    // The engine's own allocations run out as ours do, and end the same way.
    if (sqlite3_errcode(db_) == SQLITE_NOMEM) throw std::bad_alloc();
    throw EngineError(engineErrorText(db_));
}

void SqlEngine::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        if (sqlite3_errcode(db_) == SQLITE_NOMEM) {
            sqlite3_free(message);
            throw std::bad_alloc();
        }
        // The engine allocated the message, so the text is built from it before it is freed.
        std::string text = italianEngineText(message ? message : sqlite3_errmsg(db_));
        sqlite3_free(message);
        throw EngineError(text);
    }
}

// The caller must finalize the result. Each failed round mirrors one missing table, so a join of
// two new tables takes three rounds. tablesRead may be null; otherwise it is emptied each round,
// as a failed attempt may have noted some tables already.
sqlite3_stmt* SqlEngine::prepare(const std::string& sql, std::vector<std::string>* tablesRead) {
    for (;;) {
        TablesRead read{tablesRead, &mirrors_};
        if (tablesRead) tablesRead->clear();
        sqlite3_set_authorizer(db_, collectReads, &read);
        sqlite3_stmt* stmt = nullptr;
        const int rc =
            sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
        // The callback points at this round's local variable, so it is removed before the round
        // ends and before createSchema() runs SQL of its own.
        sqlite3_set_authorizer(db_, nullptr, nullptr);
        if (rc == SQLITE_OK) return stmt;
        if (rc == SQLITE_NOMEM || read.outOfMemory) throw std::bad_alloc();
        // Tested before the engine's message, which for a denied read would not carry the text
        // prepared in collectReads().
        if (!read.refused.empty()) throw EngineError(read.refused);
        // A table not mirrored yet: give the engine its columns, and try again.
        const std::string message = sqlite3_errmsg(db_);
        if (message.starts_with(NO_SUCH_TABLE)) {
            std::string_view name = std::string_view(message).substr(NO_SUCH_TABLE.size());
            if (name.starts_with("main.")) name.remove_prefix(5);
            // A name that is mirrored and still not found ends in the error below; creating it
            // again would loop without end.
            if (mirrorOf(name) == nullptr) {
                if (JetTable* table = file_.findTable(name)) {
                    createSchema(*table);
                    continue;
                }
            }
        }
        throw EngineError(italianEngineText(message));
    }
}

// CREATE VIRTUAL TABLE cannot carry a pointer, so the mirror and its column list are passed
// through moduleContext_ while the statement runs. The x is only a placeholder: the table's name
// comes from that statement.
void SqlEngine::createSchema(JetTable& table) {
    std::string schema = "CREATE TABLE x(";
    bool first = true;
    for (const JetColumn& column : table.columns()) {
        if (!first) schema += ", ";
        first = false;
        schema += quoteIdentifier(column.name);
        schema += ' ';
        schema += declaredTypeOf(column.type);
        if (variantTypeOfDeclared(declaredTypeOf(column.type)) == VariantType::Bstr)
            schema += " COLLATE NOCASE";
    }
    schema += ")";
    auto mirror = std::make_unique<JetMirror>(table);
    // Null until fillAhead() has run; mirrors made before then are given the prefetch there.
    mirror->fillAheadBy(ahead_.get());
    moduleContext_.pendingMirror = mirror.get();
    moduleContext_.pendingSchema = std::move(schema);
    try {
        execute(
            ("CREATE VIRTUAL TABLE " + quoteIdentifier(table.name()) + " USING jetmirror").c_str());
    } catch (...) {
        // The mirror is destroyed as the exception leaves, so the context must not go on pointing
        // at it.
        moduleContext_.pendingMirror = nullptr;
        throw;
    }
    moduleContext_.pendingMirror = nullptr;
    // Kept only once the engine has accepted the table. Moving the unique_ptr leaves the mirror at
    // the address the module was given.
    mirrors_.emplace(jetNameKey(table.name()), std::move(mirror));
}

JetMirror* SqlEngine::mirrorOf(std::string_view table) const {
    const auto it = mirrors_.find(jetNameKey(table));
    return it == mirrors_.end() ? nullptr : it->second.get();
}

// -1 means not mirrored or not filled yet, while 0 is a filled table without rows.
std::int64_t SqlEngine::mirroredRows(std::string_view table) const {
    const JetMirror* mirror = mirrorOf(table);
    return mirror && mirror->filled() ? static_cast<std::int64_t>(mirror->rowCount()) : -1;
}

void SqlEngine::fillAhead(const std::filesystem::path& path,
                          const std::vector<std::string>& statements, FillAhead how) {
    if (how.threads == 0) return;
    // The tables each statement reads, as the engine finds them when it
    // prepares the statement: a statement it refuses is left to report
    // that itself when it runs.
    std::vector<TableAhead> tables;
    for (const std::string& sql : statements) {
        std::vector<std::string> read;
        try {
            // Prepared only to learn its tables, then dropped. Preparing also creates the missing
            // mirrors, which is why mirrorOf() can find them just below.
            sqlite3_finalize(prepare(rewriteForEngine(sql).select, &read));
            for (std::string& name : read)
                if (std::none_of(tables.begin(), tables.end(), [&](const TableAhead& t) {
                        return jetNameKey(t.name) == jetNameKey(name);
                    }))
                    if (const JetMirror* mirror = mirrorOf(name))
                        tables.push_back({name, partsFor(*mirror, how)});
        } catch (const EngineError&) {
        } catch (const std::bad_alloc&) {
        }
    }
    try {
        ahead_ = std::make_unique<MirrorPrefetch>(path, file_.identity(), tables, how);
    } catch (const std::bad_alloc&) {
        return;  // the statements read every table themselves
    }
    // Reaches the mirrors made before ahead_ existed, including those the loop above has just
    // created.
    for (auto& [key, mirror] : mirrors_) mirror->fillAheadBy(ahead_.get());
}

std::unique_ptr<SqlStatement> SqlEngine::define(std::string_view sql) {
    EngineSql engineSql = rewriteForEngine(sql);
    std::vector<std::string> tables;
    sqlite3_stmt* select = prepare(engineSql.select, &tables);
    // The snapshot's own sort knows plain columns only (every mirrored text
    // column compares ignoring case); for anything else the engine sorts.
    bool plainKeys = true;
    for (const SortKey& key : engineSql.keys) {
        // An expression such as Price * 2 has no declared type, so one such key is enough to leave
        // the whole ordering to the engine. Without keys the first statement stands.
        const char* declared = sqlite3_column_decltype(select, key.column);
        plainKeys = plainKeys && declared && variantTypeOfDeclared(declared) != VariantType::Null;
    }
    if (!plainKeys) {
        sqlite3_finalize(select);
        // prepare() refills the table list for the new statement. The keys, row ids and column
        // texts belong to the discarded select and are emptied together, so that the rows are not
        // sorted a second time.
        select = prepare(engineSql.engineOrdered, &tables);
        engineSql.keys.clear();
        engineSql.rowIds.clear();
        engineSql.columnSql.clear();
    }
    return std::unique_ptr<SqlStatement>(
        new SqlStatement(*this, select, std::move(engineSql), std::move(tables)));
}

}  // namespace sarvello
