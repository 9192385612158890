#include "db/SqlStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <system_error>

#include "db/EngineMessages.h"
#include "db/JetMirror.h"
#include "db/MirrorField.h"
#include "db/SnapshotOrder.h"
#include "db/SqlEngine.h"
#include "platform/WorkerThread.h"

namespace sarvello {
namespace {

// Rows read this far ahead are fetched into the cache beforehand: sorted,
// a snapshot's rows lead to rows of its tables all over their copies.
constexpr std::size_t FETCH_AHEAD = 12;

constexpr std::size_t DECODE_AHEAD_FROM_ROWS = std::size_t{1} << 14;

}  // namespace

SqlStatement::SqlStatement(SqlEngine& engine, sqlite3_stmt* select, EngineSql sql,
                           std::vector<std::string> tables)
    : engine_(engine),
      select_(select),
      reading_(select),
      rowIds_(std::move(sql.rowIds)),
      keys_(std::move(sql.keys)),
      tables_(std::move(tables)),
      sortThreads_(snapshotSortThreads()),
      // Beside the reader, up to three: more wait on memory as much.
      decodeThreads_(std::clamp(machineCores(), 2U, 4U) - 1),
      decodeAheadFrom_(DECODE_AHEAD_FROM_ROWS) {
    const int columns = sqlite3_column_count(select_);
    for (int i = 0; i < columns; ++i) {
        const char* declared = sqlite3_column_decltype(select_, i);
        declared_.push_back(declared ? variantTypeOfDeclared(declared) : VariantType::Null);
    }
    findSources(sql.columnSql);
    prepareReading(sql);
    planHashJoin(sql);
    std::vector<int> every(sources_.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int>(i);
    everyField_ = planFor(every);
    found_.assign(sources_.size(), nullptr);
    made_.assign(sources_.size(), {});
    slots_.assign(sources_.size(), Field{VariantType::Null, 0, 0, {}});
}

SqlStatement::~SqlStatement() {
    if (reading_ != select_) sqlite3_finalize(reading_);
    sqlite3_finalize(select_);
}

void SqlStatement::planHashJoin(const EngineSql& sql) {
    // Rows of row numbers only, one for each table of the FROM list.
    if (!sql.equalities || references_.empty() || references_.size() != rowIds_.size() ||
        !copiedRead_.empty())
        return;
    std::vector<HashJoin::Table> tables;
    for (const Reference& reference : references_) {
        if (reference.name.empty()) return;
        tables.push_back({reference.mirror, reference.name});
    }
    hashJoin_ = HashJoin::plan(tables, *sql.equalities);
}

void SqlStatement::prepareReading(const EngineSql& sql) {
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i].reference < 0) copiedRead_.push_back(static_cast<int>(i));
    for (Reference& reference : references_) reference.readColumn = reference.rowIdColumn;
    if (references_.empty() || sql.columnSql.size() != sources_.size()) return;
    // The copied columns, then the row ids: the engine then reads no column
    // but those and the ones its joins and filters need.
    std::string text = "SELECT ";
    int column = 0;
    for (int copied : copiedRead_) {
        text += sql.columnSql[static_cast<std::size_t>(copied)] + ", ";
        ++column;
    }
    for (std::size_t k = 0; k < references_.size(); ++k)
        text += sql.columnSql[static_cast<std::size_t>(references_[k].rowIdColumn)] +
                (k + 1 < references_.size() ? ", " : "");
    text += sql.fromSql;
    try {
        reading_ = engine_.prepare(text, nullptr);
    } catch (const EngineError&) {
        return;  // read from the query's own statement
    }
    for (std::size_t j = 0; j < copiedRead_.size(); ++j) copiedRead_[j] = static_cast<int>(j);
    for (Reference& reference : references_) reference.readColumn = column++;
}

namespace {

// The FROM-list name of a result column written "name.column", or empty.
std::string_view qualifierOf(std::string_view columnSql) {
    const auto dot = columnSql.find('.');
    const auto isWord = [](std::string_view w) {
        return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
    };
    if (dot == std::string_view::npos || !isWord(columnSql.substr(0, dot)) ||
        !isWord(columnSql.substr(dot + 1)))
        return {};
    return columnSql.substr(0, dot);
}

}  // namespace

void SqlStatement::findSources(const std::vector<std::string>& columnSql) {
    const int columns = sqlite3_column_count(select_);
    sources_.assign(static_cast<std::size_t>(columns), Source{});
    const auto mirrorOf = [&](int column) -> const JetMirror* {
        const char* table = sqlite3_column_table_name(select_, column);
        return table == nullptr ? nullptr : engine_.mirrorOf(table);
    };
    // The row ids name the tables of the FROM list, in its order.
    for (const SortKey& key : rowIds_) {
        const JetMirror* mirror = mirrorOf(key.column);
        if (mirror == nullptr) {
            references_.clear();
            break;
        }
        sources_[static_cast<std::size_t>(key.column)] = {static_cast<int>(references_.size()), 0,
                                                          true};
        std::string name;
        if (columnSql.size() == sources_.size())
            name = qualifierOf(columnSql[static_cast<std::size_t>(key.column)]);
        references_.push_back({mirror, key.column, 0, std::move(name)});
    }
    if (references_.size() != rowIds_.size()) {
        // Every field copied.
        for (Source& s : sources_) s = Source{};
    }
    std::size_t copied = 0;
    for (int i = 0; i < columns; ++i) {
        Source& source = sources_[static_cast<std::size_t>(i)];
        if (source.rowId) continue;
        const JetMirror* mirror = references_.empty() ? nullptr : mirrorOf(i);
        const char* origin = sqlite3_column_origin_name(select_, i);
        int reference = -1;
        int found = 0;
        for (std::size_t k = 0; mirror != nullptr && k < references_.size(); ++k)
            if (references_[k].mirror == mirror) reference = static_cast<int>(k), ++found;
        // A table named twice: the column's qualifier tells which of the two.
        if (found > 1 && columnSql.size() == sources_.size()) {
            const std::string_view qualifier = qualifierOf(columnSql[static_cast<std::size_t>(i)]);
            found = 0;
            for (std::size_t k = 0; !qualifier.empty() && k < references_.size(); ++k)
                if (references_[k].mirror == mirror &&
                    jetNameKey(references_[k].name) == jetNameKey(qualifier))
                    reference = static_cast<int>(k), ++found;
        }
        std::size_t column = SIZE_MAX;
        if (found == 1 && origin != nullptr) {
            const auto& jetColumns = mirror->table().columns();
            for (std::size_t c = 0; c < jetColumns.size(); ++c)
                if (jetColumns[c].name == origin) column = c;
        }
        if (column != SIZE_MAX) {
            source = {reference, column, false};
        } else {
            // An expression, or a table named twice: the value itself is kept.
            source = {-1, copied++, false};
        }
    }
}

bool SqlStatement::open() {
    ahead_.reset();
    for (const std::string& name : tables_) {
        if (JetMirror* mirror = engine_.mirrorOf(name)) mirror->fill();
    }
    position_ = 0;
    readFailure_.clear();
    slotsAt_ = SIZE_MAX;
    // A failure after the first row is one of reading the rows, reported
    // when they are counted; before it, the statement did not open.
    try {
        takeSnapshot();
    } catch (const EngineError& e) {
        if (rowCount() == 0) throw;
        readFailure_ = e.what();
        return true;
    }
    // The engine's loops give nested-loop order already; the sort makes sure.
    if (!rowIds_.empty() && !rowIdsInOrder_) sortSnapshot(rowIds_);
    if (!keys_.empty()) sortSnapshot(keys_);
    startDecodingAhead();
    return rowCount() != 0;
}

void SqlStatement::startDecodingAhead() {
    // Below some 16,000 rows the threads would cost more than they save:
    // starting them, and the tail of rows the reader waits for at the end.
    if (decodeThreads_ == 0 || rowCount() < decodeAheadFrom_) return;
    try {
        // Each thread's room to work in, made here: nothing a thread does can fail.
        struct Room {
            std::vector<const unsigned char*> found;
            std::vector<MadeField> made;
        };
        auto rooms = std::make_shared<std::vector<Room>>(
            decodeThreads_, Room{std::vector<const unsigned char*>(sources_.size()),
                                 std::vector<MadeField>(sources_.size())});
        ahead_ = std::make_unique<RowsAhead<Field>>(
            rowCount(), sources_.size(), decodeThreads_,
            [this, rooms](unsigned thread, std::size_t first, std::size_t count, Field* out) {
                Room& room = (*rooms)[thread];
                for (std::size_t i = first; i < first + count; ++i, out += sources_.size())
                    decodeInto(i, room.found.data(), room.made.data(), out);
            });
    } catch (const std::system_error&) {
        // No thread, or no memory for one: the reader decodes each row itself.
    } catch (const std::bad_alloc&) {
        // The same.
    }
}

std::int64_t SqlStatement::countRows() const {
    if (!readFailure_.empty()) throw EngineError(readFailure_);
    return static_cast<std::int64_t>(rowCount());
}

void SqlStatement::takeSnapshot() {
    rows_.clear();
    rowStart_.clear();
    fixedRows_.clear();
    // Rows of row numbers only all have one size: they are kept side by side.
    fixedSize_ = copiedRead_.empty() && !references_.empty() ? 4 * references_.size() : 0;
    rowIdsInOrder_ = references_.size() == rowIds_.size();
    hashJoined_ = hashJoin_ && hashJoin_->rows(fixedRows_);
    if (hashJoined_) {
        fixedRows_.shrink_to_fit();
        if (rowCount() > UINT32_MAX) throw EngineError("troppe righe nel risultato");
        return;
    }
    std::vector<unsigned char> row;  // the row being copied
    sqlite3_stmt* const st = reading_;
    sqlite3_reset(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        row.clear();
        for (const Reference& reference : references_) {
            const sqlite3_int64 id = sqlite3_column_int64(st, reference.readColumn);
            if (id < 1 || static_cast<std::uint64_t>(id) > reference.mirror->rowCount())
                throw EngineError("riga non valida nel risultato");
            mirror_field::appendRaw(row, static_cast<std::uint32_t>(id - 1));
        }
        for (const int i : copiedRead_) {
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL:
                    mirror_field::appendNull(row);
                    break;
                case SQLITE_INTEGER:
                    mirror_field::appendInteger(row, sqlite3_column_int64(st, i));
                    break;
                case SQLITE_FLOAT:
                    mirror_field::appendReal(row, sqlite3_column_double(st, i));
                    break;
                default: {
                    const bool text = sqlite3_column_type(st, i) == SQLITE_TEXT;
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
                    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
                    if (p == nullptr && n != 0) engine_.fail();
                    if (n > UINT32_MAX) throw EngineError("valore troppo grande");
                    mirror_field::appendBytes(row, text ? MIRROR_TEXT : MIRROR_BLOB, {p, n});
                }
            }
        }
        // The row numbers lead each row: compared as numbers, in order, they
        // tell whether the rows came in nested-loop order.
        if (rowIdsInOrder_ && rowCount() > 0) {
            const unsigned char* previous = rowAt(rowCount() - 1);
            for (std::size_t k = 0; k < references_.size(); ++k) {
                std::uint32_t before, now;
                std::memcpy(&before, previous + 4 * k, 4);
                std::memcpy(&now, row.data() + 4 * k, 4);
                if (now != before) {
                    rowIdsInOrder_ = now > before;
                    break;
                }
            }
        }
        storeRow(row);
    }
    if (rc != SQLITE_DONE) engine_.fail();
    sqlite3_reset(st);
    fixedRows_.shrink_to_fit();
    if (rowCount() > UINT32_MAX) throw EngineError("troppe righe nel risultato");
}

std::size_t SqlStatement::rowCount() const {
    return fixedSize_ ? fixedRows_.size() / fixedSize_ : rowStart_.size();
}

const unsigned char* SqlStatement::rowAt(std::size_t i) const {
    return fixedSize_ ? fixedRows_.data() + i * fixedSize_ : rowStart_[i];
}

void SqlStatement::storeRow(const std::vector<unsigned char>& row) {
    if (fixedSize_) {
        fixedRows_.insert(fixedRows_.end(), row.begin(), row.end());
        return;
    }
    unsigned char* stored = rows_.allocate(row.size());
    if (!row.empty()) std::memcpy(stored, row.data(), row.size());
    rowStart_.push_back(stored);
}

// Inlined where it is used: a call that does nothing but ask the cache
// counts as one without effects, which the compiler drops.
[[gnu::always_inline]] inline void SqlStatement::fetchAhead(std::size_t i,
                                                            const FieldPlan& plan) const {
    // Where a row lies is fetched first, the row itself once that has come.
    for (std::size_t k = 0; k < references_.size(); ++k) {
        if (plan.walks[k + 1].empty()) continue;
        const JetMirror& mirror = *references_[k].mirror;
        if (i + 2 * FETCH_AHEAD < rowCount())
            mirror.fetchPlace(rowNumber(rowAt(i + 2 * FETCH_AHEAD), k));
        if (i + FETCH_AHEAD < rowCount()) mirror.fetchRow(rowNumber(rowAt(i + FETCH_AHEAD), k));
    }
}

void SqlStatement::sortSnapshot(const std::vector<SortKey>& keys) {
    std::vector<int> columns;
    for (const SortKey& key : keys) columns.push_back(key.column);
    const FieldPlan plan = planFor(columns);
    const std::vector<std::uint32_t> order = sortedRowOrder(
        static_cast<std::uint32_t>(rowCount()), keys,
        [&](std::uint32_t row, SnapshotKeyFields& fields) {
            // The engine's joins lead the rows all over the tables too.
            fetchAhead(row, plan);
            findFields(rowAt(row), plan, fields.found.data(), fields.made.data());
        },
        sortThreads_);
    if (order.empty()) return;
    // The rows themselves put in order: no index to keep beside them.
    if (fixedSize_) {
        RowNumberRows sorted(fixedRows_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            std::memcpy(sorted.data() + i * fixedSize_, rowAt(order[i]), fixedSize_);
        fixedRows_.swap(sorted);
        return;
    }
    std::vector<const unsigned char*> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = rowStart_[order[i]];
    rowStart_.swap(sorted);
}

bool SqlStatement::next() {
    if (position_ < rowCount()) ++position_;
    return position_ < rowCount();
}

namespace {

VariantType typeOf(const unsigned char* f, VariantType declared) {
    const MirrorKind kind = mirror_field::kind(f);
    if (kind == MirrorKind::Null) return VariantType::Null;
    if (declared != VariantType::Null) return declared;
    switch (kind) {
        case MirrorKind::Integer:
            return VariantType::I4;
        case MirrorKind::Real:
            return VariantType::R8;
        case MirrorKind::Text:
            return VariantType::Bstr;
        default:
            return VariantType::Binary;
    }
}

}  // namespace

namespace {

// The whole part of a real as an integer, 0 when it has none in range: a
// field is read both ways, whichever the caller then uses.
std::int64_t wholePart(double v) {
    return v > -9.2e18 && v < 9.2e18 ? static_cast<std::int64_t>(v) : 0;
}

SqlStatement::Field decodedField(const unsigned char* f, VariantType declared) {
    SqlStatement::Field out{typeOf(f, declared), 0, 0, std::string_view("", 0)};
    switch (mirror_field::kind(f)) {
        case MirrorKind::Null:
            break;
        case MirrorKind::Integer:
            out.integer = mirror_field::integer(f);
            out.real = static_cast<double>(out.integer);
            break;
        case MirrorKind::Real:
            out.real = mirror_field::real(f);
            out.integer = wholePart(out.real);
            break;
        case MirrorKind::Text:
        case MirrorKind::Blob:
            out.bytes = mirror_field::bytes(f);
            break;
    }
    return out;
}

}  // namespace

SqlStatement::FieldPlan SqlStatement::planFor(const std::vector<int>& columns) const {
    FieldPlan plan;
    plan.walks.assign(references_.size() + 1, {});
    for (std::size_t place = 0; place < columns.size(); ++place) {
        const Source& source = sources_[static_cast<std::size_t>(columns[place])];
        if (source.rowId)
            plan.rowIds.push_back({source.reference, static_cast<int>(place)});
        else
            plan.walks[static_cast<std::size_t>(source.reference + 1)].push_back(
                {source.column, static_cast<int>(place)});
    }
    for (auto& walk : plan.walks) std::sort(walk.begin(), walk.end());
    return plan;
}

std::uint32_t SqlStatement::rowNumber(const unsigned char* row, std::size_t reference) {
    std::uint32_t number;
    std::memcpy(&number, row + 4 * reference, 4);
    return number;
}

void SqlStatement::findFields(const unsigned char* row, const FieldPlan& plan,
                              const unsigned char** found, MadeField* made) const {
    // One walk along each row the result row joined, taking its columns in order.
    for (std::size_t walk = 0; walk < plan.walks.size(); ++walk) {
        if (plan.walks[walk].empty()) continue;
        const unsigned char* f = walk == 0
                                     ? row + 4 * references_.size()
                                     : references_[walk - 1].mirror->row(rowNumber(row, walk - 1));
        std::size_t at = 0;
        for (const auto& [column, place] : plan.walks[walk]) {
            for (; at < column; ++at) f = mirror_field::next(f);
            found[place] = f;
        }
    }
    // A row id is the row's number counted from 1, encoded to be read as a field.
    for (const auto& [reference, place] : plan.rowIds) {
        MadeField& field = made[place];
        const std::int64_t id =
            std::int64_t{rowNumber(row, static_cast<std::size_t>(reference))} + 1;
        field[0] = MIRROR_INT64;
        std::memcpy(field.data() + 1, &id, sizeof id);
        found[place] = field.data();
    }
}

void SqlStatement::decodeInto(std::size_t i, const unsigned char** found, MadeField* made,
                              Field* out) const {
    fetchAhead(i, everyField_);
    findFields(rowAt(i), everyField_, found, made);
    for (std::size_t c = 0; c < sources_.size(); ++c) out[c] = decodedField(found[c], declared_[c]);
}

void SqlStatement::decodeRow() {
    decodeInto(position_, found_.data(), made_.data(), slots_.data());
    slotsAt_ = position_;
}

const SqlStatement::Field& SqlStatement::field(int field) {
    return fields()[static_cast<std::size_t>(field)];
}

std::span<const SqlStatement::Field> SqlStatement::fields() {
    if (ahead_ && position_ < rowCount()) {
        // A row's texts lie in the tables' copies, where no cache has them:
        // those of a row a few ahead are asked for as this one is read.
        for (const Field& f : ahead_->ifDecoded(position_ + FETCH_AHEAD))
            if (!f.bytes.empty()) __builtin_prefetch(f.bytes.data());
        return ahead_->row(position_);
    }
    if (slotsAt_ != position_) decodeRow();
    return slots_;
}

VariantType SqlStatement::type(int field) {
    return this->field(field).type;
}

std::int64_t SqlStatement::integer(int field) {
    return this->field(field).integer;
}

double SqlStatement::real(int field) {
    return this->field(field).real;
}

std::string_view SqlStatement::bytes(int field) {
    return this->field(field).bytes;
}

}  // namespace sarvello
