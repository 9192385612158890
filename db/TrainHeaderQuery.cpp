// The train header query: every train with its category's description, its
// running vector and its two stations' names, each joined table by its code;
// a train whose code finds no row is not read. The trains are sorted by key
// after the last row, for the queries that follow to find them.

#include "db/Queries.h"

namespace sarvello {
namespace {

constexpr std::string_view SQL[] = {
    "SELECT Treni.Treno, Classifica.Descrizione, Treni.ValidoDa, Treni.ValidoA",
    ", VettoriCircola.Vettore, Treni.Origine, Treni.Destinazione, Treni.Metri",
    ", Treni.OraPartenza, Treni.OraArrivo, stazini.Nome, stazfin.Nome",
    " FROM Treni, Classifica, VettoriCircola, Stazioni AS stazini, Stazioni AS stazfin",
    " WHERE Classifica.Classifica = Treni.Classifica AND VettoriCircola.Circola = "
    "Treni.Circola",
    " AND stazini.Stazione = Treni.Origine AND stazfin.Stazione = Treni.Destinazione",
};

constexpr QueryColumn COLUMNS[] = {
    {"Treni.Treno", FieldKind::Long},
    {"Classifica.Descrizione", FieldKind::Text, 128},
    {"Treni.ValidoDa", FieldKind::Date},
    {"Treni.ValidoA", FieldKind::Date},
    {"VettoriCircola.Vettore", FieldKind::Text, 1024},
    {"Treni.Origine", FieldKind::Text, 64},
    {"Treni.Destinazione", FieldKind::Text, 64},
    {"Treni.Metri", FieldKind::Long},
    {"Treni.OraPartenza", FieldKind::Long},
    {"Treni.OraArrivo", FieldKind::Long},
    {"stazini.Nome", FieldKind::Text, 64},
    {"stazfin.Nome", FieldKind::Text, 64},
};
static_assert(selectsColumns(SQL, COLUMNS));

}  // namespace

std::string trainHeaderQuerySql() {
    return joinedSql(SQL);
}

QueryResult runTrainHeaderQuery(QueryRunner& runner, Timetable& timetable) {
    return runner.run({
        .caption = "Estrazione intestazione treni",
        .sqlFragments = {std::begin(SQL), std::end(SQL)},
        .fields = fieldSpecsOf(COLUMNS),
        .naming = {"Treni",
                   {{"Treno", columnIndex(COLUMNS, "Treni.Treno")},
                    {"ValidoDa", columnIndex(COLUMNS, "Treni.ValidoDa")},
                    {"ValidoA", columnIndex(COLUMNS, "Treni.ValidoA")},
                    {"Origine", columnIndex(COLUMNS, "Treni.Origine")},
                    {"Destinazione", columnIndex(COLUMNS, "Treni.Destinazione")}}},
        .onRow =
            [&](const RowFields& fields) {
                const NamedRow<COLUMNS> row(fields);
                const DateFields from = row.dateField("Treni.ValidoDa");
                const DateFields to = row.dateField("Treni.ValidoA");
                TrainRecord& train = timetable.addTrain({
                    .trainNumber = row.longField("Treni.Treno"),
                    .category = row.textField("Classifica.Descrizione"),
                    .validFromDay = from.day,
                    .validFromMonth = from.month,
                    .validFromYear = from.year,
                    .validToDay = to.day,
                    .validToMonth = to.month,
                    .validToYear = to.year,
                    .runningVector = row.textField("VettoriCircola.Vettore"),
                    .originCode = row.textField("Treni.Origine"),
                    .destinationCode = row.textField("Treni.Destinazione"),
                    .metres = row.longField("Treni.Metri"),
                    .departureSeconds = row.longField("Treni.OraPartenza"),
                    .arrivalSeconds = row.longField("Treni.OraArrivo"),
                    .originName = row.textField("stazini.Nome"),
                    .destinationName = row.textField("stazfin.Nome"),
                });
                // The list is complete now; a national timetable holds
                // millions of these days, so drop the growth reserve.
                train.runningDays.shrink_to_fit();
            },
        .afterLastRow = [&] { timetable.sortTrains(); },
    });
}

}  // namespace sarvello
