#include "db/SqlEngine.h"

#include <sqlite3.h>

#include "db/SqlRewrite.h"

namespace sarvello {
namespace {

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string quoteIdentifier(std::string_view identifier) {
    std::string out = "\"";
    for (char c : identifier) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

int collectReads(void* user, int action, const char* table, const char*, const char*,
                 const char*) {
    if (action == SQLITE_READ && table != nullptr) {
        auto& tables = *static_cast<std::vector<std::string>*>(user);
        std::string name(table);
        bool known = false;
        for (const auto& t : tables) known = known || t == name;
        if (!known) tables.push_back(std::move(name));
    }
    return SQLITE_OK;
}

constexpr std::string_view NO_SUCH_TABLE = "no such table: ";

}  // namespace

SqlEngine::SqlEngine(JetFile& file) : file_(file) {
    const int rc = sqlite3_open_v2(":memory:", &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw EngineError(message);
    }
    // Nothing here needs to survive a crash; sorting stays in memory.
    execute("PRAGMA journal_mode=OFF");
    execute("PRAGMA synchronous=OFF");
    execute("PRAGMA temp_store=MEMORY");
    execute("PRAGMA cache_size=-262144");
}

SqlEngine::~SqlEngine() { sqlite3_close_v2(db_); }

bool SqlEngine::close(std::string& error) {
    if (db_ == nullptr) return true;
    if (sqlite3_close(db_) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    db_ = nullptr;
    return true;
}

void SqlEngine::fail() const { throw EngineError(sqlite3_errmsg(db_)); }

void SqlEngine::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw EngineError(text);
    }
}

sqlite3_stmt* SqlEngine::prepare(const std::string& sql, std::vector<std::string>* tablesRead) {
    for (;;) {
        if (tablesRead) {
            tablesRead->clear();
            sqlite3_set_authorizer(db_, collectReads, tablesRead);
        }
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt,
                                          nullptr);
        if (tablesRead) sqlite3_set_authorizer(db_, nullptr, nullptr);
        if (rc == SQLITE_OK) return stmt;
        // A table not mirrored yet: give the engine its columns, and try again.
        const std::string message = sqlite3_errmsg(db_);
        if (message.starts_with(NO_SUCH_TABLE)) {
            std::string_view name = std::string_view(message).substr(NO_SUCH_TABLE.size());
            if (name.starts_with("main.")) name.remove_prefix(5);
            if (!mirrors_.contains(upperAscii(name))) {
                if (JetTable* table = file_.findTable(name)) {
                    createSchema(*table);
                    continue;
                }
            }
        }
        throw EngineError(message);
    }
}

void SqlEngine::createSchema(JetTable& table) {
    std::string sql = "CREATE TABLE " + quoteIdentifier(table.name()) + " (";
    bool first = true;
    for (const JetColumn& column : table.columns()) {
        if (!first) sql += ", ";
        first = false;
        sql += quoteIdentifier(column.name);
        sql += ' ';
        sql += declaredTypeOf(column.type);
        if (variantTypeOfDeclared(declaredTypeOf(column.type)) == VariantType::Bstr)
            sql += " COLLATE NOCASE";
    }
    sql += ")";
    execute(sql.c_str());
    mirrors_.emplace(upperAscii(table.name()), Mirror{&table});
}

void SqlEngine::fill(Mirror& mirror) {
    JetTable& table = *mirror.table;
    std::string sql = "INSERT INTO " + quoteIdentifier(table.name()) + " VALUES (";
    for (std::size_t i = 0; i < table.columns().size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* insert = prepare(sql, nullptr);
    try {
        execute("BEGIN");
        table.scan([&](const std::vector<JetValue>& values) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                const JetValue& v = values[i];
                const int index = static_cast<int>(i) + 1;
                // A text of no bytes still needs a pointer, or it would bind as null.
                const char* data = v.bytes.empty() ? "" : v.bytes.data();
                const int size = static_cast<int>(v.bytes.size());
                int rc = SQLITE_OK;
                switch (v.kind) {
                    case JetValue::Kind::Null: rc = sqlite3_bind_null(insert, index); break;
                    case JetValue::Kind::Integer:
                        rc = sqlite3_bind_int64(insert, index, v.integer);
                        break;
                    case JetValue::Kind::Real: rc = sqlite3_bind_double(insert, index, v.real); break;
                    case JetValue::Kind::Text:
                        rc = sqlite3_bind_text(insert, index, data, size, SQLITE_STATIC);
                        break;
                    case JetValue::Kind::Blob:
                        rc = sqlite3_bind_blob(insert, index, data, size, SQLITE_STATIC);
                        break;
                }
                if (rc != SQLITE_OK) fail();
            }
            if (sqlite3_step(insert) != SQLITE_DONE) fail();
            sqlite3_reset(insert);
        });
        execute("COMMIT");
    } catch (...) {
        sqlite3_finalize(insert);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_finalize(insert);
    mirror.filled = true;
}

std::unique_ptr<SqlStatement> SqlEngine::define(std::string_view sql) {
    const EngineSql engineSql = rewriteForEngine(sql);
    std::vector<std::string> tables;
    sqlite3_stmt* select = prepare(engineSql.select, &tables);
    sqlite3_stmt* count = nullptr;
    if (!engineSql.count.empty()) {
        try {
            count = prepare(engineSql.count, nullptr);
        } catch (...) {
            sqlite3_finalize(select);
            throw;
        }
    }
    return std::unique_ptr<SqlStatement>(
        new SqlStatement(*this, select, count, std::move(tables)));
}

SqlStatement::SqlStatement(SqlEngine& engine, sqlite3_stmt* select, sqlite3_stmt* count,
                           std::vector<std::string> tables)
    : engine_(engine), select_(select), count_(count), tables_(std::move(tables)) {
    const int columns = sqlite3_column_count(select_);
    for (int i = 0; i < columns; ++i) {
        const char* declared = sqlite3_column_decltype(select_, i);
        declared_.push_back(declared ? variantTypeOfDeclared(declared) : VariantType::Null);
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(select_);
    sqlite3_finalize(count_);
}

std::string SqlStatement::lastError() const { return sqlite3_errmsg(engine_.db_); }

bool SqlStatement::open() {
    for (const std::string& name : tables_) {
        auto it = engine_.mirrors_.find(upperAscii(name));
        if (it != engine_.mirrors_.end() && !it->second.filled) engine_.fill(it->second);
    }
    sqlite3_reset(select_);
    return next();
}

bool SqlStatement::next() {
    const int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw EngineError(lastError());
}

std::int64_t SqlStatement::countRows() {
    if (count_ != nullptr) {
        sqlite3_reset(count_);
        const int rc = sqlite3_step(count_);
        if (rc != SQLITE_ROW) throw EngineError(lastError());
        const std::int64_t rows = sqlite3_column_int64(count_, 0);
        sqlite3_reset(count_);
        return rows;
    }
    sqlite3_stmt* copy = engine_.prepare(sqlite3_sql(select_), nullptr);
    std::int64_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(copy)) == SQLITE_ROW) ++rows;
    sqlite3_finalize(copy);
    if (rc != SQLITE_DONE) throw EngineError(lastError());
    return rows;
}

VariantType SqlStatement::type(int field) const {
    switch (sqlite3_column_type(select_, field)) {
        case SQLITE_NULL: return VariantType::Null;
        case SQLITE_INTEGER:
            return declared_[field] != VariantType::Null ? declared_[field] : VariantType::I4;
        case SQLITE_FLOAT:
            return declared_[field] != VariantType::Null ? declared_[field] : VariantType::R8;
        case SQLITE_TEXT:
            return declared_[field] != VariantType::Null ? declared_[field] : VariantType::Bstr;
        default:
            return declared_[field] != VariantType::Null ? declared_[field] : VariantType::Binary;
    }
}

std::int64_t SqlStatement::integer(int field) const { return sqlite3_column_int64(select_, field); }

double SqlStatement::real(int field) const { return sqlite3_column_double(select_, field); }

std::string_view SqlStatement::bytes(int field) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(select_, field));
    const int size = sqlite3_column_bytes(select_, field);
    if (data == nullptr) return size == 0 && sqlite3_errcode(engine_.db_) != SQLITE_NOMEM
                                   ? std::string_view("", 0)
                                   : std::string_view();
    return {data, static_cast<std::size_t>(size)};
}

}  // namespace sarvello
