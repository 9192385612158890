#pragma once
// The read floor of the national bench: the eight source tables of a
// timetable database scanned with libmdb by the smallest loop that reads
// every field of every row (page walk, row cracking, each value decoded:
// numbers read, texts narrowed to one byte a character, memos fetched from
// their long-value pages). No converter can read the file faster through
// libmdb.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sarvello::bench {

// The tables the conversion reads.
inline constexpr std::array<const char*, 8> SOURCE_TABLES = {
    "orario",   "Treni",          "Classifica",  "VettoriCircola",
    "Stazioni", "AssociazioniDr", "CambiNumero", "Transiti"};

struct ScanResult {
    std::int64_t rows = 0;
    std::int64_t fields = 0;
    std::int64_t textBytes = 0;    // texts and memos, decoded
    std::int64_t skippedRows = 0;  // deleted or moved rows (a fresh file has none)
    std::uint64_t checksum = 0;    // of every value, so that no read is left out
};

// Throws std::runtime_error when the file or a table cannot be read.
ScanResult scanSourceTables(const std::filesystem::path& database);

}  // namespace sarvello::bench
