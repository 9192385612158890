/*
 * Copies a JET table's rows into memory blocks, each row a run of packed fields, and serves them
 * to SQLite as a virtual table. The copy is made when a statement first filters the table, from
 * rows read ahead if there are some, else by a scan. The planner's choice in bestIndex reaches
 * filter as idxNum: a column to look up by equality, or -1 for every row. The cursor then walks
 * either the row numbers found or the whole table, and column hands out texts and blobs by pointer
 * into the blocks, so the mirror must outlive the statements reading it.
 */
#include "db/JetMirror.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "db/MirrorPrefetch.h"

namespace sarvello {
namespace {

bool isTextType(JetType type) {
    return type == JetType::Text || type == JetType::Memo;
}

// The kind a value is held as: the engine holds no NaN, and a value it is
// given as NaN reads as null.
JetValue::Kind heldKind(const JetValue& v) {
    return v.kind == JetValue::Kind::Real && std::isnan(v.real) ? JetValue::Kind::Null : v.kind;
}

// Must agree with putHeld kind by kind: the sum of these sizes is the room a row gets, and putHeld
// writes into it without checking.
std::size_t heldSize(const JetValue& v) {
    switch (heldKind(v)) {
        case JetValue::Kind::Null:
            return mirror_field::NULL_SIZE;
        case JetValue::Kind::Integer:
            return mirror_field::integerSize(v.integer);
        case JetValue::Kind::Real:
            return mirror_field::realSize(v.real);
        case JetValue::Kind::Text:
            return mirror_field::bytesSize(MIRROR_TEXT, v.bytes.size());
        case JetValue::Kind::Blob:
            break;
    }
    return mirror_field::bytesSize(MIRROR_BLOB, v.bytes.size());
}

// Returns where the next field goes, so a row's fields lie end to end in column order and can only
// be found by walking from the first.
unsigned char* putHeld(unsigned char* p, const JetValue& v) {
    switch (heldKind(v)) {
        case JetValue::Kind::Null:
            return mirror_field::putNull(p);
        case JetValue::Kind::Integer:
            return mirror_field::putInteger(p, v.integer);
        case JetValue::Kind::Real:
            return mirror_field::putReal(p, v.real);
        case JetValue::Kind::Text:
            return mirror_field::putBytes(p, MIRROR_TEXT, v.bytes);
        case JetValue::Kind::Blob:
            break;
    }
    return mirror_field::putBytes(p, MIRROR_BLOB, v.bytes);
}

}  // namespace

// Gives a row its room and records where it is, as one 32-bit number: the block's number in the
// high bits, the byte within the block in the low BLOCK_BITS. A row at byte 40 of block 2 is 2 <<
// BLOCK_BITS | 40. The block number is checked before the cast narrows it.
unsigned char* JetMirror::place(Rows& rows, std::size_t size, const std::string& table) {
    unsigned char* room = rows.blocks.allocate(size);
    const std::size_t block = rows.blocks.blockCount() - 1;
    if (block >= MAX_BLOCKS) throw EngineError("tabella troppo grande: " + table);
    rows.offsets.push_back(static_cast<std::uint32_t>(
        block << BLOCK_BITS | static_cast<std::size_t>(room - rows.blocks.block(block))));
    return room;
}

namespace {

// Each row as the scan gives it, appended to rows.
struct RowAppender {
    JetMirror::Rows& rows;
    const JetTable& table;
    const std::atomic<bool>* stop;
    template <typename Place>
    void add(const std::vector<JetValue>& values, Place place) {
        // Looked at once per row, so a stop takes effect at the next row. Relaxed order is enough,
        // as the flag guards no other data.
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            throw EngineError("lettura interrotta");
        // The row's size first: the storage then grows once per row.
        std::size_t size = 0;
        for (const JetValue& v : values) size += heldSize(v);
        unsigned char* p = place(rows, size, table.name());
        // The bytes of a text or blob last only until the scan's next row, so they are copied now.
        for (const JetValue& v : values) p = putHeld(p, v);
    }
};

}  // namespace

JetMirror::Rows JetMirror::read(JetTable& table, const std::atomic<bool>* stop) {
    Rows rows;
    RowAppender appender{rows, table, stop};
    table.scan([&](const std::vector<JetValue>& values) { appender.add(values, place); });
    // Lookups hold row numbers as 32-bit integers, so a table with more rows cannot be served.
    if (rows.offsets.size() > std::numeric_limits<std::uint32_t>::max())
        throw EngineError("tabella troppo grande: " + table.name());
    rows.offsets.shrink_to_fit();
    // Kept with the rows because they may have been read through another handle, whose JetTable is
    // not the one the mirror asks later.
    rows.rowsBeyondCount = table.rowsBeyondCount();
    return rows;
}

// Reads one part into blocks of its own, numbered from 0. The total row limit and the count of
// rows beyond the definition concern the whole table, so they are left to joinParts.
JetMirror::Part JetMirror::readPart(JetTable& table, std::size_t part, std::size_t parts,
                                    const std::atomic<bool>* stop) {
    Part read;
    RowAppender appender{read.rows, table, stop};
    read.counts = table.scanPart(
        part, parts, [&](const std::vector<JetValue>& values) { appender.add(values, place); });
    return read;
}

// Joins parts into what one whole scan would have given. They must come in part order, since row
// numbers follow it. Gives nothing when the parts disagree or the sum exceeds a limit that each
// part alone may keep.
std::optional<JetMirror::Rows> JetMirror::joinParts(JetTable& table, std::vector<Part> parts) {
    std::vector<JetTable::PartCounts> counts;
    std::size_t blocks = 0;
    std::size_t rowCount = 0;
    for (Part& part : parts) {
        // Only the counts are moved out here; the rows stay in place for the second loop.
        counts.push_back(std::move(part.counts));
        blocks += part.rows.blocks.blockCount();
        rowCount += part.rows.offsets.size();
    }
    if (!table.partsAgree(counts) || blocks > MAX_BLOCKS ||
        rowCount > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    Rows whole;
    whole.offsets.reserve(rowCount);
    for (Part& part : parts) {
        // A row's place names its block: the blocks before move it on.
        const auto shift = static_cast<std::uint32_t>(whole.blocks.blockCount() << BLOCK_BITS);
        // With 3 blocks already joined, a row in this part's block 0 moves to block 3, and its
        // byte within the block is unchanged. The shift must be taken before the append below
        // raises the block count.
        for (const std::uint32_t at : part.rows.offsets) whole.offsets.push_back(at + shift);
        part.rows.offsets = {};
        whole.blocks.append(std::move(part.rows.blocks));
    }
    // Set by partsAgree above, which notes the figure on the table when the parts agree.
    whole.rowsBeyondCount = table.rowsBeyondCount();
    return whole;
}

// Does its work once. If the read throws, filled_ stays false and the next call tries again.
void JetMirror::fill() {
    if (filled_) return;
    std::optional<Rows> ahead;
    if (ahead_ != nullptr) ahead = ahead_->take(table_.name());
    take(ahead ? std::move(*ahead) : read(table_));
}

void JetMirror::take(Rows rows) {
    rows_ = std::move(rows);
    rowCount_ = rows_.offsets.size();
    columnCount_ = table_.columns().size();
    // When the rows came through another handle, this table has not scanned them itself and would
    // otherwise report no excess.
    table_.noteRowsBeyondCount(rows_.rowsBeyondCount);
    indexes_.resize(columnCount_);
    // Last, so that a failure in the steps above does not leave a half-filled mirror marked as
    // filled.
    filled_ = true;
}

// Only columns held as texts or integers have a lookup; the others, such as reals and dates, are
// left to a scan.
bool JetMirror::indexable(std::size_t c) const {
    const JetType type = table_.columns()[c].type;
    return isTextType(type) || isIntegerType(type);
}

void JetMirror::buildIndex(std::size_t c) {
    Index& index = indexes_[c];
    index.texts.build(*this, c, MirrorKind::Text);
    index.integers.build(*this, c, MirrorKind::Integer);
    // Set after both builds, so a build that throws is not taken for a finished one.
    index.built = true;
}

// The mirror must be filled first, as that sizes indexes_. The first lookup on a column pays for
// building its index. Rows are found by hash alone, so a row whose text differs but hashes alike
// may be among them; the caller must compare the values.
std::span<const std::uint32_t> JetMirror::rowsWithText(std::size_t c, std::string_view text) {
    if (!indexes_[c].built) buildIndex(c);
    return indexes_[c].texts.rowsFor(ColumnLookup::hashOfText(text));
}

// Finds rows by hash as rowsWithText does, with the same need to fill first and to compare
// afterwards.
std::span<const std::uint32_t> JetMirror::rowsWithInteger(std::size_t c, std::int64_t value) {
    if (!indexes_[c].built) buildIndex(c);
    return indexes_[c].integers.rowsFor(ColumnLookup::hashOfInteger(value));
}

namespace {

// Borrows the mirror: disconnecting deletes this object and leaves the mirror alone.
struct MirrorVtab : sqlite3_vtab {
    JetMirror* mirror;
};

struct MirrorCursor : sqlite3_vtab_cursor {
    std::span<const std::uint32_t> rows;  // those looked up, when lookedUp
    bool lookedUp = false;
    // An index into rows after a lookup, otherwise the row number itself; end is the first
    // position past the last in either case.
    std::size_t position = 0;
    std::size_t end = 0;
    // The field last read: columns are mostly read in order, so the next one
    // is found from here.
    std::size_t fieldRow = SIZE_MAX;
    // field points at the start of this column's field in fieldRow. The SIZE_MAX above matches no
    // row, so the first read starts from a row's beginning.
    std::size_t fieldColumn = 0;
    const unsigned char* field = nullptr;
};

MirrorVtab* vtabOf(sqlite3_vtab_cursor* cursor) {
    return static_cast<MirrorVtab*>(cursor->pVtab);
}

// Takes the mirror and the schema from the context, not from the module arguments, so both must be
// set before the statement that creates the table runs.
int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** error) {
    auto* context = static_cast<JetMirrorModuleContext*>(aux);
    if (context->pendingMirror == nullptr) {
        *error = sqlite3_mprintf("tabella non disponibile");
        return SQLITE_ERROR;
    }
    const int rc = sqlite3_declare_vtab(db, context->pendingSchema.c_str());
    if (rc != SQLITE_OK) return rc;
    auto* vtab = new (std::nothrow) MirrorVtab{};
    if (vtab == nullptr) return SQLITE_NOMEM;
    vtab->mirror = context->pendingMirror;
    *out = vtab;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab) {
    delete static_cast<MirrorVtab*>(vtab);
    return SQLITE_OK;
}

// idxNum: the column of the equality used for the lookup, or -1 for a scan.
int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    const JetMirror& mirror = *static_cast<MirrorVtab*>(vtab)->mirror;
    int chosen = -1;
    for (int i = 0; i < info->nConstraint && chosen < 0; ++i) {
        const auto& c = info->aConstraint[i];
        // A negative iColumn is the row id, which has no lookup. A constraint is not usable when
        // its value is not yet known in the join order being tried.
        if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.iColumn >= 0 &&
            mirror.indexable(static_cast<std::size_t>(c.iColumn)))
            chosen = i;
    }
    if (chosen >= 0) {
        // The engine still checks the equality itself (omit stays 0).
        info->aConstraintUsage[chosen].argvIndex = 1;
        // For an equality on column 3 with value 5, filter receives idxNum 3 and, through
        // argvIndex 1, the 5 as argv[0].
        info->idxNum = info->aConstraint[chosen].iColumn;
        info->estimatedCost = 10;
        info->estimatedRows = 10;
    } else {
        info->idxNum = -1;
        // Fixed guesses that only have to rank a lookup far below a scan; planning does not make
        // the mirror read its table.
        info->estimatedCost = 1e6;
        info->estimatedRows = 1000000;
    }
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new (std::nothrow) MirrorCursor{};
    return *out ? SQLITE_OK : SQLITE_NOMEM;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete static_cast<MirrorCursor*>(cursor);
    return SQLITE_OK;
}

int startScan(sqlite3_vtab_cursor* base, int idxNum, int argc, sqlite3_value** argv) {
    auto* cursor = static_cast<MirrorCursor*>(base);
    JetMirror& mirror = *vtabOf(base)->mirror;
    // Before rowCount and the lookups, which need the rows in place.
    mirror.fill();
    // The engine may filter one cursor many times, as for each outer row of a join, so the last
    // lookup must not carry over.
    cursor->lookedUp = false;
    cursor->position = 0;
    cursor->end = mirror.rowCount();
    if (idxNum >= 0 && argc == 1) {
        const auto column = static_cast<std::size_t>(idxNum);
        const bool text = mirror.table().columns()[column].type == JetType::Text ||
                          mirror.table().columns()[column].type == JetType::Memo;
        switch (sqlite3_value_type(argv[0])) {
            case SQLITE_NULL:
                // An equality with null is true of no row, so the scan is empty.
                cursor->rows = {};
                cursor->lookedUp = true;
                break;
            case SQLITE_TEXT:
                // A text sought in an integer column is not looked up, since the engine's
                // comparison may convert between the kinds and a hash of the bytes would miss such
                // matches.
                if (text) {
                    // The bytes as they are: asking for a text would make the
                    // engine copy a value of ours to end it with a zero.
                    const auto* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));
                    cursor->rows = mirror.rowsWithText(
                        column, {p, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))});
                    cursor->lookedUp = true;
                }
                break;
            case SQLITE_INTEGER:
                // An integer sought in a text column falls back to every row, for the same reason.
                if (!text) {
                    cursor->rows = mirror.rowsWithInteger(column, sqlite3_value_int64(argv[0]));
                    cursor->lookedUp = true;
                }
                break;
            default:
                break;  // another kind of value: every row, the engine compares
        }
        if (cursor->lookedUp) cursor->end = cursor->rows.size();
    }
    return SQLITE_OK;
}

// Called from inside the engine, so nothing may be thrown through it: the
// copy and the lookup index are built here when a statement needs them.
int filter(sqlite3_vtab_cursor* base, int idxNum, const char*, int argc, sqlite3_value** argv) {
    try {
        return startScan(base, idxNum, argc, argv);
    } catch (const EngineError& e) {
        // SQLite owns this message and frees it with its own allocator, so the old one is released
        // and the new one made by sqlite3_mprintf. The "%s" keeps a percent sign in the text from
        // being read as a format.
        sqlite3_free(base->pVtab->zErrMsg);
        base->pVtab->zErrMsg = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

int next(sqlite3_vtab_cursor* base) {
    ++static_cast<MirrorCursor*>(base)->position;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base) {
    const auto* cursor = static_cast<MirrorCursor*>(base);
    return cursor->position >= cursor->end;
}

// Valid only while eof is false. With rows {4, 9} and position 1 it gives 9; without a lookup,
// position 1 is row 1.
std::size_t currentRow(const MirrorCursor* cursor) {
    return cursor->lookedUp ? cursor->rows[cursor->position] : cursor->position;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int c) {
    auto* cursor = static_cast<MirrorCursor*>(base);
    const std::size_t row = currentRow(cursor);
    const auto wanted = static_cast<std::size_t>(c);
    // Fields can only be walked forwards. From column 2, column 5 is three steps on, but column 1
    // means starting the row again.
    if (cursor->fieldRow != row || cursor->fieldColumn > wanted) {
        cursor->fieldRow = row;
        cursor->fieldColumn = 0;
        cursor->field = vtabOf(base)->mirror->row(row);
    }
    for (; cursor->fieldColumn < wanted; ++cursor->fieldColumn)
        cursor->field = mirror_field::next(cursor->field);
    const unsigned char* f = cursor->field;
    switch (mirror_field::kind(f)) {
        case MirrorKind::Null:
            sqlite3_result_null(context);
            break;
        case MirrorKind::Integer:
            sqlite3_result_int64(context, mirror_field::integer(f));
            break;
        case MirrorKind::Real:
            sqlite3_result_double(context, mirror_field::real(f));
            break;
        case MirrorKind::Text: {
            // SQLITE_STATIC makes the engine use these bytes without copying them, so the blocks
            // must not move or be freed while it may still read them.
            const std::string_view bytes = mirror_field::bytes(f);
            // A text of no bytes still needs a pointer, or it would read as null.
            sqlite3_result_text(context, bytes.empty() ? "" : bytes.data(),
                                static_cast<int>(bytes.size()), SQLITE_STATIC);
            break;
        }
        case MirrorKind::Blob: {
            const std::string_view bytes = mirror_field::bytes(f);
            sqlite3_result_blob(context, bytes.empty() ? "" : bytes.data(),
                                static_cast<int>(bytes.size()), SQLITE_STATIC);
        }
    }
    return SQLITE_OK;
}

// After a lookup too, this is the row's place in the table and not in the list found, so a row has
// the same id whichever plan reached it.
int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
    // Storage order, counted from 1 as a table's own row ids are.
    *out = static_cast<sqlite3_int64>(currentRow(static_cast<MirrorCursor*>(base))) + 1;
    return SQLITE_OK;
}

// With no xUpdate the table is read-only to SQL. Creating and connecting are the same function
// because the virtual table keeps no storage of its own in the database.
const sqlite3_module MODULE = {
    /* iVersion */ 0,
    /* xCreate */ connect,
    /* xConnect */ connect,
    /* xBestIndex */ bestIndex,
    /* xDisconnect */ disconnect,
    /* xDestroy */ disconnect,
    /* xOpen */ open,
    /* xClose */ close,
    /* xFilter */ filter,
    /* xNext */ next,
    /* xEof */ eof,
    /* xColumn */ column,
    /* xRowid */ rowid,
    /* xUpdate */ nullptr,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

// The context is borrowed: no destructor is given, so the caller must keep it alive as long as the
// connection can use the module.
int registerJetMirrorModule(sqlite3* db, JetMirrorModuleContext* context) {
    return sqlite3_create_module_v2(db, "jetmirror", &MODULE, context, nullptr);
}

}  // namespace sarvello
