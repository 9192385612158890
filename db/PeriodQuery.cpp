#include <cstdio>

#include "db/Queries.h"

namespace sarvello {

std::string periodText(const DateFields& d) {
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", d.year, d.month, d.day);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string validityText(const DateFields& d) { return validityText(d.year, d.month, d.day); }

int runPeriodQuery(QueryRunner& runner, Timetable& timetable) {
    return runner.run({
        .caption = "Estrazione date inizio e fine periodo comunicazione",
        .sqlFragments = {"SELECT ValidoDa, ValidoA FROM orario"},
        .fields = {{FieldKind::Date}, {FieldKind::Date}},
        .onRow =
            [&](const RowFields& row) {
                timetable.setPeriod(periodText(row.dateField(0)), periodText(row.dateField(1)));
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
