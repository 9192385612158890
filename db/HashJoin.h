#pragma once
// The rows of a statement whose WHERE is only equalities of columns
// ("a.x = b.y AND ..."), found by hash lookups over the tables' copies
// instead of by the engine's loops, in the order those loops give them: the
// first table outermost, each table's rows in storage order.
//
// It compares only where it compares as the engine does: two text columns
// (ignoring the case of ASCII letters, as the copies' text columns are
// declared, a zero byte ending the comparison as the engine's does) or two
// integer columns, holding nulls and values of that kind only. A column of
// another kind, or a value of another kind in one, and the engine runs the
// statement itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/MirrorField.h"
#include "db/SqlRewrite.h"
#include "platform/LargePages.h"

namespace sarvello {

class JetMirror;

// Rows of row numbers only, side by side, four bytes for each table: large,
// and read out of order, so kept in large pages.
using RowNumberRows = std::vector<unsigned char, LargePageAllocator<unsigned char>>;

class HashJoin {
  public:
    // A table of the FROM list, in its order, by the name the list gives it.
    struct Table {
        const JetMirror* mirror;
        std::string name;
    };
    // Nullopt when an equality names a table or a column that is not one of
    // these, or two columns it does not compare (see above).
    static std::optional<HashJoin> plan(const std::vector<Table>& tables,
                                        const std::vector<ColumnEquality>& equalities);

    // Appends each joined row to out: the number of the row of each table, in
    // FROM order, four bytes each. The tables' copies must be filled. False,
    // with out as it was, when a compared column holds a value of another kind.
    bool rows(RowNumberRows& out) const;

  private:
    struct Side {
        std::size_t table;
        std::size_t column;
    };
    // An equality, its later table second, comparing values of that kind.
    struct Condition {
        Side first, second;
        MirrorKind kind;
    };
    std::vector<const JetMirror*> mirrors_;
    std::vector<Condition> conditions_;
};

}  // namespace sarvello
