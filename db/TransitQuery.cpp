// The transit query: every timed passage of a train at a station, with the
// station's name, in passage order within each train; each row goes to the
// train of its key, a row whose train is not in the Timetable is dropped (and
// noted among the rows left out).

#include "db/Queries.h"

namespace sarvello {
namespace {

constexpr std::string_view SQL[] = {
    "SELECT Transiti.Treno, Transiti.ValidoDa, Transiti.ValidoA, Transiti.Origine",
    ", Transiti.Destinazione, Transiti.Progr, Transiti.Stazione, Stazioni.Nome",
    ", Transiti.OraArrivo, Transiti.OraPartenza, Transiti.Metri, Transiti.TipoFermata",
    " FROM Transiti, Stazioni",
    " WHERE Stazioni.Stazione = Transiti.Stazione",
    " ORDER BY Transiti.Treno, Transiti.Origine, Transiti.Destinazione, Transiti.ValidoDa",
    ", Transiti.ValidoA, Transiti.Progr",
};

constexpr QueryColumn COLUMNS[] = {
    {"Transiti.Treno", FieldKind::Long},
    {"Transiti.ValidoDa", FieldKind::Date},
    {"Transiti.ValidoA", FieldKind::Date},
    {"Transiti.Origine", FieldKind::Text, 64},
    {"Transiti.Destinazione", FieldKind::Text, 64},
    {"Transiti.Progr", FieldKind::Long},
    {"Transiti.Stazione", FieldKind::Text, 64},
    {"Stazioni.Nome", FieldKind::Text, 64},
    {"Transiti.OraArrivo", FieldKind::Long},
    {"Transiti.OraPartenza", FieldKind::Long},
    {"Transiti.Metri", FieldKind::Long},
    {"Transiti.TipoFermata", FieldKind::Text, 16},
};
static_assert(selectsColumns(SQL, COLUMNS));
static_assert(startsWithTrainKey(COLUMNS));

}  // namespace

std::string transitQuerySql() {
    return joinedSql(SQL);
}

QueryResult runTransitQuery(QueryRunner& runner, Timetable& timetable, TrainLookup lookup,
                            LeftOutReport* leftOut) {
    if (!lookup) lookup = [&](const TrainKey& key) { return timetable.findTrain(key); };
    // The train of the previous row: consecutive rows of one train skip the search.
    TrainRecord* remembered = nullptr;
    RowTrainKey rowKey;
    return runner.run({
        .caption = "Estrazione orari transito treni",
        .sqlFragments = {std::begin(SQL), std::end(SQL)},
        .fields = fieldSpecsOf(COLUMNS),
        .naming = trainKeyNaming("Transiti", {{"Progr", columnIndex(COLUMNS, "Transiti.Progr")}}),
        .onRow =
            [&](const RowFields& fields) {
                const NamedRow<COLUMNS> row(fields);
                const TrainKey& key = rowKey.of(fields);
                if (remembered == nullptr || !remembered->matchesKey(key)) {
                    // The rows of a train come together: the one before is
                    // complete, and its growth reserve can go.
                    if (remembered != nullptr) remembered->transits.shrink_to_fit();
                    remembered = lookup(key);
                }
                if (remembered == nullptr) {
                    if (leftOut)
                        leftOut->add(trainlessRow(LeftOutReason::TransitWithoutTrain, "Transiti",
                                                  key, row.longField("Transiti.Progr")));
                    return;
                }
                const std::string_view stopType = row.textField("Transiti.TipoFermata");
                remembered->addTransit(
                    row.longField("Transiti.Progr"), row.textField("Transiti.Stazione"),
                    row.textField("Stazioni.Nome"), row.longField("Transiti.OraArrivo"),
                    row.longField("Transiti.OraPartenza"), row.longField("Transiti.Metri"),
                    stopType.empty() ? '\0' : stopType.front());
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
