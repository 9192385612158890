#include "db/Queries.h"

namespace sarvello {

QueryResult runTrainHeaderQuery(QueryRunner& runner, Timetable& timetable) {
    return runner.run({
        .caption = "Estrazione intestazione treni",
        .sqlFragments =
            {
                "SELECT Treni.Treno, Classifica.Descrizione, Treni.ValidoDa, Treni.ValidoA",
                ", VettoriCircola.Vettore, Treni.Origine, Treni.Destinazione, Treni.Metri",
                ", Treni.OraPartenza, Treni.OraArrivo, stazini.Nome, stazfin.Nome",
                " FROM Treni, Classifica, VettoriCircola, Stazioni AS stazini, Stazioni AS stazfin",
                " WHERE Classifica.Classifica = Treni.Classifica AND VettoriCircola.Circola = "
                "Treni.Circola",
                " AND stazini.Stazione = Treni.Origine AND stazfin.Stazione = Treni.Destinazione",
            },
        .fields =
            {
                {FieldKind::Long},
                {FieldKind::Text, 128},
                {FieldKind::Date},
                {FieldKind::Date},
                {FieldKind::Text, 1024},
                {FieldKind::Text, 64},
                {FieldKind::Text, 64},
                {FieldKind::Long},
                {FieldKind::Long},
                {FieldKind::Long},
                {FieldKind::Text, 64},
                {FieldKind::Text, 64},
            },
        .naming =
            {"Treni",
             {{"Treno", 0}, {"ValidoDa", 2}, {"ValidoA", 3}, {"Origine", 5}, {"Destinazione", 6}}},
        .onRow =
            [&](const RowFields& row) {
                const DateFields from = row.dateField(2);
                const DateFields to = row.dateField(3);
                TrainRecord& train = timetable.addTrain({
                    .trainNumber = row.longField(0),
                    .category = row.textField(1),
                    .validFromDay = from.day,
                    .validFromMonth = from.month,
                    .validFromYear = from.year,
                    .validToDay = to.day,
                    .validToMonth = to.month,
                    .validToYear = to.year,
                    .runningVector = row.textField(4),
                    .originCode = row.textField(5),
                    .destinationCode = row.textField(6),
                    .metres = row.longField(7),
                    .departureSeconds = row.longField(8),
                    .arrivalSeconds = row.longField(9),
                    .originName = row.textField(10),
                    .destinationName = row.textField(11),
                });
                // The list is complete now; a national timetable holds
                // millions of these days, so drop the growth reserve.
                train.runningDays.shrink_to_fit();
            },
        .afterLastRow = [&] { timetable.sortTrains(); },
    });
}

}  // namespace sarvello
