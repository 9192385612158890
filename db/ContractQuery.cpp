#include "db/Queries.h"

namespace sarvello {

QueryResult runContractQuery(QueryRunner& runner, Timetable& timetable, LeftOutReport* leftOut) {
    RowTrainKey rowKey;
    return runner.run({
        .caption = "Estrazione parametri contrattuali treni",
        .sqlFragments =
            {
                "SELECT AssociazioniDr.Treno, AssociazioniDr.ValidoDa, AssociazioniDr.ValidoA, "
                "AssociazioniDr.Origine,",
                " AssociazioniDr.Destinazione, AssociazioniDr.Metri, AssociazioniDr.OraPartenza,",
                " AssociazioniDr.OraArrivo, stazini.Nome, stazfin.Nome, AssociazioniDr.StazioneDa, "
                "AssociazioniDr.StazioneA",
                " FROM AssociazioniDr, Stazioni AS stazini, Stazioni AS stazfin",
                " WHERE AssociazioniDr.dr = 'BV' AND AssociazioniDr.StazioneDa = stazini.Stazione",
                " AND AssociazioniDr.StazioneA = stazfin.Stazione",
            },
        .fields = trainKeyFieldsAnd({
            {FieldKind::Long},
            {FieldKind::Long},
            {FieldKind::Long},
            {FieldKind::Text, 64},
            {FieldKind::Text, 64},
            {FieldKind::Text, 64},
            {FieldKind::Text, 64},
        }),
        .naming = trainKeyNaming("AssociazioniDr"),
        .onRow =
            [&](const RowFields& row) {
                const TrainKey& key = rowKey.of(row);
                TrainRecord* train = timetable.findTrain(key);
                if (train == nullptr) {
                    if (leftOut)
                        leftOut->add(trainlessRow(LeftOutReason::ContractWithoutTrain,
                                                  "AssociazioniDr", key));
                    return;
                }
                train->setContract({
                    .metres = row.longField(5),
                    .departureSeconds = row.longField(6),
                    .arrivalSeconds = row.longField(7),
                    .fromName = row.textField(8),
                    .toName = row.textField(9),
                    .fromCode = row.textField(10),
                    .toCode = row.textField(11),
                });
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
