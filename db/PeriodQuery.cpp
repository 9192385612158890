#include "db/Queries.h"

namespace sarvello {

QueryResult runPeriodQuery(QueryRunner& runner, Timetable& timetable) {
    return runner.run({
        .caption = "Estrazione date inizio e fine periodo comunicazione",
        .sqlFragments = {"SELECT ValidoDa, ValidoA FROM orario"},
        .fields = {{FieldKind::Date}, {FieldKind::Date}},
        .naming = {"orario", {{"ValidoDa", 0}, {"ValidoA", 1}}},
        .onRow =
            [&](const RowFields& row) {
                timetable.setPeriod(periodText(row.dateField(0)), periodText(row.dateField(1)));
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
