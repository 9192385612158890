#pragma once
// A query's columns declared by the names its SELECT list gives them, and its
// rows read by those names. The build holds the two together: a query whose
// declaration does not list its statement's columns, in order, does not
// compile (static_assert(selectsColumns(...))), nor does a field read under a
// name the declaration lacks or with another kind.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "db/QueryRunner.h"

namespace sarvello {

struct QueryColumn {
    std::string_view name;  // as the SELECT list writes it: "Transiti.Progr"
    FieldKind kind;
    std::size_t width = 0;  // Text: buffer bytes, terminating zero included
};

namespace query_columns {

// Not a constant expression: a name or kind that the declaration lacks
// stops the build here.
inline void columnNotDeclared() {}

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

constexpr std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace query_columns

// The index of the column of that name (and kind, when given) in columns.
consteval std::size_t columnIndex(std::span<const QueryColumn> columns, std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return i;
    query_columns::columnNotDeclared();
    return columns.size();
}
consteval std::size_t columnIndex(std::span<const QueryColumn> columns, std::string_view name,
                                  FieldKind kind) {
    const std::size_t i = columnIndex(columns, name);
    if (columns[i].kind != kind) query_columns::columnNotDeclared();
    return i;
}

namespace query_columns {

// Whether the list of a SELECT, split on its commas, names these columns in order.
constexpr bool listNames(std::string_view list, std::span<const QueryColumn> columns) {
    std::size_t column = 0;
    for (; !list.empty(); ++column) {
        const std::size_t comma = list.find(',');
        if (column >= columns.size() || columns[column].name != trimmed(list.substr(0, comma)))
            return false;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return column == columns.size();
}

}  // namespace query_columns

// Whether the statement the fragments make selects exactly these columns,
// in this order: the list between SELECT and FROM, split on its commas.
consteval bool selectsColumns(std::span<const std::string_view> fragments,
                              std::span<const QueryColumn> columns) {
    std::size_t length = 0;
    for (std::string_view f : fragments) length += f.size();
    // The fragments joined, in a buffer that lives for this evaluation only.
    char* joined = new char[length];
    std::size_t at = 0;
    for (std::string_view f : fragments)
        for (char c : f) joined[at++] = c;
    const std::string_view sql(joined, length);
    constexpr std::string_view SELECT = "SELECT ";
    const std::size_t from = sql.find(" FROM ");
    const bool selects = sql.starts_with(SELECT) && from != std::string_view::npos &&
                         query_columns::listNames(
                             sql.substr(SELECT.size(), from - SELECT.size()), columns);
    delete[] joined;
    return selects;
}

// Whether the first five columns name a row's train: Treno, ValidoDa,
// ValidoA, Origine, Destinazione (of whatever table), as RowTrainKey reads them.
consteval bool startsWithTrainKey(std::span<const QueryColumn> columns) {
    constexpr std::string_view NAMES[] = {"Treno", "ValidoDa", "ValidoA", "Origine",
                                          "Destinazione"};
    constexpr FieldKind KINDS[] = {FieldKind::Long, FieldKind::Date, FieldKind::Date,
                                   FieldKind::Text, FieldKind::Text};
    if (columns.size() < 5) return false;
    for (std::size_t i = 0; i < 5; ++i) {
        std::string_view name = columns[i].name;
        if (const std::size_t dot = name.find('.'); dot != std::string_view::npos)
            name.remove_prefix(dot + 1);
        if (name != NAMES[i] || columns[i].kind != KINDS[i]) return false;
    }
    return true;
}

// The frame's field kinds and widths, in column order.
inline std::vector<FieldSpec> fieldSpecsOf(std::span<const QueryColumn> columns) {
    std::vector<FieldSpec> specs;
    for (const QueryColumn& c : columns) specs.push_back({c.kind, c.width});
    return specs;
}

// A column's name, checked against the declaration when the query compiles.
template <const auto& COLUMNS, FieldKind KIND>
struct ColumnName {
    std::size_t index;
    consteval ColumnName(const char* name) : index(columnIndex(COLUMNS, name, KIND)) {}
};

// The checked fields of the current row, read by their columns' names.
template <const auto& COLUMNS>
class NamedRow {
  public:
    explicit NamedRow(const RowFields& fields) : fields_(fields) {}
    std::int32_t longField(ColumnName<COLUMNS, FieldKind::Long> c) const {
        return fields_.longField(c.index);
    }
    std::string_view textField(ColumnName<COLUMNS, FieldKind::Text> c) const {
        return fields_.textField(c.index);
    }
    DateFields dateField(ColumnName<COLUMNS, FieldKind::Date> c) const {
        return fields_.dateField(c.index);
    }
    const RowFields& fields() const { return fields_; }

  private:
    const RowFields& fields_;
};

}  // namespace sarvello
