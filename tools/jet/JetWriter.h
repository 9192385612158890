#pragma once
// Writes JET 4 (Access 2000) database files for tests, the bundled sample and
// the benchmarks. Never linked into the programs users run.
//
// The description is JSON of this shape:
//   {"tables": {"<Table>": {"columns": [{"name": "<col>", "type": "<TYPE>", "size": <n>}, ...],
//                            "rows": [[<value>, ...], ...],
//                            "deleted": [<row index>, ...],     (optional)
//                            "overflow": [<row index>, ...],     (optional)
//                            "declaredRows": <n>}}}              (optional)
// Optional at the top: "password": "<ASCII, 20 at most>" sets a database
// password; "databaseKey": <32-bit number, not 0> encrypts every page after
// the first under that key.
// TYPE: BYTE INT LONG FLOAT DOUBLE BOOLEAN DATETIME TEXT MEMO. Values: null,
// numbers, true/false, "YYYY-MM-DDTHH:MM:SS", UTF-8 strings. Rows are stored
// in the order given; "deleted" rows stay in their slots marked deleted,
// "overflow" rows are stored on another page behind an overflow pointer;
// "declaredRows" is the row count the table's definition states, in place of
// the live rows' (the stale count Access sometimes leaves).

#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace jet {

// Bad input: the message names the table, row and column.
class JetError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes the database; throws JetError on bad input (no file is left behind).
void writeDatabase(const nlohmann::json& description, const std::filesystem::path& output);

}  // namespace jet
