#include "db/LeftOutRows.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <new>
#include <string>

#include "db/QueryRunner.h"

namespace sarvello {
namespace {

// The first five fields of a row of a table that names a train.
FixedList<ReportField, MAX_KEY_FIELDS> trainKeyAt(SqlStatement& row) {
    return {{"Treno", fieldValue(row.field(0))},
            {"ValidoDa", fieldValue(row.field(1))},
            {"ValidoA", fieldValue(row.field(2))},
            {"Origine", fieldValue(row.field(3))},
            {"Destinazione", fieldValue(row.field(4))}};
}

// The train key of a row as one text, equal for rows whose records have
// equal keys.
std::string keyBytes(SqlStatement& row) {
    std::string bytes;
    for (const auto& [column, value] : trainKeyAt(row)) {
        bytes +=
            value.kind == ReportValue::Kind::Number ? std::to_string(value.number) : value.text;
        bytes += '\0';
    }
    return bytes;
}

using RowVisit = std::function<void(SqlStatement&)>;

class Checks {
  public:
    Checks(SqlEngine& engine, LeftOutReport& report) : engine_(engine), report_(report) {}

    // The rows of a table; -1 when they cannot be counted. The tables the
    // five statements read are held whole, and counted already.
    std::int64_t rowsOf(std::string_view table) {
        std::int64_t rows = engine_.mirroredRows(table);
        if (rows >= 0) return rows;
        run("le righe di " + std::string(table), "SELECT COUNT(*) FROM " + std::string(table),
            [&](SqlStatement& row) { rows = row.integer(0); });
        return rows;
    }

    // Runs one statement, visiting each of its rows. A check that fails
    // marks the report incomplete; the conversion itself is not affected.
    void run(std::string_view what, const std::string& sql, const RowVisit& visit) {
        try {
            std::unique_ptr<SqlStatement> statement = engine_.define(sql);
            if (!statement->open()) return;
            // Rows that failed to read after the first are reported here, not by open.
            statement->countRows();
            do visit(*statement);
            while (statement->next());
        } catch (const EngineError&) {
            incomplete(what);
        } catch (const std::bad_alloc&) {
            incomplete(what);
        }
    }

  private:
    void incomplete(std::string_view what) { report_.checksNotRun.emplace_back(what); }

    SqlEngine& engine_;
    LeftOutReport& report_;
};

// Whether the header join took every row of Treni once: then it dropped and
// multiplied none. A row it multiplies gives records with one key, and a
// row taken once for each dropped would leave fewer records than rows.
bool everyTrainTakenOnce(Checks& checks, const Timetable& timetable) {
    const auto index = timetable.trainIndex();
    for (std::size_t i = 1; i < index.size(); ++i)
        if (compareTrainKeys(index[i - 1].key(), index[i].key()) == 0) return false;
    return checks.rowsOf("Treni") == static_cast<std::int64_t>(timetable.trains().size());
}

// Every train header row with the number of rows each joined table has for
// it: none drops the train, more than one makes it several records; and the
// rows taken that share their key with another.
void checkTrainHeaders(Checks& checks, const Timetable& timetable, LeftOutReport& report) {
    if (everyTrainTakenOnce(checks, timetable)) return;
    // Each key taken, once, in the order first taken: its rows are counted
    // by the key's bytes, as records compare them, and its fields kept
    // packed until the count is known.
    std::unordered_map<std::string, std::size_t> takenAt;
    std::vector<std::int64_t> takenRows;
    LeftOutReport takenKeys;
    struct Join {
        LeftOutReason missing;
        std::string_view column;
    };
    static constexpr Join JOINS[] = {
        {LeftOutReason::TrainCategoryMissing, "Classifica"},
        {LeftOutReason::TrainRunningMissing, "Circola"},
        {LeftOutReason::TrainStationMissing, "Origine"},
        {LeftOutReason::TrainStationMissing, "Destinazione"},
    };
    checks.run(
        "le righe di Treni",
        "SELECT Treni.Treno, Treni.ValidoDa, Treni.ValidoA, Treni.Origine, Treni.Destinazione"
        ", Treni.Classifica, Treni.Circola"
        ", (SELECT COUNT(*) FROM Classifica WHERE Classifica.Classifica = Treni.Classifica)"
        ", (SELECT COUNT(*) FROM VettoriCircola WHERE VettoriCircola.Circola = Treni.Circola)"
        ", (SELECT COUNT(*) FROM Stazioni WHERE Stazioni.Stazione = Treni.Origine)"
        ", (SELECT COUNT(*) FROM Stazioni WHERE Stazioni.Stazione = Treni.Destinazione)"
        " FROM Treni",
        [&](SqlStatement& row) {
            // The value each join compares: Classifica, Circola, Origine, Destinazione.
            static constexpr int VALUE[] = {5, 6, 3, 4};
            std::int64_t counts[4];
            bool dropped = false;
            for (int j = 0; j < 4; ++j) {
                counts[j] = row.integer(7 + j);
                dropped = dropped || counts[j] == 0;
            }
            if (!dropped) {
                const auto [taken, first] = takenAt.try_emplace(keyBytes(row), takenRows.size());
                if (first) {
                    takenRows.push_back(0);
                    takenKeys.add({LeftOutReason::TrainRepeated, "Treni", trainKeyAt(row), {}, {}, {}});
                }
                ++takenRows[taken->second];
            }
            for (int j = 0; j < 4; ++j) {
                const bool fault = dropped ? counts[j] == 0 : counts[j] > 1;
                if (!fault) continue;
                LeftOutRow left{dropped ? JOINS[j].missing : LeftOutReason::TrainMultiplied,
                                "Treni",
                                trainKeyAt(row),
                                JOINS[j].column,
                                fieldValue(row.field(VALUE[j])),
                                {}};
                if (!dropped) left.figures.push_back({"righe", counts[j]});
                report.add(left);
            }
        });
    std::size_t next = 0;
    takenKeys.forEach(LeftOutReason::TrainRepeated, [&](const LeftOutRow& taken) {
        const std::int64_t rows = takenRows[next++];
        if (rows <= 1) return;
        LeftOutRow repeated = taken;
        repeated.figures = {{"righe", rows}};
        report.add(repeated);
    });
}

void checkContracts(Checks& checks, LeftOutReport& report) {
    checks.run(
        "le righe di AssociazioniDr",
        "SELECT AssociazioniDr.Treno, AssociazioniDr.ValidoDa, AssociazioniDr.ValidoA"
        ", AssociazioniDr.Origine, AssociazioniDr.Destinazione"
        ", AssociazioniDr.StazioneDa, AssociazioniDr.StazioneA"
        ", (SELECT COUNT(*) FROM Stazioni WHERE AssociazioniDr.StazioneDa = Stazioni.Stazione)"
        ", (SELECT COUNT(*) FROM Stazioni WHERE AssociazioniDr.StazioneA = Stazioni.Stazione)"
        " FROM AssociazioniDr WHERE AssociazioniDr.dr = 'BV'",
        [&](SqlStatement& row) {
            static constexpr std::string_view COLUMNS[] = {"StazioneDa", "StazioneA"};
            for (int s = 0; s < 2; ++s)
                if (row.integer(7 + s) == 0)
                    report.add({LeftOutReason::ContractStationMissing,
                                "AssociazioniDr",
                                trainKeyAt(row),
                                COLUMNS[s],
                                fieldValue(row.field(5 + s)),
                                {}});
        });
}

// Whether the transit join took every row of Transiti once. The copies of a
// row it multiplies come one after the other with the same Progr (the order
// ends with Progr), in their train's list or among the rows without train.
bool everyTransitTakenOnce(Checks& checks, const Timetable& timetable,
                           const LeftOutReport& report) {
    std::int64_t delivered = 0;
    for (const TrainRecord& train : timetable.trains()) {
        const auto& transits = train.transits;
        for (std::size_t i = 1; i < transits.size(); ++i)
            if (transits[i].progr == transits[i - 1].progr) return false;
        delivered += static_cast<std::int64_t>(transits.size());
    }
    bool repeated = false;
    bool first = true;
    FixedList<ReportField, MAX_KEY_FIELDS> previous;
    report.forEach(LeftOutReason::TransitWithoutTrain, [&](const LeftOutRow& row) {
        if (!first && previous.size() == row.key.size() &&
            std::equal(row.key.begin(), row.key.end(), previous.begin(),
                       [](const auto& a, const auto& b) {
                           return a.second.number == b.second.number &&
                                  a.second.text == b.second.text;
                       }))
            repeated = true;
        previous = row.key;
        first = false;
        ++delivered;
    });
    if (repeated) return false;
    return checks.rowsOf("Transiti") == delivered;
}

void checkTransits(Checks& checks, const Timetable& timetable, LeftOutReport& report) {
    if (everyTransitTakenOnce(checks, timetable, report)) return;
    checks.run("le righe di Transiti",
               "SELECT Transiti.Treno, Transiti.ValidoDa, Transiti.ValidoA, Transiti.Origine"
               ", Transiti.Destinazione, Transiti.Progr, Transiti.Stazione FROM Transiti"
               " WHERE NOT EXISTS"
               " (SELECT 1 FROM Stazioni WHERE Stazioni.Stazione = Transiti.Stazione)",
               [&](SqlStatement& row) {
                   LeftOutRow left{LeftOutReason::TransitStationMissing,
                                   "Transiti",
                                   trainKeyAt(row),
                                   "Stazione",
                                   fieldValue(row.field(6)),
                                   {}};
                   left.key.push_back({"Progr", fieldValue(row.field(5))});
                   report.add(left);
               });
}

// A running vector in use whose length is not the period's number of days.
void checkRunningVectors(Checks& checks, const Timetable& timetable, LeftOutReport& report) {
    const Date start = timetable.periodStartDate();
    const Date end = timetable.periodEndDate();
    if (!start.isValid() || !end.isValid() || end.before(start)) return;
    const std::int64_t days = (end.dayNumber() - start.dayNumber()).count() + 1;
    checks.run("i vettori di circolazione",
               "SELECT VettoriCircola.Circola, VettoriCircola.Vettore"
               ", LENGTH(CAST(VettoriCircola.Vettore AS BLOB))"
               " FROM VettoriCircola"
               " WHERE LENGTH(CAST(VettoriCircola.Vettore AS BLOB)) <> " +
                   std::to_string(days) +
                   " AND EXISTS (SELECT 1 FROM Treni WHERE Treni.Circola = VettoriCircola.Circola)",
               [&](SqlStatement& row) {
                   report.add({LeftOutReason::RunningVectorLength,
                               "VettoriCircola",
                               {{"Circola", fieldValue(row.field(0))}},
                               "Vettore",
                               fieldValue(row.field(1)),
                               {{"lunghezza", row.integer(2)}, {"giorni", days}}});
               });
}

// Texts in use longer than the queries' fields hold: they reach the
// communication cut to that width.
void checkTextWidths(Checks& checks, LeftOutReport& report) {
    auto cut = [&](std::string_view table, std::string_view keyColumn, std::string_view column,
                   std::int64_t width) {
        return [&report, table, keyColumn, column, width](SqlStatement& row) {
            report.add({LeftOutReason::TextCut,
                        table,
                        {{keyColumn, fieldValue(row.field(0))}},
                        column,
                        fieldValue(row.field(1)),
                        {{"lunghezza", row.integer(2)}, {"larghezza", width}}});
        };
    };
    checks.run("le descrizioni di Classifica",
               "SELECT Classifica.Classifica, Classifica.Descrizione"
               ", LENGTH(CAST(Classifica.Descrizione AS BLOB)) FROM Classifica"
               " WHERE LENGTH(CAST(Classifica.Descrizione AS BLOB)) > 127"
               " AND EXISTS (SELECT 1 FROM Treni WHERE Treni.Classifica = Classifica.Classifica)",
               cut("Classifica", "Classifica", "Descrizione", 127));
    // Whether a long name is in use is asked only of the long ones.
    checks.run("i nomi di Stazioni",
               "SELECT Stazioni.Stazione, Stazioni.Nome, LENGTH(CAST(Stazioni.Nome AS BLOB))"
               " FROM Stazioni WHERE CASE WHEN LENGTH(CAST(Stazioni.Nome AS BLOB)) > 63 THEN"
               " EXISTS (SELECT 1 FROM Treni WHERE Treni.Origine = Stazioni.Stazione)"
               " OR EXISTS (SELECT 1 FROM Treni WHERE Treni.Destinazione = Stazioni.Stazione)"
               " OR EXISTS (SELECT 1 FROM Transiti WHERE Transiti.Stazione = Stazioni.Stazione)"
               " OR EXISTS (SELECT 1 FROM AssociazioniDr WHERE AssociazioniDr.dr = 'BV'"
               " AND (AssociazioniDr.StazioneDa = Stazioni.Stazione"
               " OR AssociazioniDr.StazioneA = Stazioni.Stazione))"
               " ELSE 0 END",
               cut("Stazioni", "Stazione", "Nome", 63));
}

}  // namespace

void findLeftOutRows(SqlEngine& engine, const Timetable& timetable, LeftOutReport& report) {
    Checks checks(engine, report);
    checkTrainHeaders(checks, timetable, report);
    checkContracts(checks, report);
    checkTransits(checks, timetable, report);
    checkRunningVectors(checks, timetable, report);
    checkTextWidths(checks, report);
}

}  // namespace sarvello
