// The contract query: for each train, the stretch of its contract with the
// directorate 'BV' (its metres, times and the stations it runs between, with
// their names); a contract whose train is not in the Timetable is dropped
// (and noted among the rows left out).

#include "db/Queries.h"

namespace sarvello {
namespace {

// Stazioni is joined twice, once for each end of the stretch. These are inner joins: a contract
// with a station code that Stazioni does not hold gives no row, so onRow neither stores nor notes
// it.
constexpr std::string_view SQL[] = {
    "SELECT AssociazioniDr.Treno, AssociazioniDr.ValidoDa, AssociazioniDr.ValidoA, "
    "AssociazioniDr.Origine,",
    " AssociazioniDr.Destinazione, AssociazioniDr.Metri, AssociazioniDr.OraPartenza,",
    " AssociazioniDr.OraArrivo, stazini.Nome, stazfin.Nome, AssociazioniDr.StazioneDa, "
    "AssociazioniDr.StazioneA",
    " FROM AssociazioniDr, Stazioni AS stazini, Stazioni AS stazfin",
    " WHERE AssociazioniDr.dr = 'BV' AND AssociazioniDr.StazioneDa = stazini.Stazione",
    " AND AssociazioniDr.StazioneA = stazfin.Stazione",
};

// One entry for each selected column, in the order of the select list. onRow asks for its fields
// by these same names, so renaming a column means changing the statement, this table and the
// callback together.
constexpr QueryColumn COLUMNS[] = {
    {"AssociazioniDr.Treno", FieldKind::Long},
    {"AssociazioniDr.ValidoDa", FieldKind::Date},
    {"AssociazioniDr.ValidoA", FieldKind::Date},
    {"AssociazioniDr.Origine", FieldKind::Text, 64},
    {"AssociazioniDr.Destinazione", FieldKind::Text, 64},
    {"AssociazioniDr.Metri", FieldKind::Long},
    {"AssociazioniDr.OraPartenza", FieldKind::Long},
    {"AssociazioniDr.OraArrivo", FieldKind::Long},
    {"stazini.Nome", FieldKind::Text, 64},
    {"stazfin.Nome", FieldKind::Text, 64},
    {"AssociazioniDr.StazioneDa", FieldKind::Text, 64},
    {"AssociazioniDr.StazioneA", FieldKind::Text, 64},
};
// Checked while compiling, so an edit that breaks either condition stops the build instead of
// showing up in a run.
static_assert(selectsColumns(SQL, COLUMNS));
static_assert(startsWithTrainKey(COLUMNS));

}  // namespace

// Joined from the same pieces the run uses, so the text handed out ahead of the load cannot drift
// from the statement run later.
std::string contractQuerySql() {
    return joinedSql(SQL);
}

// A null leftOut is allowed: trainless contracts are then dropped without a note. onRow holds
// references to this function's locals and arguments, so it may be called only while this function
// is running.
QueryResult runContractQuery(QueryRunner& runner, Timetable& timetable, LeftOutReport* leftOut) {
    RowTrainKey rowKey;
    return runner.run({
        .caption = "Estrazione parametri contrattuali treni",
        .sqlFragments = {std::begin(SQL), std::end(SQL)},
        .fields = fieldSpecsOf(COLUMNS),
        .naming = trainKeyNaming("AssociazioniDr"),
        .onRow =
            [&](const RowFields& fields) {
                const NamedRow<COLUMNS> row(fields);
                const TrainKey& key = rowKey.of(fields);
                // The trains must already be in the timetable. Were this query run before the
                // train headers, contracts would find no train and be noted as left out.
                TrainRecord* train = timetable.findTrain(key);
                if (train == nullptr) {
                    if (leftOut)
                        leftOut->add(trainlessRow(LeftOutReason::ContractWithoutTrain,
                                                  "AssociazioniDr", key));
                    // Ends the handling of this row only.
                    return;
                }
                // stazini goes with StazioneDa and stazfin with StazioneA, as in the join;
                // crossing them would give a station the other one's name.
                train->setContract({
                    .metres = row.longField("AssociazioniDr.Metri"),
                    .departureSeconds = row.longField("AssociazioniDr.OraPartenza"),
                    .arrivalSeconds = row.longField("AssociazioniDr.OraArrivo"),
                    .fromName = row.textField("stazini.Nome"),
                    .toName = row.textField("stazfin.Nome"),
                    .fromCode = row.textField("AssociazioniDr.StazioneDa"),
                    .toCode = row.textField("AssociazioniDr.StazioneA"),
                });
            },
        .afterLastRow = {},
    });
}

}  // namespace sarvello
