#include "tools/jet/JetWriter.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "tools/jet/Catalog.h"
#include "tools/jet/HeaderPage.h"
#include "tools/jet/PageFile.h"
#include "tools/jet/RowEncoder.h"
#include "tools/jet/Schema.h"
#include "tools/jet/TableDefinition.h"

// Page plan: 0 header, 1 usage maps, 2 the catalog's definition, then for each
// table its definition page followed by its data pages (long-value pages in
// between, where memos need them), then the catalog's data pages.

namespace jet {

namespace {

struct WrittenTable {
    TableLayout layout;
    std::uint32_t definitionPage = 0;
    std::vector<std::uint32_t> dataPages;
    std::uint32_t liveRows = 0;
    std::optional<std::uint32_t> declaredRows;
};

// A row that moved: its slot keeps a pointer to where the row now lives.
struct MovedRow {
    RowPlace pointerSlot;
    Bytes row;
};

void writeRows(PageFile& file, LongValueStore& longValues, const nlohmann::json& rows,
               const std::vector<bool>& deleted, const std::vector<bool>& overflow,
               WrittenTable& table) {
    RowStore data(file, table.definitionPage);
    RowEncoder encoder(table.layout, longValues);
    std::vector<MovedRow> moved;
    Bytes row;
    static const std::uint8_t placeholder[4] = {};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        encoder.encode(rows[r], r, row);
        if (!deleted.empty() && deleted[r]) {
            // Both flags: 0x8000 says deleted to readers that follow the format's
            // description; libmdb and mdb-reader skip only slots with 0x4000.
            data.add(row, deletedFlag | pointerFlag);
            continue;
        }
        ++table.liveRows;
        if (!overflow.empty() && overflow[r]) {
            moved.push_back({data.add(placeholder, sizeof placeholder, pointerFlag), row});
        } else {
            data.add(row);
        }
    }
    data.flush();
    // Moved rows live on pages after the table's others, as when an update
    // finds no room on its page; they are flagged so that a scan that follows
    // pointers does not read them twice. libmdb and mdb-reader skip the pointer
    // slots and read the moved rows where they lie, after all the others.
    std::vector<RowPlace> targets;
    for (const auto& m : moved) targets.push_back(data.add(m.row, deletedFlag));
    data.flush();
    for (std::size_t i = 0; i < moved.size(); ++i) {
        put32(file.page(moved[i].pointerSlot.page) + moved[i].pointerSlot.offset,
              targets[i].pointer());
    }
    table.dataPages = data.pages();
}

void save(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& output) {
    auto temporary = output;
    temporary += ".partial";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) throw JetError("cannot create " + temporary.string());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ec);
        throw JetError("cannot write " + output.string());
    }
    std::filesystem::rename(temporary, output, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        throw JetError("cannot write " + output.string() + ": " + ec.message());
    }
}

std::vector<std::uint8_t> build(const nlohmann::json& description) {
    const std::vector<TableSpec> schema = readSchema(description);

    HeaderProtection protection;
    if (auto p = description.find("password"); p != description.end()) {
        if (!p->is_string() || p->get<std::string>().size() > 20)
            throw JetError("\"password\" must be a string of at most 20 characters");
        protection.password = p->get<std::string>();
    }
    if (auto k = description.find("databaseKey"); k != description.end()) {
        if (!k->is_number_unsigned() || k->get<std::uint64_t>() > 0xFFFFFFFF)
            throw JetError("\"databaseKey\" must be a 32-bit unsigned number");
        protection.databaseKey = k->get<std::uint32_t>();
    }

    std::uint32_t version = 1;
    if (auto v = description.find("version"); v != description.end()) {
        if (!v->is_number_integer() || v->get<std::int64_t>() < 1 || v->get<std::int64_t>() > 6)
            throw JetError("\"version\" must be a format version from 1 to 6");
        version = v->get<std::uint32_t>();
    }

    PageFile file;
    writeHeaderPage(file.page(file.allocate()), protection, version);
    const std::uint32_t mapPage = file.allocate();
    file.allocate();  // catalogPage
    LongValueStore longValues(file);

    std::vector<WrittenTable> tables;
    std::vector<CatalogTable> entries;
    for (const auto& described : schema) {
        WrittenTable table;
        table.layout = described.layout;
        table.definitionPage = file.allocate();
        table.declaredRows = described.declaredRows;
        writeRows(file, longValues, *described.rows, described.deleted, described.overflow, table);
        entries.push_back({table.layout.name, table.definitionPage});
        tables.push_back(std::move(table));
    }

    WrittenTable catalog;
    catalog.layout = catalogLayout();
    catalog.definitionPage = catalogPage;
    writeRows(file, longValues, catalogRows(entries), {}, {}, catalog);
    longValues.flush();
    tables.push_back(std::move(catalog));

    RowStore maps(file, 0, mapPage);
    for (auto& table : tables) {
        TableStats stats;
        stats.rowCount = table.declaredRows.value_or(table.liveRows);
        stats.usedMap = maps.add(usageMap(file, table.dataPages)).pointer();
        stats.freeMap = maps.add(usageMap(file, {})).pointer();
        table.layout.system = table.definitionPage == catalogPage;
        writeTableDefinition(file, table.definitionPage, table.layout, stats);
    }
    maps.flush();
    if (protection.databaseKey != 0)
        for (std::uint32_t n = 1; n < file.pageCount(); ++n)
            encryptPage(file.page(n), pageSize, n, protection.databaseKey);
    return file.bytes();
}

// With SARVELLO_COLLECT_DATABASES set to a folder, every database written is
// also copied there, so that a run of the suite leaves each of its databases
// for a comparison of two builds' conversions (bench/compare-outputs).
void collect(const std::filesystem::path& written) {
    const char* folder = std::getenv("SARVELLO_COLLECT_DATABASES");
    if (folder == nullptr || *folder == '\0') return;
    static std::atomic<int> count{0};
    const std::string name = std::to_string(::getpid()) + "-" + std::to_string(count++) + "-" +
                             written.filename().string();
    std::error_code ec;
    std::filesystem::copy_file(written, std::filesystem::path(folder) / name, ec);
}

}  // namespace

void writeDatabase(const nlohmann::json& description, const std::filesystem::path& output) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = build(description);
    } catch (const JetError&) {
        // A stale file of an earlier run must not pass for this one's result.
        std::error_code ec;
        std::filesystem::remove(output, ec);
        throw;
    }
    save(bytes, output);
    collect(output);
}

}  // namespace jet
