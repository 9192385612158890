// The number-change query: the numbers a train takes on along its way, from
// the station where each begins, in Progr order within each train; a change
// whose train is not in the Timetable is dropped (and noted among the rows
// left out).

#include "db/Queries.h"

namespace sarvello {
namespace {

constexpr std::string_view SQL[] = {
    "SELECT Treno, ValidoDa, ValidoA, Origine, Destinazione, Progr, DaStazione, NuovoNumero",
    " FROM CambiNumero",
    " ORDER BY Treno, Origine, Destinazione, ValidoDa, ValidoA, Progr",
};

constexpr QueryColumn COLUMNS[] = {
    {"Treno", FieldKind::Long},          {"ValidoDa", FieldKind::Date},
    {"ValidoA", FieldKind::Date},        {"Origine", FieldKind::Text, 64},
    {"Destinazione", FieldKind::Text, 64}, {"Progr", FieldKind::Long},
    {"DaStazione", FieldKind::Text, 64}, {"NuovoNumero", FieldKind::Long},
};
static_assert(selectsColumns(SQL, COLUMNS));
static_assert(startsWithTrainKey(COLUMNS));

}  // namespace

std::string numberChangeQuerySql() {
    return joinedSql(SQL);
}

QueryResult runNumberChangeQuery(QueryRunner& runner, Timetable& timetable,
                                 LeftOutReport* leftOut) {
    RowTrainKey rowKey;
    return runner.run({
        .caption = "Estrazione cambi numero treno",
        .sqlFragments = {std::begin(SQL), std::end(SQL)},
        .fields = fieldSpecsOf(COLUMNS),
        .naming = trainKeyNaming("CambiNumero", {{"Progr", columnIndex(COLUMNS, "Progr")}}),
        .onRow =
            [&](const RowFields& fields) {
                const NamedRow<COLUMNS> row(fields);
                const TrainKey& key = rowKey.of(fields);
                if (TrainRecord* train = timetable.findTrain(key))
                    train->addNumberChange(row.longField("Progr"), row.textField("DaStazione"),
                                           row.longField("NuovoNumero"));
                else if (leftOut)
                    leftOut->add(trainlessRow(LeftOutReason::NumberChangeWithoutTrain,
                                              "CambiNumero", key, row.longField("Progr")));
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
