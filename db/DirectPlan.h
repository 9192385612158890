#pragma once
// Statements of the simplest form answered straight from the tables' scans,
// without mirroring the tables into the engine first:
//
//   SELECT columns FROM t [AS a] CROSS JOIN u ... [WHERE x = y AND ...]
//
// where every result column is a plain column or a row id, and every
// condition an equality between two integer or two text columns, or between
// such a column and a literal of its kind. The rows come in nested-loop order
// over the tables' storage order, as the engine's loops give them, and each
// value is the one the mirror would hold. Statements of any other form have
// no plan and are left to the engine.
//
// The first table is read row by row as it is scanned; the others are read
// once each, their rows kept (only the columns the statement uses) and
// indexed on the column that joins them to the tables before.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/JetFile.h"

namespace sarvello {

class DirectPlan {
  public:
    // The plan of a statement in the engine's form (see rewriteForEngine), or
    // nullptr when it has none.
    static std::unique_ptr<DirectPlan> make(std::string_view select, JetFile& file);
    ~DirectPlan();

    // The number of result columns, row ids included.
    std::size_t columnCount() const { return outputs_.size(); }

    // Calls row(values) once per result row, in order: the first `columns`
    // result columns, valid during the call. Throws EngineError.
    void run(std::size_t columns, const std::function<void(std::span<const JetValue* const>)>& row);

    // Whether the values of that result column come from a table kept whole:
    // they stay valid (where run handed them) until the plan runs again or ends.
    bool keepsValues(std::size_t column) const {
        return outputs_[column].source > 0 && outputs_[column].column >= 0;
    }

    struct Source;
    struct ColumnRef {
        int source;  // index in the FROM list
        int column;  // JET column index; -1 for the row id
    };
    struct Condition {
        enum class Kind { Integer, NoCase } kind;
        ColumnRef left;
        ColumnRef right;  // unused when literal
        bool literal = false;
        std::int64_t integer = 0;
        std::string text;
    };

  private:
    DirectPlan() = default;
    void prepareSources();
    void descend(std::size_t source);
    const JetValue& valueOf(const ColumnRef& ref) const;
    bool holds(const Condition& condition) const;

    std::vector<std::unique_ptr<Source>> sources_;
    std::vector<ColumnRef> outputs_;
    std::vector<Condition> conditions_;
    // Run state.
    std::vector<const JetValue*> row_;
    std::size_t columns_ = 0;
    const std::function<void(std::span<const JetValue* const>)>* emit_ = nullptr;
};

// Text equality as the engine's NOCASE collation has it: ASCII letters folded,
// compared up to the first zero byte, and the lengths equal.
bool equalNoCase(std::string_view a, std::string_view b);

}  // namespace sarvello
