#pragma once
// The statement text given to the engine in place of the query's own: the
// same SELECT, with its FROM list joined by CROSS JOIN (the engine then loops
// over the tables in the order written) and the row ids of its tables in that
// order appended to the ORDER BY, so that rows come in nested-loop order over
// the tables' storage order and ties of the ORDER BY keep that order.

#include <string>
#include <string_view>

namespace sarvello {

struct EngineSql {
    std::string select;  // what the engine runs
    std::string count;   // SELECT count(*) over the same rows; empty when not derivable
};

// Statements outside the simple form "SELECT ... FROM t [AS a], ... [WHERE ...]
// [ORDER BY ...]" (joins, subqueries, grouping, DISTINCT, UNION, LIMIT) are
// passed on unchanged, without a count statement.
EngineSql rewriteForEngine(std::string_view sql);

}  // namespace sarvello
