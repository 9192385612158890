#include "db/Queries.h"

namespace sarvello {

QueryResult runTransitQuery(QueryRunner& runner, Timetable& timetable, TrainLookup lookup,
                            LeftOutReport* leftOut) {
    if (!lookup) lookup = [&](const TrainKey& key) { return timetable.findTrain(key); };
    // The train of the previous row: consecutive rows of one train skip the search.
    TrainRecord* remembered = nullptr;
    RowTrainKey rowKey;
    return runner.run({
        .caption = "Estrazione orari transito treni",
        .sqlFragments =
            {
                "SELECT Transiti.Treno, Transiti.ValidoDa, Transiti.ValidoA, Transiti.Origine",
                ", Transiti.Destinazione, Transiti.Progr, Transiti.Stazione, Stazioni.Nome",
                ", Transiti.OraArrivo, Transiti.OraPartenza, Transiti.Metri, Transiti.TipoFermata",
                " FROM Transiti, Stazioni",
                " WHERE Stazioni.Stazione = Transiti.Stazione",
                " ORDER BY Transiti.Treno, Transiti.Origine, Transiti.Destinazione, "
                "Transiti.ValidoDa",
                ", Transiti.ValidoA, Transiti.Progr",
            },
        .fields = trainKeyFieldsAnd({
            {FieldKind::Long},
            {FieldKind::Text, 64},
            {FieldKind::Text, 64},
            {FieldKind::Long},
            {FieldKind::Long},
            {FieldKind::Long},
            {FieldKind::Text, 16},
        }),
        .naming = trainKeyNaming("Transiti", {{"Progr", 5}}),
        .onRow =
            [&](const RowFields& row) {
                const TrainKey& key = rowKey.of(row);
                if (remembered == nullptr || !remembered->matchesKey(key)) {
                    // The rows of a train come together: the one before is
                    // complete, and its growth reserve can go.
                    if (remembered != nullptr) remembered->transits.shrink_to_fit();
                    remembered = lookup(key);
                }
                if (remembered == nullptr) {
                    if (leftOut)
                        leftOut->add(trainlessRow(LeftOutReason::TransitWithoutTrain, "Transiti",
                                                  key, row.longField(5)));
                    return;
                }
                const std::string_view stopType = row.textField(11);
                remembered->addTransit(row.longField(5), row.textField(6), row.textField(7),
                                       row.longField(8), row.longField(9), row.longField(10),
                                       stopType.empty() ? '\0' : stopType.front());
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
