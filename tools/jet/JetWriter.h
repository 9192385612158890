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
// the first under that key; "version": <1 to 6> the format version in the
// header (1, the default, JET 4; 2 to 6 the ACE formats of Access 2007 to 2019).
// TYPE: BYTE INT LONG FLOAT DOUBLE BOOLEAN DATETIME TEXT MEMO GUID BIGINT
// DATETIMEEXT COMPLEX (a complex column's key, a whole number). Values:
// null, numbers, true/false, "YYYY-MM-DDTHH:MM:SS" (DATETIMEEXT: from year 1,
// with up to 7 digits of ".fffffff"), GUIDs as "{8-4-4-4-12 hex digits}",
// UTF-8 strings. A column with "calculated": true is a calculated one (Access
// 2010) of that result type, holding the values given. Rows are stored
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
