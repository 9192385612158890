#pragma once
// The statement text given to the engine in place of the query's own. The
// same SELECT, with its FROM list joined by CROSS JOIN (the engine then loops
// over the tables in the order written) and the row ids of its tables, in
// that order, as hidden result columns: sorted on them the rows are in
// nested-loop order over the tables' storage order. The query's own ORDER BY
// is applied to the snapshot afterwards by a stable sort, so that its ties
// keep that order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvello {

struct SortKey {
    int column;  // result column holding the key
    bool descending;
};

// One term "a.x = b.y" of a WHERE, each side as written: the name the FROM
// list gives its table, and the column.
struct ColumnEquality {
    std::string leftTable, leftColumn, rightTable, rightColumn;
};

struct EngineSql {
    // What the engine runs: the result columns, then any ORDER BY term that is
    // not a result column, then the row ids; all but the first are hidden.
    std::string select;
    // The hidden row-id columns, outermost table first: sorting on them gives
    // the nested-loop order.
    std::vector<SortKey> rowIds;
    // The query's ORDER BY, to apply to the snapshot; empty when none.
    std::vector<SortKey> keys;
    // The same statement with its ORDER BY left to the engine (ties broken by
    // the row ids), for when a key turns out not to be a plain column.
    std::string engineOrdered;
    // When the row ids are there: the text of each column of select, hidden
    // ones included, and its " FROM ... [WHERE ...]" part, from which a
    // statement reading only some of those columns is made.
    std::vector<std::string> columnSql;
    std::string fromSql;
    // When the row ids are there and the WHERE is only equalities of two
    // qualified columns joined by AND (or there is no WHERE): those terms.
    std::optional<std::vector<ColumnEquality>> equalities;
};

// Statements outside the simple form "SELECT ... FROM t [AS a], ... [WHERE ...]
// [ORDER BY ...]" (joins, subqueries, grouping, DISTINCT, UNION, LIMIT, ORDER
// BY terms with COLLATE or NULLS) are passed on with their ORDER BY left to
// the engine and no keys.
EngineSql rewriteForEngine(std::string_view sql);

}  // namespace sarvello
