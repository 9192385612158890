/*
 * Gives the tests a temporary folder and two ways to read a written database back: libmdb, called
 * in this process, and mdb-reader, run as a Node.js script whose JSON dump is parsed. The libmdb
 * functions each open the file anew through Handle and copy what they need before it closes, so
 * results do not depend on an open database. Failures to open or read are thrown as
 * std::runtime_error, which fails the calling test. Call mdbReaderUnavailable() before
 * readWithMdbReader(), which does not check for Node.js or the package itself.
 */
#include "JetTestSupport.h"

#include <mdbtools.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace jettest {

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("jet-test-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

// Uses the overload with an error code because a destructor must not throw; a folder that cannot
// be removed is left behind silently.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

struct Handle {
    explicit Handle(const std::filesystem::path& file) : mdb(mdb_open(file.c_str(), MDB_NOFLAGS)) {
        if (!mdb) throw std::runtime_error("libmdb cannot open " + file.string());
        // Sets how much libmdb may write into a bound buffer. The buffers in readWithLibmdb are
        // sized from the same 1 << 20, so the two must change together.
        mdb_set_bind_size(mdb, 1 << 20);
        mdb_set_date_fmt(mdb, "%Y-%m-%dT%H:%M:%S");
        if (!mdb_read_catalog(mdb, MDB_TABLE)) throw std::runtime_error("no catalog");
    }
    ~Handle() { mdb_close(mdb); }
    MdbHandle* mdb;
};

}  // namespace

std::vector<std::string> libmdbUserTables(const std::filesystem::path& file) {
    Handle h(file);
    std::vector<std::string> names;
    for (unsigned i = 0; i < h.mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h.mdb->catalog, i));
        if (mdb_is_user_table(entry)) names.emplace_back(entry->object_name);
    }
    return names;
}

LibmdbTable readWithLibmdb(const std::filesystem::path& file, const std::string& name) {
    Handle h(file);
    // A copy, because libmdb takes the name as a non-const char pointer.
    std::string tableName = name;
    MdbTableDef* table = mdb_read_table_by_name(h.mdb, tableName.data(), MDB_TABLE);
    if (!table) throw std::runtime_error("libmdb finds no table " + name);
    mdb_read_columns(table);
    mdb_rewind_table(table);
    LibmdbTable result;
    result.rowCount = static_cast<long>(table->num_rows);
    const unsigned columns = table->num_cols;
    // libmdb keeps the addresses of these buffers and lengths from binding until the last fetch,
    // so neither vector may be resized in between. The extra byte leaves room for a terminating
    // zero.
    std::vector<std::vector<char>> buffers(columns, std::vector<char>((1 << 20) + 1));
    std::vector<int> lengths(columns);
    for (unsigned c = 0; c < columns; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        result.columnNames.emplace_back(col->name);
        result.columnTypes.push_back(col->col_type);
        // Binding counts columns from 1, while the column array counts from 0.
        mdb_bind_column(table, static_cast<int>(c + 1), buffers[c].data(), &lengths[c]);
    }
    std::vector<MdbField> fields(256);
    while (mdb_fetch_row(table)) {
        int start = 0;
        size_t size = 0;
        // The fetch has already moved cur_row on to the next row, hence the - 1. The row is
        // cracked a second time because the bound text alone does not give the null flag or the
        // raw bytes.
        mdb_find_row(h.mdb, static_cast<int>(table->cur_row) - 1, &start, &size);
        // The upper bits of the start are slot flags; the mask leaves the offset in the page.
        mdb_crack_row(table, start & 0x1FFF, size, fields.data());
        std::vector<Cell> row(columns);
        for (unsigned c = 0; c < columns; ++c) {
            row[c].isNull = fields[c].is_null != 0;
            row[c].text = buffers[c].data();
            if (fields[c].is_fixed && fields[c].value && fields[c].siz > 0) {
                const auto* p = static_cast<const unsigned char*>(fields[c].value);
                // Copied at once, since the value points into libmdb's page buffer, which a later
                // fetch overwrites.
                row[c].fixed.assign(p, p + fields[c].siz);
            }
        }
        result.rows.push_back(std::move(row));
    }
    mdb_free_tabledef(table);
    return result;
}

std::optional<std::string> mdbReaderUnavailable() {
    const std::string node = JET_NODE_EXECUTABLE;
    if (node.empty()) return "node (Node.js) was not found when the build was configured";
    const std::filesystem::path package =
        std::filesystem::path(JET_MDB_READER_DIR) / "node_modules" / "mdb-reader" / "package.json";
    if (!std::filesystem::exists(package)) {
        return "mdb-reader is not installed: run `npm ci` in " + std::string(JET_MDB_READER_DIR) +
               " (setup.sh does)";
    }
    return std::nullopt;
}

nlohmann::json readWithMdbReader(const std::filesystem::path& file) {
    // Both files lie beside the database, so they vanish with its temporary folder. Error output
    // is kept apart so that a warning cannot spoil the JSON, and it becomes the message when the
    // script fails.
    const auto out = file.string() + ".mdb-reader.json";
    const auto err = file.string() + ".mdb-reader.err";
    const std::string script = std::string(JET_MDB_READER_DIR) + "/dump.mjs";
    const std::string command = "'" + std::string(JET_NODE_EXECUTABLE) + "' '" + script + "' '" +
                                file.string() + "' > '" + out + "' 2> '" + err + "'";
    if (std::system(command.c_str()) != 0) {
        std::ifstream e(err);
        const std::string message((std::istreambuf_iterator<char>(e)), {});
        throw std::runtime_error("mdb-reader failed: " + message);
    }
    std::ifstream in(out);
    return nlohmann::json::parse(in);
}

}  // namespace jettest
