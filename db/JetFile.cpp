#include "db/JetFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <mdbtools.h>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "db/JetHeader.h"
#include "db/JetText.h"
#include "db/JetUsageMap.h"
#include "db/JetValues.h"
#include "db/LittleEndian.h"

namespace sarvello {
namespace {

constexpr int OFFSET_MASK = 0x1FFF;
constexpr int DELETED_FLAG = 0x8000;   // deleted, or the moved copy of an overflow row
constexpr int OVERFLOW_FLAG = 0x4000;  // the slot holds a pointer to the moved row
constexpr std::uint32_t LONG_VALUE_OWNER = 0x4C41564C;  // "LVAL" where a data page names its table
// Column types that libmdb does not name.
constexpr int FIXED_BINARY_TYPE = 0x11;   // binary longer than 255 bytes, fixed
constexpr int BIG_INT_TYPE = 0x13;        // 64-bit integer
constexpr int EXTENDED_DATE_TYPE = 0x14;  // date/time kept as 42 ASCII bytes
// In the byte after a JET 4 column's flags: the column is calculated.
constexpr unsigned char CALCULATED_FLAGS = 0xC0;
// Index pages name the table's definition page where data pages do.
constexpr unsigned char INDEX_NODE_PAGE = 0x03;
constexpr unsigned char INDEX_LEAF_PAGE = 0x04;
constexpr const char* REPAIR_ADVICE =
    "Aprire il database con Access e usare Compatta e ripristina database, poi ripetere la "
    "generazione.";

JetType jetTypeOf(int colType) {
    switch (colType) {
        case MDB_BOOL:
            return JetType::Boolean;
        case MDB_BYTE:
            return JetType::Byte;
        case MDB_INT:
            return JetType::Integer;
        case MDB_LONGINT:
            return JetType::Long;
        case MDB_MONEY:
            return JetType::Currency;
        case MDB_FLOAT:
            return JetType::Single;
        case MDB_DOUBLE:
            return JetType::Double;
        case MDB_DATETIME:
            return JetType::DateTime;
        case MDB_BINARY:
            return JetType::Binary;
        case MDB_TEXT:
            return JetType::Text;
        case MDB_OLE:
            return JetType::Ole;
        case MDB_MEMO:
            return JetType::Memo;
        case MDB_REPID:
            return JetType::Guid;
        case MDB_NUMERIC:
            return JetType::Decimal;
        case MDB_COMPLEX:
            return JetType::Complex;
        case FIXED_BINARY_TYPE:
            return JetType::Binary;
        case BIG_INT_TYPE:
            return JetType::BigInt;
        case EXTENDED_DATE_TYPE:
            return JetType::ExtendedDateTime;
        default:
            return JetType::Unknown;
    }
}

// The result types a calculated column can have.
bool calculable(JetType type) {
    switch (type) {
        case JetType::Boolean:
        case JetType::Byte:
        case JetType::Integer:
        case JetType::Long:
        case JetType::BigInt:
        case JetType::Currency:
        case JetType::Single:
        case JetType::Double:
        case JetType::DateTime:
        case JetType::Text:
        case JetType::Memo:
        case JetType::Guid:
        case JetType::Decimal:
            return true;
        default:
            return false;
    }
}

// What a column holds that the reader cannot decode, in the user's words;
// empty for one it can.
std::string undecodableKind(JetType type, bool calculated, int code) {
    const std::string codeText = " (codice " + std::to_string(code) + ")";
    if (calculated && !calculable(type))
        return "campo calcolato con un risultato di tipo" + codeText;
    if (type == JetType::Complex) return "campo a valori multipli o allegato";
    if (type == JetType::Unknown) return "tipo sconosciuto" + codeText;
    return {};
}

// Reads the first bytes of the file and tells what is wrong with it, if anything.
bool checkFile(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        error = "il file indicato non esiste.";
        return false;
    }
    if (ec == std::errc::permission_denied) {
        error = "non si hanno i permessi per raggiungere il file.";
        return false;
    }
    if (ec) {
        error = "il file indicato non è raggiungibile (" + ec.message() + ").";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        error = "il percorso indicato è una cartella, non un file di database.";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "il percorso indicato non è un file ordinario.";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == EACCES || errno == EPERM
                    ? "non si hanno i permessi per leggere il file."
                    : "il file non può essere aperto in lettura (" +
                          std::system_category().message(errno) + ").";
        return false;
    }
    std::array<unsigned char, 4096> page0{};
    std::size_t got = 0;
    bool readFailed = false;
    while (got < page0.size()) {
        const ssize_t n = ::read(fd, page0.data() + got, page0.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readFailed = true;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const auto fileSize = std::filesystem::file_size(path, ec);
    if (readFailed || ec) {
        error = "il file non può essere letto.";
        return false;
    }
    if (fileSize == 0) {
        error = "il file è vuoto.";
        return false;
    }
    const std::span<const unsigned char> header(page0.data(), got);
    if (!jetheader::hasSignature(header)) {
        error = "il file non è un database Microsoft Access (formato JET).";
        return false;
    }
    const std::size_t pageSize = jetheader::pageSize(header);
    // A JET file is a whole number of pages, at least up to the catalog's page.
    if (fileSize % pageSize != 0 || fileSize < 3 * pageSize) {
        error = "il file è incompleto o danneggiato (dimensione non valida per un database JET).";
        return false;
    }
    if (jetheader::hasDatabasePassword(header)) {
        error =
            "il database è protetto da una password di database; aprirlo senza password non è "
            "possibile.";
        return false;
    }
    return true;
}

MdbHandle* handle(void* p) {
    return static_cast<MdbHandle*>(p);
}

// True when the catalog table (its definition on page 2) has a page map that
// can be valid: libmdb reads the catalog by it without checking where its
// pages lie, and walks every page of the file when it does not know its kind.
bool catalogMapUsable(MdbHandle* mdb, std::uint64_t pageCount) {
    MdbCatalogEntry entry{};
    entry.mdb = mdb;
    entry.object_type = MDB_TABLE;
    entry.table_pg = 2;
    std::strcpy(entry.object_name, "MSysObjects");
    MdbTableDef* catalog = mdb_read_table(&entry);
    if (catalog == nullptr) return false;
    std::vector<std::uint32_t> pages;
    std::string problem;
    const bool usable =
        readUsageMap(mdb, catalog->usage_map, catalog->map_sz, pageCount, pages, problem);
    mdb_free_tabledef(catalog);
    return usable;
}

// The pages of the file libmdb has open, as its stream sees it; 0 when unknown.
std::uint64_t pagesInFile(MdbHandle* mdb) {
    struct stat st {};
    if (mdb->f == nullptr || mdb->f->stream == nullptr || fstat(fileno(mdb->f->stream), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size) / mdb->fmt->pg_size;
}

MdbTableDef* tableDef(void* p) {
    return static_cast<MdbTableDef*>(p);
}

// The second flags byte of each column in a JET 4 or later table definition,
// by column number (libmdb reads only the first). The definition goes on from
// page to page through each page's "next" pointer, past its 8-byte header.
std::map<int, unsigned char> columnExtraFlags(MdbHandle* mdb, MdbTableDef* def,
                                              std::uint64_t pageCount) {
    std::map<int, unsigned char> flags;
    if (IS_JET3(mdb)) return flags;
    const MdbFormatConstants& fmt = *mdb->fmt;
    const auto pageSize = static_cast<std::uint64_t>(fmt.pg_size);
    const std::uint64_t first =
        fmt.tab_cols_start_offset + std::uint64_t{def->num_real_idxs} * fmt.tab_ridx_entry_size;
    std::uint64_t page = def->entry->table_pg;
    std::uint64_t pageStart = 0;  // where the page's bytes lie in the definition
    std::uint64_t headerSize = 0;
    std::uint64_t steps = 0;
    for (unsigned int c = 0; c < def->num_cols; ++c) {
        const std::uint64_t block = first + std::uint64_t{c} * fmt.tab_col_entry_size;
        int number = -1;
        for (const std::uint64_t offset :
             {block + fmt.col_num_offset, block + fmt.col_flags_offset + 1}) {
            // Past this page: on to the next (a chain longer than the file loops).
            while (offset >= pageStart + pageSize - headerSize) {
                if (mdb_read_alt_pg(mdb, page) != fmt.pg_size || ++steps > pageCount) return flags;
                pageStart += pageSize - headerSize;
                headerSize = 8;
                page = readUint32(mdb->alt_pg_buf + 4);
                if (page == 0 || page >= pageCount) return flags;
            }
            if (mdb_read_alt_pg(mdb, page) != fmt.pg_size) return flags;
            const unsigned char byte = mdb->alt_pg_buf[offset - pageStart + headerSize];
            if (number < 0)
                number = byte;
            else
                flags.emplace(number, byte);
        }
    }
    return flags;
}

}  // namespace

std::string undecodableColumnText(std::string_view table, const JetColumn& column) {
    return "la colonna " + column.name + " della tabella " + std::string(table) +
           " non può essere letta: " + column.undecodable;
}

std::string jetNameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

JetFile::~JetFile() {
    close();
}

bool JetFile::open(const std::filesystem::path& path, std::string& error) {
    close();
    if (!checkFile(path, error)) return false;
    mdb_ = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (mdb_ == nullptr) {
        error = "il file non può essere aperto come database JET.";
        return false;
    }
    // libmdb reads the catalog without checking where its pages lie (and
    // follows a missing page map into a crash): check them first.
    if (!catalogMapUsable(handle(mdb_), pagesInFile(handle(mdb_))) ||
        mdb_read_catalog(handle(mdb_), MDB_TABLE) == nullptr) {
        close();
        error = "il catalogo delle tabelle non è leggibile: il file è danneggiato.";
        return false;
    }
    return true;
}

void JetFile::close() {
    tables_.clear();
    if (mdb_ != nullptr) {
        mdb_close(handle(mdb_));
        mdb_ = nullptr;
    }
}

JetFileIdentity JetFile::identity() const {
    struct stat st {};
    if (mdb_ == nullptr || handle(mdb_)->f == nullptr || handle(mdb_)->f->stream == nullptr ||
        fstat(fileno(handle(mdb_)->f->stream), &st) != 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::vector<JetRowCountNotice> JetFile::rowCountNotices() const {
    std::vector<JetRowCountNotice> notices;
    for (const auto& [key, table] : tables_)
        if (table->rowsBeyondCount() != 0)
            notices.push_back({table->name(), table->declaredRows(), table->rowsBeyondCount()});
    return notices;
}

JetTable* JetFile::findTable(std::string_view name) {
    if (mdb_ == nullptr) return nullptr;
    const std::string key = jetNameKey(name);
    if (auto it = tables_.find(key); it != tables_.end()) return it->second.get();
    for (unsigned int i = 0; i < handle(mdb_)->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(handle(mdb_)->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
        if (jetNameKey(entry->object_name) != key) continue;
        MdbTableDef* def = mdb_read_table(entry);
        if (def == nullptr)
            throw EngineError("la definizione della tabella " + key + " non è leggibile");
        if (mdb_read_columns(def) == nullptr) {
            mdb_free_tabledef(def);
            throw EngineError("le colonne della tabella " + key + " non sono leggibili");
        }
        auto table = std::make_unique<JetTable>(handle(mdb_), def);
        JetTable* raw = table.get();
        tables_.emplace(key, std::move(table));
        return raw;
    }
    return nullptr;
}

JetTable::JetTable(void* mdb, void* def) : mdb_(mdb), def_(def), name_(tableDef(def)->name) {
    const std::map<int, unsigned char> extraFlags =
        columnExtraFlags(handle(mdb), tableDef(def), pagesInFile(handle(mdb)));
    for (unsigned int i = 0; i < tableDef(def)->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(tableDef(def)->columns, i));
        const auto extra = extraFlags.find(col->col_num);
        JetColumn column{col->name, jetTypeOf(col->col_type), false, {}};
        column.calculated =
            extra != extraFlags.end() && (extra->second & CALCULATED_FLAGS) == CALCULATED_FLAGS;
        column.undecodable = undecodableKind(column.type, column.calculated, col->col_type);
        columns_.push_back(std::move(column));
    }
    fieldStore_.resize(sizeof(MdbField) * std::max<std::size_t>(1, columns_.size()));
    values_.resize(columns_.size());
    textStore_.resize(columns_.size());
}

JetTable::~JetTable() {
    mdb_free_tabledef(tableDef(def_));
}

bool JetTable::readPage(unsigned long page) {
    return mdb_read_pg(handle(mdb_), page) == static_cast<ssize_t>(handle(mdb_)->fmt->pg_size);
}

void JetTable::beginScan(std::size_t part, std::size_t parts) {
    pageCount_ = pagesInFile(handle(mdb_));
    std::string problem;
    if (!readUsageMap(mdb_, tableDef(def_)->usage_map, tableDef(def_)->map_sz, pageCount_, pages_,
                      problem))
        throw damage("la mappa delle pagine della tabella " + name_ + " " + problem);
    nextPage_ = pages_.size() * part / parts;
    endPage_ = pages_.size() * (part + 1) / parts;
    wholeScan_ = parts == 1;
    page_ = 0;
    slot_ = 0;
    slotCount_ = 0;
    rowsRead_ = 0;
    rowsBeyondCount_ = 0;
    movedRows_.clear();
    longValueRows_.clear();
}

EngineError JetTable::damage(const std::string& what) const {
    return EngineError(what + ": il file è danneggiato");
}

std::string JetTable::rowName(std::uint32_t page, int slot) const {
    return "la riga " + std::to_string(slot) + " della pagina " + std::to_string(page) +
           " della tabella " + name_;
}

bool JetTable::nextDataPage() {
    while (nextPage_ < endPage_) {
        page_ = pages_[nextPage_++];
        if (!readPage(page_))
            throw damage("impossibile leggere la pagina " + std::to_string(page_) +
                         " della tabella " + name_);
        if (!holdsTableRows(page_)) continue;
        slot_ = 0;
        slotCount_ = readUint16(handle(mdb_)->pg_buf + handle(mdb_)->fmt->row_count_offset);
        // A row number is one byte in every pointer to a row.
        if (slotCount_ > 256)
            throw damage("la pagina " + std::to_string(page_) + " della tabella " + name_ +
                         " dichiara " + std::to_string(slotCount_) + " righe");
        return true;
    }
    return false;
}

// The map names the pages the table owns: its data pages, and also its
// long-value and index pages (whose rows are not the table's) and perhaps
// those of its definition. A page of any other kind, or another table's, is
// damage: the rows it should hold are lost.
bool JetTable::holdsTableRows(std::uint32_t page) {
    const unsigned char* buffer = handle(mdb_)->pg_buf;
    const std::uint32_t owner = readUint32(buffer + 4);
    const std::uint32_t definition = static_cast<std::uint32_t>(tableDef(def_)->entry->table_pg);
    auto where = [&] { return "la pagina " + std::to_string(page) + " della tabella " + name_; };
    switch (buffer[0]) {
        case MDB_PAGE_DATA:
            if (owner == definition) return true;
            if (owner == LONG_VALUE_OWNER) return false;
            break;
        case INDEX_NODE_PAGE:
        case INDEX_LEAF_PAGE:
            if (owner == definition) return false;
            break;
        case MDB_PAGE_TABLE:
            if (inDefinitionChain(page)) return false;
            throw damage(where() + " è la definizione di un'altra tabella");
        default:
            throw damage(where() + " non è una pagina della tabella (tipo " +
                         std::to_string(buffer[0]) + ")");
    }
    throw damage(where() + " appartiene a un'altra tabella");
}

// Whether the page is one of those the table's definition takes (read
// through libmdb's second buffer, so that the page being scanned stays).
bool JetTable::inDefinitionChain(std::uint32_t page) {
    std::uint32_t next = static_cast<std::uint32_t>(tableDef(def_)->entry->table_pg);
    const auto pageSize = static_cast<ssize_t>(handle(mdb_)->fmt->pg_size);
    // A chain longer than the file has pages loops.
    for (std::uint64_t steps = 0; next != 0 && steps < pageCount_; ++steps) {
        if (next == page) return true;
        if (next >= pageCount_ || mdb_read_alt_pg(handle(mdb_), next) != pageSize ||
            handle(mdb_)->alt_pg_buf[0] != MDB_PAGE_TABLE)
            return false;
        next = readUint32(handle(mdb_)->alt_pg_buf + 4);
    }
    return false;
}

std::uint64_t JetTable::declaredRows() const {
    return tableDef(def_)->num_rows;
}

// The definition's count of rows is a figure the engine keeps loosely (a file
// Access wrote may count fewer than it holds). More rows than counted lose
// nothing; fewer may have been lost where no page shows it.
void JetTable::checkRowCount() {
    const std::uint64_t declared = declaredRows();
    rowsBeyondCount_ = rowsRead_ > declared ? rowsRead_ : 0;
    if (rowsRead_ >= declared) return;
    throw EngineError("la tabella " + name_ + " dichiara " + std::to_string(declared) +
                      " righe, ne sono state lette " + std::to_string(rowsRead_) +
                      ": le altre potrebbero essere andate perse. " + REPAIR_ADVICE);
}

bool JetTable::partsAgree(const std::vector<PartCounts>& parts) {
    std::uint64_t rows = 0;
    std::unordered_set<std::uint32_t> moved;
    std::unordered_set<std::uint32_t> longValues;
    for (const PartCounts& part : parts) {
        rows += part.rows;
        for (const std::uint32_t pointer : part.movedRows)
            if (!moved.insert(pointer).second) return false;
        for (const std::uint32_t pointer : part.longValueRows)
            if (!longValues.insert(pointer).second) return false;
    }
    if (rows < declaredRows()) return false;
    rowsBeyondCount_ = rows > declaredRows() ? rows : 0;
    return true;
}

bool JetTable::nextRow() {
    for (;;) {
        if (slot_ >= slotCount_) {
            if (nextDataPage()) continue;
            if (wholeScan_) checkRowCount();
            return false;
        }
        const int slot = slot_++;
        const unsigned char* buffer = handle(mdb_)->pg_buf;
        const int rowCountOffset = handle(mdb_)->fmt->row_count_offset;
        if (readUint16(buffer + rowCountOffset + 2 + 2 * slot) & DELETED_FLAG) continue;
        RowPlace row;
        if (!locateRow(slot, row)) throw badRow(page_, slot, row);
        if (!(row.flags & OVERFLOW_FLAG)) {
            decodeRow(row.start, row.size);
            ++rowsRead_;
            return true;
        }
        // The row moved: its slot holds where it lies now. Read it there, then come back.
        if (row.size < 4) throw damage(rowName(page_, slot) + " è un puntatore troppo corto");
        const std::uint32_t pointer = readUint32(buffer + row.start);
        const std::uint32_t from = page_;
        const std::uint32_t targetPage = pointer >> 8;
        const int targetSlot = static_cast<int>(pointer & 0xFF);
        if (targetPage >= pageCount_ || !readPage(targetPage) ||
            handle(mdb_)->pg_buf[0] != MDB_PAGE_DATA ||
            readUint32(handle(mdb_)->pg_buf + 4) != tableDef(def_)->entry->table_pg)
            throw damage(rowName(from, slot) + " punta alla pagina " + std::to_string(targetPage) +
                         ", che non è della tabella");
        RowPlace moved;
        if (!locateRow(targetSlot, moved)) throw badRow(targetPage, targetSlot, moved);
        // The moved row itself is flagged, so that no scan reads it in its own
        // place; and only its own slot leads to it.
        const std::string target = " punta alla riga " + std::to_string(targetSlot) +
                                   " della pagina " + std::to_string(targetPage);
        if (!(moved.flags & DELETED_FLAG))
            throw damage(rowName(from, slot) + target + ", che non è una riga spostata");
        if (!movedRows_.insert(pointer).second)
            throw damage(rowName(from, slot) + target + ", già letta per un'altra riga");
        decodeRow(moved.start, moved.size);
        ++rowsRead_;
        // The values are decoded into our own buffers, so the page can be read again.
        if (!readPage(page_))
            throw EngineError("impossibile rileggere la pagina " + std::to_string(page_) +
                              " della tabella " + name_);
        return true;
    }
}

bool JetTable::locateRow(int slot, RowPlace& row) const {
    const unsigned char* buffer = handle(mdb_)->pg_buf;
    const int rowCountOffset = handle(mdb_)->fmt->row_count_offset;
    const int pageSize = handle(mdb_)->fmt->pg_size;
    const int rows = readUint16(buffer + rowCountOffset);
    row = RowPlace{};
    if (slot >= rows) {
        row.outsidePage = true;
        return false;
    }
    const int offset = readUint16(buffer + rowCountOffset + 2 + 2 * slot);
    row.flags = offset & ~OFFSET_MASK;
    row.start = offset & OFFSET_MASK;
    const int end =
        slot == 0 ? pageSize : readUint16(buffer + rowCountOffset + 2 * slot) & OFFSET_MASK;
    // Between the page's slots and the page's end, and no further than where
    // the row before it begins.
    row.outsidePage = row.start < rowCountOffset + 2 + 2 * rows || row.start >= pageSize;
    if (row.outsidePage || end > pageSize || row.start >= end) return false;
    row.size = static_cast<std::size_t>(end - row.start);
    return true;
}

EngineError JetTable::badRow(std::uint32_t page, int slot, const RowPlace& row) const {
    return damage(rowName(page, slot) +
                  (row.outsidePage ? " è fuori dalla pagina" : " invade un'altra riga"));
}

void JetTable::decodeRow(int rowStart, std::size_t rowSize) {
    auto* fields = reinterpret_cast<MdbField*>(fieldStore_.data());
    if (columns_.empty()) return;
    if (mdb_crack_row(tableDef(def_), rowStart, rowSize, fields) < 0) throw damaged();
    // Every value must lie inside its row.
    const long rowEnd = rowStart + static_cast<long>(rowSize);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const MdbField& f = fields[i];
        if (f.is_null || (columns_[i].type == JetType::Boolean && !columns_[i].calculated))
            continue;
        if (f.value == nullptr || f.siz < 0 || f.start < rowStart || f.start + f.siz > rowEnd)
            throw damaged();
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) decodeField(i, &fields[i]);
}

// A field's value: its stored bytes (a long value's gathered from its pages,
// a calculated value's taken out of its wrapper), then decoded by its type.
void JetTable::decodeField(std::size_t column, const void* fieldPointer) {
    const auto& field = *static_cast<const MdbField*>(fieldPointer);
    const JetColumn& described = columns_[column];
    JetValue& value = values_[column];
    value = JetValue{};
    // Held as null: no statement may read it.
    if (!described.undecodable.empty()) return;
    if (described.type == JetType::Boolean && !described.calculated) {
        // A Boolean lives in the null mask: a set bit is true. It is never null.
        value.kind = JetValue::Kind::Integer;
        value.integer = field.is_null ? 0 : 1;
        return;
    }
    if (field.is_null) return;
    std::span<const unsigned char> stored;
    if (field.value != nullptr && field.siz > 0)
        stored = {static_cast<const unsigned char*>(field.value),
                  static_cast<std::size_t>(field.siz)};
    if (described.type == JetType::Memo || described.type == JetType::Ole) {
        if (stored.size() < MDB_MEMO_OVERHEAD) return;
        stored = readLongValue(stored);
    }
    if (described.calculated) stored = jetvalue::unwrapCalculated(stored);
    decodeStored(column, stored, field.start);
}

namespace {

template <typename T>
T storedAs(std::span<const unsigned char> stored) {
    T v;
    std::memcpy(&v, stored.data(), sizeof v);
    return v;
}

}  // namespace

// start: where the stored bytes lie in libmdb's page buffer, for the one
// type libmdb decodes there (a decimal that is not calculated).
void JetTable::decodeStored(std::size_t column, std::span<const unsigned char> stored, int start) {
    JetValue& value = values_[column];
    const JetType type = columns_[column].type;
    auto integer = [&](std::int64_t v) {
        value.kind = JetValue::Kind::Integer;
        value.integer = v;
    };
    auto real = [&](double v) {
        value.kind = JetValue::Kind::Real;
        value.real = v;
    };
    // A fixed-size value shorter than its type stays null.
    auto fits = [&](std::size_t bytes) { return stored.size() >= bytes; };
    switch (type) {
        case JetType::Boolean:  // calculated: a byte, not the null mask
            if (fits(1)) integer(stored[0] != 0 ? 1 : 0);
            return;
        case JetType::Byte:
            if (fits(1)) integer(stored[0]);
            return;
        case JetType::Integer:
            if (fits(2)) integer(storedAs<std::int16_t>(stored));
            return;
        case JetType::Long:
        case JetType::Complex:
            if (fits(4)) integer(storedAs<std::int32_t>(stored));
            return;
        case JetType::BigInt:
            if (fits(8)) integer(storedAs<std::int64_t>(stored));
            return;
        case JetType::Currency:
            if (fits(8)) real(static_cast<double>(storedAs<std::int64_t>(stored)) / 10000.0);
            return;
        case JetType::Single:
            if (fits(4)) real(storedAs<float>(stored));
            return;
        case JetType::Double:
            if (fits(8)) real(storedAs<double>(stored));
            return;
        case JetType::DateTime:
        case JetType::ExtendedDateTime: {
            if (type == JetType::DateTime && !fits(8)) return;
            double v = type == JetType::DateTime ? storedAs<double>(stored)
                                                 : jetvalue::extendedDate(stored);
            // The engine keeps no NaN (it would turn into a null); a date that
            // is not a number stays a date that cannot be split.
            if (std::isnan(v)) v = -HUGE_VAL;
            real(v);
            return;
        }
        case JetType::Decimal:
            if (columns_[column].calculated) {
                real(jetvalue::calculatedDecimal(stored));
            } else if (fits(17)) {
                auto* col =
                    static_cast<MdbColumn*>(g_ptr_array_index(tableDef(def_)->columns, column));
                char* s = mdb_numeric_to_string(handle(mdb_), start, col->col_scale, col->col_prec);
                real(std::strtod(s, nullptr));
                g_free(s);
            }
            return;
        case JetType::Guid:
            if (!fits(16)) return;
            textStore_[column] = jetvalue::guidText(stored);
            value.kind = JetValue::Kind::Text;
            value.bytes = textStore_[column];
            return;
        case JetType::Text:
        case JetType::Memo:
            setText(column, stored);
            return;
        case JetType::Binary:
        case JetType::Ole:
        case JetType::Unknown:
            setBytes(column, JetValue::Kind::Blob, stored);
            return;
    }
}

void JetTable::setText(std::size_t column, std::span<const unsigned char> stored) {
    std::string& text = textStore_[column];
    if (IS_JET3(handle(mdb_))) {
        // JET 3 stores single-byte text in the database's code page,
        // Windows-1252 for the databases this program reads.
        text.assign(stored.begin(), stored.end());
    } else {
        decodeUnicodeText(stored.data(), stored.size(), text);
    }
    values_[column].kind = JetValue::Kind::Text;
    values_[column].bytes = text;
}

void JetTable::setBytes(std::size_t column, JetValue::Kind kind,
                        std::span<const unsigned char> bytes) {
    textStore_[column].assign(bytes.begin(), bytes.end());
    values_[column].kind = kind;
    values_[column].bytes = textStore_[column];
}

namespace {

// The row a long-value pointer (page << 8 | row) names, in libmdb's second
// page buffer. mdb_find_pg_row accepts any row number and leaves the flags in
// the offset: a row the page does not have, or that is not wholly on it, is
// refused here rather than read as whatever bytes lie there.
bool findPointedRow(MdbHandle* mdb, std::uint32_t pointer, const unsigned char*& row,
                    std::size_t& size) {
    void* buf = nullptr;
    int start = 0;
    std::size_t len = 0;
    if (mdb_find_pg_row(mdb, static_cast<int>(pointer), &buf, &start, &len) != 0) return false;
    const auto* page = static_cast<const unsigned char*>(buf);
    const int rowCountOffset = mdb->fmt->row_count_offset;
    const auto pageSize = static_cast<std::size_t>(mdb->fmt->pg_size);
    const int rows = readUint16(page + rowCountOffset);
    const auto headerEnd = static_cast<std::size_t>(rowCountOffset + 2 + 2 * std::max(rows, 0));
    if (static_cast<int>(pointer & 0xFF) >= rows || start < 0 ||
        static_cast<std::size_t>(start) < headerEnd || static_cast<std::size_t>(start) > pageSize ||
        len > pageSize - static_cast<std::size_t>(start))
        return false;
    row = page + start;
    size = len;
    return true;
}

}  // namespace

// Each long-value row belongs to one value: read a second time in one scan,
// it is a chain that loops or two values that share their data, and either
// would multiply the bytes read without end.
void JetTable::takeLongValueRow(std::uint32_t pointer) {
    if (!longValueRows_.insert(pointer).second)
        throw damage("la riga " + std::to_string(pointer & 0xFF) + " della pagina " +
                     std::to_string(pointer >> 8) + ", parte di un valore lungo della tabella " +
                     name_ + ", è letta due volte");
}

// A memo or OLE value: a 12-byte header whose first word gives the length and
// where the data lies (in the row, in one long-value row, or in a chain).
// The bytes gathered stay until the next value is read.
std::span<const unsigned char> JetTable::readLongValue(std::span<const unsigned char> header) {
    const std::uint32_t word0 = readUint32(header.data());
    std::uint32_t pointer = readUint32(header.data() + 4);
    const std::uint32_t length = word0 & 0x3FFFFFFF;
    longValue_.clear();
    if (word0 & 0x80000000) {
        longValue_.assign(header.begin() + MDB_MEMO_OVERHEAD, header.end());
    } else if (word0 & 0x40000000) {
        const unsigned char* p = nullptr;
        std::size_t len = 0;
        if (!findPointedRow(handle(mdb_), pointer, p, len))
            throw EngineError("valore lungo non leggibile nella tabella " + name_);
        takeLongValueRow(pointer);
        longValue_.assign(p, p + std::min<std::size_t>(len, length));
    } else if ((word0 & 0xC0000000) == 0) {
        while (pointer != 0 && longValue_.size() < length) {
            const unsigned char* p = nullptr;
            std::size_t len = 0;
            if (!findPointedRow(handle(mdb_), pointer, p, len) || len < 4)
                throw EngineError("valore lungo non leggibile nella tabella " + name_);
            takeLongValueRow(pointer);
            pointer = readUint32(p);
            const std::size_t take = std::min<std::size_t>(len - 4, length - longValue_.size());
            longValue_.insert(longValue_.end(), p + 4, p + 4 + take);
        }
    }
    return longValue_;
}

}  // namespace sarvello
