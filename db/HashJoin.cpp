#include "db/HashJoin.h"

#include <algorithm>
#include <array>
#include <functional>

#include "db/ColumnLookup.h"
#include "db/JetMirror.h"
#include "db/MirrorField.h"
#include "db/VariantType.h"

namespace sarvello {
namespace {

// Names as the engine matches them: ignoring the case of ASCII letters.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return foldedAscii(static_cast<unsigned char>(x)) ==
                      foldedAscii(static_cast<unsigned char>(y));
           });
}

// A value's hash, or none for a null.
struct Key {
    std::uint64_t hash = 0;
    bool present = false;
};

std::optional<std::size_t> columnNamed(const JetMirror& mirror, std::string_view name) {
    std::optional<std::size_t> found;
    const auto& columns = mirror.table().columns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (sameName(columns[c].name, name)) {
            if (found) return std::nullopt;
            found = c;
        }
    return found;
}

}  // namespace

std::optional<HashJoin> HashJoin::plan(const std::vector<Table>& tables,
                                       const std::vector<ColumnEquality>& equalities) {
    HashJoin join;
    for (const Table& table : tables) join.mirrors_.push_back(table.mirror);
    const auto sideOf = [&](const std::string& table,
                            const std::string& column) -> std::optional<Side> {
        std::optional<Side> found;
        for (std::size_t t = 0; t < tables.size(); ++t)
            if (sameName(tables[t].name, table)) {
                if (found) return std::nullopt;
                const auto c = columnNamed(*tables[t].mirror, column);
                if (!c) return std::nullopt;
                found = Side{t, *c};
            }
        return found;
    };
    const auto typeOf = [&](const Side& side) {
        return join.mirrors_[side.table]->table().columns()[side.column].type;
    };
    for (const ColumnEquality& e : equalities) {
        auto left = sideOf(e.leftTable, e.leftColumn);
        auto right = sideOf(e.rightTable, e.rightColumn);
        if (!left || !right) return std::nullopt;
        if (left->table > right->table) std::swap(left, right);
        const JetType a = typeOf(*left);
        const JetType b = typeOf(*right);
        // Text columns are declared to compare ignoring case.
        const auto isText = [](JetType t) {
            return variantTypeOfDeclared(declaredTypeOf(t)) == VariantType::Bstr;
        };
        if (isText(a) && isText(b))
            join.conditions_.push_back({*left, *right, MirrorKind::Text});
        else if (isIntegerType(a) && isIntegerType(b))
            join.conditions_.push_back({*left, *right, MirrorKind::Integer});
        else
            return std::nullopt;
    }
    return join;
}

bool HashJoin::rows(RowNumberRows& out) const {
    const std::size_t tables = mirrors_.size();
    // Each table after the first is reached through the first equality with a
    // table before it, when there is one; each equality is checked once both
    // its rows are chosen.
    struct Step {
        const Condition* through = nullptr;
        ColumnLookup lookup;
        std::vector<const Condition*> checks;
    };
    std::vector<Step> steps(tables);
    for (const Condition& c : conditions_) {
        Step& step = steps[c.second.table];
        step.checks.push_back(&c);
        if (step.through == nullptr && c.first.table < c.second.table) step.through = &c;
    }
    // Every compared value is checked for its kind before any row is joined:
    // the lookups then hold every value that can be equal.
    for (const Condition& c : conditions_)
        for (const Side& side : {c.first, c.second}) {
            const JetMirror& mirror = *mirrors_[side.table];
            for (std::uint32_t r = 0; r < mirror.rowCount(); ++r) {
                const MirrorKind k = mirror_field::kind(fieldOf(mirror, r, side.column));
                if (k != MirrorKind::Null && k != c.kind) return false;
            }
        }
    for (Step& step : steps)
        if (step.through != nullptr)
            step.lookup.build(*mirrors_[step.through->second.table], step.through->second.column,
                              step.through->kind);

    std::vector<std::uint32_t> chosen(tables);
    const auto holds = [&](const Condition& c) {
        const unsigned char* a =
            fieldOf(*mirrors_[c.first.table], chosen[c.first.table], c.first.column);
        const unsigned char* b =
            fieldOf(*mirrors_[c.second.table], chosen[c.second.table], c.second.column);
        const MirrorKind kind = mirror_field::kind(a);
        if (kind == MirrorKind::Null || mirror_field::kind(b) == MirrorKind::Null) return false;
        if (kind == MirrorKind::Integer)
            return mirror_field::integer(a) == mirror_field::integer(b);
        return ColumnLookup::sameText(mirror_field::bytes(a), mirror_field::bytes(b));
    };
    const auto keyOf = [&](const Side& side, std::uint32_t row) {
        const unsigned char* f = fieldOf(*mirrors_[side.table], row, side.column);
        return mirror_field::kind(f) == MirrorKind::Null ? Key{}
                                                         : Key{ColumnLookup::hashOf(f), true};
    };
    // join(t, key): the rows of table t on, with the rows before chosen; key,
    // when given, that of t's lookup.
    std::function<void(std::size_t, std::optional<Key>)> join;
    const auto take = [&](std::size_t t, std::uint32_t row, std::optional<Key> next) {
        chosen[t] = row;
        for (const Condition* c : steps[t].checks)
            if (!holds(*c)) return;
        join(t + 1, next);
    };
    join = [&](std::size_t t, std::optional<Key> key) {
        if (t == tables) {
            for (const std::uint32_t row : chosen) mirror_field::appendRaw(out, row);
            return;
        }
        const Step& step = steps[t];
        if (step.through == nullptr) {
            for (std::uint32_t r = 0; r < mirrors_[t]->rowCount(); ++r) take(t, r, std::nullopt);
            return;
        }
        if (!key) key = keyOf(step.through->first, chosen[step.through->first.table]);
        if (!key->present) return;
        for (const std::uint32_t r : step.lookup.rowsFor(key->hash)) take(t, r, std::nullopt);
    };
    if (tables < 2 || steps[1].through == nullptr || steps[1].through->first.table != 0) {
        join(0, std::nullopt);
        return true;
    }
    // The first table's rows come in storage order, each leading to rows of
    // the second all over its copy: each row's lookup is asked of the cache a
    // few rows ahead, its slot first, then the row that slot leads to.
    constexpr std::uint32_t AHEAD = 16;
    std::array<Key, 2 * AHEAD> keys;
    const Side& known = steps[1].through->first;
    const ColumnLookup& lookup = steps[1].lookup;
    const JetMirror& second = *mirrors_[1];
    const auto outerRows = static_cast<std::uint32_t>(mirrors_[0]->rowCount());
    for (std::uint32_t r = 0; r < AHEAD && r < outerRows; ++r) keys[r] = keyOf(known, r);
    for (std::uint32_t r = 0; r < outerRows; ++r) {
        if (r + AHEAD < outerRows) {
            const Key& k = keys[(r + AHEAD) % keys.size()] = keyOf(known, r + AHEAD);
            if (k.present) lookup.fetchSlot(k.hash);
        }
        if (const Key& k = keys[(r + AHEAD / 2) % keys.size()];
            k.present && r + AHEAD / 2 < outerRows) {
            if (const auto rows = lookup.rowsFor(k.hash); !rows.empty())
                second.fetchRow(rows.front());
        }
        take(0, r, keys[r % keys.size()]);
    }
    return true;
}

}  // namespace sarvello
