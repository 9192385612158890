// The period query: the first and the last day of the timetable, from the
// table orario; when it holds several rows, the last one read stands.

#include "db/Queries.h"

namespace sarvello {
namespace {

constexpr std::string_view SQL[] = {"SELECT ValidoDa, ValidoA FROM orario"};

constexpr QueryColumn COLUMNS[] = {
    {"ValidoDa", FieldKind::Date},
    {"ValidoA", FieldKind::Date},
};
static_assert(selectsColumns(SQL, COLUMNS));

}  // namespace

std::string periodQuerySql() {
    return joinedSql(SQL);
}

QueryResult runPeriodQuery(QueryRunner& runner, Timetable& timetable) {
    return runner.run({
        .caption = "Estrazione date inizio e fine periodo comunicazione",
        .sqlFragments = {std::begin(SQL), std::end(SQL)},
        .fields = fieldSpecsOf(COLUMNS),
        .naming = {"orario",
                   {{"ValidoDa", columnIndex(COLUMNS, "ValidoDa")},
                    {"ValidoA", columnIndex(COLUMNS, "ValidoA")}}},
        .onRow =
            [&](const RowFields& fields) {
                const NamedRow<COLUMNS> row(fields);
                timetable.setPeriod(periodText(row.dateField("ValidoDa")),
                                    periodText(row.dateField("ValidoA")));
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
