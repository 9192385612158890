#pragma once
// The hash join against the engine's own loops: each statement run both ways
// over one database, every row, field kind, value and failure compared.

#include <filesystem>
#include <string>
#include <vector>

namespace sarvello::testing {

// The queries' own statements, and joins of the timetable's tables on text
// and integer columns in other shapes (a check beyond the lookup, a table
// joined to itself, a table reached from a later one, no WHERE at all).
std::vector<std::string> joinedStatements();

struct JoinComparison {
    std::vector<std::string> differences;  // one line each
    int hashJoined = 0;                    // statements the hash join answered
};
// A database that cannot be opened is compared as no rows both ways.
JoinComparison compareJoins(const std::filesystem::path& database,
                            const std::vector<std::string>& statements);

}  // namespace sarvello::testing
