#include "db/Queries.h"

namespace sarvello {

QueryResult runNumberChangeQuery(QueryRunner& runner, Timetable& timetable,
                                 LeftOutReport* leftOut) {
    RowTrainKey rowKey;
    return runner.run({
        .caption = "Estrazione cambi numero treno",
        .sqlFragments =
            {
                "SELECT Treno, ValidoDa, ValidoA, Origine, Destinazione, Progr, DaStazione, "
                "NuovoNumero",
                " FROM CambiNumero",
                " ORDER BY Treno, Origine, Destinazione, ValidoDa, ValidoA, Progr",
            },
        .fields = trainKeyFieldsAnd({
            {FieldKind::Long},
            {FieldKind::Text, 64},
            {FieldKind::Long},
        }),
        .naming = trainKeyNaming("CambiNumero", {{"Progr", 5}}),
        .onRow =
            [&](const RowFields& row) {
                const TrainKey& key = rowKey.of(row);
                if (TrainRecord* train = timetable.findTrain(key))
                    train->addNumberChange(row.longField(5), row.textField(6), row.longField(7));
                else if (leftOut)
                    leftOut->add(trainlessRow(LeftOutReason::NumberChangeWithoutTrain,
                                              "CambiNumero", key, row.longField(5)));
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
