#include "db/SqlEngine.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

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

int collectReads(void* user, int action, const char* table, const char*, const char*, const char*) {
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
    const int rc =
        sqlite3_open_v2(":memory:", &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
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
    if (registerJetMirrorModule(db_, &moduleContext_) != SQLITE_OK) fail();
}

SqlEngine::~SqlEngine() {
    sqlite3_close_v2(db_);
}

bool SqlEngine::close(std::string& error) {
    if (db_ == nullptr) return true;
    if (sqlite3_close(db_) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    db_ = nullptr;
    return true;
}

void SqlEngine::fail() const {
    throw EngineError(sqlite3_errmsg(db_));
}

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
        const int rc =
            sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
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
    moduleContext_.pendingMirror = mirror.get();
    moduleContext_.pendingSchema = std::move(schema);
    try {
        execute(
            ("CREATE VIRTUAL TABLE " + quoteIdentifier(table.name()) + " USING jetmirror").c_str());
    } catch (...) {
        moduleContext_.pendingMirror = nullptr;
        throw;
    }
    moduleContext_.pendingMirror = nullptr;
    mirrors_.emplace(upperAscii(table.name()), Mirror{std::move(mirror)});
}

void SqlEngine::fill(Mirror& mirror) {
    mirror.rows->fill();
}

std::unique_ptr<SqlStatement> SqlEngine::define(std::string_view sql) {
    EngineSql engineSql = rewriteForEngine(sql);
    std::vector<std::string> tables;
    sqlite3_stmt* select = prepare(engineSql.select, &tables);
    // The snapshot's own sort knows plain columns only (every mirrored text
    // column compares ignoring case); for anything else the engine sorts.
    bool plainKeys = true;
    for (const SortKey& key : engineSql.keys) {
        const char* declared = sqlite3_column_decltype(select, key.column);
        plainKeys = plainKeys && declared && variantTypeOfDeclared(declared) != VariantType::Null;
    }
    if (!plainKeys) {
        sqlite3_finalize(select);
        select = prepare(engineSql.engineOrdered, &tables);
        engineSql.keys.clear();
        engineSql.rowIds.clear();
    }
    return std::unique_ptr<SqlStatement>(new SqlStatement(
        *this, select, std::move(engineSql.rowIds), std::move(engineSql.keys), std::move(tables)));
}

namespace {

enum Tag : unsigned char { TAG_NULL, TAG_INT32, TAG_INT64, TAG_REAL, TAG_TEXT, TAG_BLOB };

void appendLength(std::vector<unsigned char>& out, std::size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<unsigned char>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<unsigned char>(n));
}

const unsigned char* readLength(const unsigned char* p, std::size_t& n) {
    n = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *p++;
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return p;
    }
}

// The field after the one at p.
const unsigned char* skipField(const unsigned char* p) {
    switch (*p) {
        case TAG_NULL:
            return p + 1;
        case TAG_INT32:
            return p + 5;
        case TAG_INT64:
        case TAG_REAL:
            return p + 9;
        default: {
            std::size_t n;
            const unsigned char* data = readLength(p + 1, n);
            return data + n;
        }
    }
}

struct FieldValue {
    int rank;  // the engine's order of kinds: null, number, text, blob
    std::int64_t integer = 0;
    double real = 0;
    bool isReal = false;
    std::string_view bytes;
};

FieldValue decode(const unsigned char* p) {
    FieldValue v{0, 0, 0, false, {}};
    switch (*p) {
        case TAG_NULL:
            break;
        case TAG_INT32: {
            std::int32_t i;
            std::memcpy(&i, p + 1, 4);
            v.rank = 1;
            v.integer = i;
            break;
        }
        case TAG_INT64:
            v.rank = 1, std::memcpy(&v.integer, p + 1, 8);
            break;
        case TAG_REAL:
            v.rank = 1, v.isReal = true, std::memcpy(&v.real, p + 1, 8);
            break;
        default: {
            std::size_t n;
            const unsigned char* data = readLength(p + 1, n);
            v.rank = *p == TAG_TEXT ? 2 : 3;
            v.bytes = {reinterpret_cast<const char*>(data), n};
        }
    }
    return v;
}

// Texts compare as the NOCASE collation does: ASCII letters folded, then bytes.
int compareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int compareValues(const FieldValue& a, const FieldValue& b) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
        case 0:
            return 0;
        case 1:
            if (!a.isReal && !b.isReal)
                return a.integer == b.integer ? 0 : a.integer < b.integer ? -1 : 1;
            else {
                const double x = a.isReal ? a.real : static_cast<double>(a.integer);
                const double y = b.isReal ? b.real : static_cast<double>(b.integer);
                return x == y ? 0 : x < y ? -1 : 1;
            }
        case 2:
            return compareNoCase(a.bytes, b.bytes);
        default: {
            const int c = std::memcmp(a.bytes.data(), b.bytes.data(),
                                      std::min(a.bytes.size(), b.bytes.size()));
            if (c != 0) return c < 0 ? -1 : 1;
            return a.bytes.size() == b.bytes.size() ? 0 : a.bytes.size() < b.bytes.size() ? -1 : 1;
        }
    }
}

}  // namespace

SqlStatement::SqlStatement(SqlEngine& engine, sqlite3_stmt* select, std::vector<SortKey> rowIds,
                           std::vector<SortKey> keys, std::vector<std::string> tables)
    : engine_(engine),
      select_(select),
      rowIds_(std::move(rowIds)),
      keys_(std::move(keys)),
      tables_(std::move(tables)) {
    const int columns = sqlite3_column_count(select_);
    for (int i = 0; i < columns; ++i) {
        const char* declared = sqlite3_column_decltype(select_, i);
        declared_.push_back(declared ? variantTypeOfDeclared(declared) : VariantType::Null);
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(select_);
}

bool SqlStatement::open() {
    for (const std::string& name : tables_) {
        auto it = engine_.mirrors_.find(upperAscii(name));
        if (it != engine_.mirrors_.end() && !it->second.rows->filled()) engine_.fill(it->second);
    }
    fieldIndex_ = -1;
    position_ = 0;
    countFailure_.clear();
    // A failure after the first row is one of counting the rows, reported
    // when they are counted; before it, the statement did not open.
    bool inOrder = false;
    try {
        inOrder = countInOrder();
    } catch (const EngineError& e) {
        if (rows_ == 0) throw;
        countFailure_ = e.what();
        return true;
    }
    if (inOrder) {
        streaming_ = true;
        return next();
    }
    streaming_ = false;
    try {
        takeSnapshot();
    } catch (const EngineError& e) {
        if (rowStart_.empty()) throw;
        countFailure_ = e.what();
        return true;
    }
    // The engine's loops give nested-loop order already; the sort makes sure.
    if (!rowIds_.empty()) sortSnapshot(rowIds_);
    if (!keys_.empty()) sortSnapshot(keys_);
    return !rowStart_.empty();
}

namespace {

FieldValue columnValue(sqlite3_stmt* statement, int column) {
    FieldValue v{0, 0, 0, false, {}};
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            v.rank = 1, v.integer = sqlite3_column_int64(statement, column);
            break;
        case SQLITE_FLOAT:
            v.rank = 1, v.isReal = true, v.real = sqlite3_column_double(statement, column);
            break;
        default: {
            v.rank = sqlite3_column_type(statement, column) == SQLITE_TEXT ? 2 : 3;
            const auto* p = static_cast<const char*>(sqlite3_column_blob(statement, column));
            v.bytes = {p ? p : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
        }
    }
    return v;
}

}  // namespace

std::int64_t SqlStatement::countRows() const {
    if (!countFailure_.empty()) throw EngineError(countFailure_);
    return streaming_ ? rows_ : static_cast<std::int64_t>(rowStart_.size());
}

bool SqlStatement::countInOrder() {
    // The final order: the query's keys, then the nested-loop order.
    std::vector<SortKey> order = keys_;
    order.insert(order.end(), rowIds_.begin(), rowIds_.end());
    std::vector<FieldValue> previous(order.size()), current(order.size());
    std::vector<std::string> previousBytes(order.size());
    bool inOrder = true;
    rows_ = 0;
    sqlite3_reset(select_);
    int rc;
    while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
        if (inOrder && !order.empty()) {
            for (std::size_t k = 0; k < order.size(); ++k)
                current[k] = columnValue(select_, order[k].column);
            for (std::size_t k = 0; rows_ > 0 && k < order.size(); ++k) {
                int c = compareValues(previous[k], current[k]);
                if (order[k].descending) c = -c;
                if (c < 0) break;
                if (c > 0) {
                    inOrder = false;
                    break;
                }
            }
            for (std::size_t k = 0; k < order.size(); ++k) {
                previous[k] = current[k];
                previousBytes[k].assign(current[k].bytes);
                previous[k].bytes = previousBytes[k];
            }
        }
        ++rows_;
    }
    if (rc != SQLITE_DONE) throw EngineError(sqlite3_errmsg(engine_.db_));
    sqlite3_reset(select_);
    return inOrder;
}

void SqlStatement::takeSnapshot() {
    blocks_.clear();
    blockUsed_ = blockSize_ = 0;
    rowStart_.clear();
    std::vector<unsigned char> row;  // the row being copied
    sqlite3_reset(select_);
    const int columns = sqlite3_column_count(select_);
    int rc;
    while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
        row.clear();
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(select_, i)) {
                case SQLITE_NULL:
                    row.push_back(TAG_NULL);
                    break;
                case SQLITE_INTEGER: {
                    const sqlite3_int64 v = sqlite3_column_int64(select_, i);
                    const bool small = v >= INT32_MIN && v <= INT32_MAX;
                    row.push_back(small ? TAG_INT32 : TAG_INT64);
                    const std::size_t at = row.size();
                    row.resize(at + (small ? 4 : 8));
                    if (small) {
                        const auto v32 = static_cast<std::int32_t>(v);
                        std::memcpy(row.data() + at, &v32, 4);
                    } else {
                        std::memcpy(row.data() + at, &v, 8);
                    }
                    break;
                }
                case SQLITE_FLOAT: {
                    const double v = sqlite3_column_double(select_, i);
                    row.push_back(TAG_REAL);
                    const std::size_t at = row.size();
                    row.resize(at + 8);
                    std::memcpy(row.data() + at, &v, 8);
                    break;
                }
                default: {
                    const bool text = sqlite3_column_type(select_, i) == SQLITE_TEXT;
                    const auto* p =
                        static_cast<const unsigned char*>(sqlite3_column_blob(select_, i));
                    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(select_, i));
                    if (p == nullptr && n != 0) throw EngineError(sqlite3_errmsg(engine_.db_));
                    row.push_back(text ? TAG_TEXT : TAG_BLOB);
                    appendLength(row, n);
                    row.insert(row.end(), p, p + n);
                }
            }
        }
        storeRow(row);
    }
    if (rc != SQLITE_DONE) throw EngineError(sqlite3_errmsg(engine_.db_));
    sqlite3_reset(select_);
    finishSnapshot();
}

void SqlStatement::storeRow(const std::vector<unsigned char>& row) {
    if (blockUsed_ + row.size() > blockSize_) {
        constexpr std::size_t BLOCK = 1 << 20;
        blockSize_ = std::max(BLOCK, row.size());
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(blockSize_));
        blockUsed_ = 0;
    }
    unsigned char* stored = blocks_.back().get() + blockUsed_;
    std::memcpy(stored, row.data(), row.size());
    blockUsed_ += row.size();
    rowStart_.push_back(stored);
}

void SqlStatement::finishSnapshot() {
    if (rowStart_.size() > UINT32_MAX) throw EngineError("too many rows");
}

void SqlStatement::sortSnapshot(const std::vector<SortKey>& keys) {
    const auto field = [&](std::uint32_t row, int column) {
        const unsigned char* p = rowStart_[row];
        for (int i = 0; i < column; ++i) p = skipField(p);
        return p;
    };
    const auto compareFrom = [&](std::uint32_t a, std::uint32_t b, std::size_t first) {
        for (std::size_t k = first; k < keys.size(); ++k) {
            const int c =
                compareValues(decode(field(a, keys[k].column)), decode(field(b, keys[k].column)));
            if (c != 0) return keys[k].descending ? -c : c;
        }
        return 0;
    };
    // The first key inline when it is an integer, as it mostly is: most
    // comparisons then touch no row.
    struct Entry {
        std::int64_t lead;
        std::uint32_t row;
        bool integerLead;
    };
    std::vector<Entry> entries(rowStart_.size());
    for (std::size_t i = 0; i < rowStart_.size(); ++i) {
        const auto row = static_cast<std::uint32_t>(i);
        const FieldValue v = decode(field(row, keys[0].column));
        entries[i] = {v.integer, row, v.rank == 1 && !v.isReal};
    }
    const bool leadDescending = keys[0].descending;
    const auto less = [&](const Entry& a, const Entry& b) {
        if (a.integerLead && b.integerLead) {
            if (a.lead != b.lead) return leadDescending ? a.lead > b.lead : a.lead < b.lead;
            return compareFrom(a.row, b.row, 1) < 0;
        }
        return compareFrom(a.row, b.row, 0) < 0;
    };
    if (std::is_sorted(entries.begin(), entries.end(), less)) return;
    const bool integerLeads =
        std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return e.integerLead; });
    if (integerLeads) {
        // On the integer lead alone first, then each run of equal leads on the
        // other keys: the order of one stable sort on all of them, with most
        // comparisons made on integers in place.
        const auto leadLess = [&](const Entry& a, const Entry& b) {
            return leadDescending ? a.lead > b.lead : a.lead < b.lead;
        };
        const auto restLess = [&](const Entry& a, const Entry& b) {
            return compareFrom(a.row, b.row, 1) < 0;
        };
        if (!std::is_sorted(entries.begin(), entries.end(), leadLess))
            std::stable_sort(entries.begin(), entries.end(), leadLess);
        for (auto run = entries.begin(); run != entries.end();) {
            auto end = run + 1;
            while (end != entries.end() && end->lead == run->lead) ++end;
            if (end - run > 1 && keys.size() > 1 && !std::is_sorted(run, end, restLess))
                std::stable_sort(run, end, restLess);
            run = end;
        }
    } else {
        std::stable_sort(entries.begin(), entries.end(), less);
    }
    // The rows themselves put in order: no index to keep beside them.
    std::vector<const unsigned char*> sorted(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) sorted[i] = rowStart_[entries[i].row];
    rowStart_.swap(sorted);
}

bool SqlStatement::next() {
    if (streaming_) {
        const int rc = sqlite3_step(select_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw EngineError(sqlite3_errmsg(engine_.db_));
    }
    if (position_ < rowStart_.size()) ++position_;
    fieldIndex_ = -1;
    return position_ < rowStart_.size();
}

const unsigned char* SqlStatement::locate(int field) {
    if (fieldIndex_ < 0 || field < fieldIndex_) {
        field_ = rowStart_[position_];
        fieldIndex_ = 0;
    }
    while (fieldIndex_ < field) {
        field_ = skipField(field_);
        ++fieldIndex_;
    }
    return field_;
}

VariantType SqlStatement::type(int field) {
    if (streaming_) {
        const int storage = sqlite3_column_type(select_, field);
        if (storage == SQLITE_NULL) return VariantType::Null;
        if (declared_[field] != VariantType::Null) return declared_[field];
        return storage == SQLITE_INTEGER ? VariantType::I4
               : storage == SQLITE_FLOAT ? VariantType::R8
               : storage == SQLITE_TEXT  ? VariantType::Bstr
                                         : VariantType::Binary;
    }
    const unsigned char tag = *locate(field);
    if (tag == TAG_NULL) return VariantType::Null;
    if (declared_[field] != VariantType::Null) return declared_[field];
    switch (tag) {
        case TAG_INT32:
        case TAG_INT64:
            return VariantType::I4;
        case TAG_REAL:
            return VariantType::R8;
        case TAG_TEXT:
            return VariantType::Bstr;
        default:
            return VariantType::Binary;
    }
}

std::int64_t SqlStatement::integer(int field) {
    if (streaming_) return sqlite3_column_int64(select_, field);
    const FieldValue v = decode(locate(field));
    return v.isReal ? static_cast<std::int64_t>(v.real) : v.integer;
}

double SqlStatement::real(int field) {
    if (streaming_) return sqlite3_column_double(select_, field);
    const FieldValue v = decode(locate(field));
    return v.isReal ? v.real : static_cast<double>(v.integer);
}

std::string_view SqlStatement::bytes(int field) {
    if (streaming_) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(select_, field));
        return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(select_, field))};
    }
    const FieldValue v = decode(locate(field));
    return v.rank >= 2 ? v.bytes : std::string_view("", 0);
}

}  // namespace sarvello
