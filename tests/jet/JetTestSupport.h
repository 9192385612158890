#pragma once
// Helpers for the writer's tests: a temporary folder, and reading a table back
// through libmdb (values as libmdb renders them, nulls as its row cracker
// reports them) and through mdb-reader (its JSON dump).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace jettest {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct Cell {
    bool isNull = false;
    std::string text;                  // libmdb's rendering (dates as YYYY-MM-DDTHH:MM:SS)
    std::vector<unsigned char> fixed;  // raw bytes of a fixed-length column
};

struct LibmdbTable {
    std::vector<std::string> columnNames;
    std::vector<int> columnTypes;
    long rowCount = 0;  // as the table definition says
    std::vector<std::vector<Cell>> rows;
};

// The user tables that libmdb's catalog lists, in catalog order.
std::vector<std::string> libmdbUserTables(const std::filesystem::path& file);

LibmdbTable readWithLibmdb(const std::filesystem::path& file, const std::string& table);

// Why the mdb-reader cross-check cannot run here, or nullopt when it can.
std::optional<std::string> mdbReaderUnavailable();

// mdb-reader's view of every user table: {"tables": {name: {columns, rows, rowCount}}}.
nlohmann::json readWithMdbReader(const std::filesystem::path& file);

}  // namespace jettest
