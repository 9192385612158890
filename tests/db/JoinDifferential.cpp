/*
 * Runs each SQL statement twice over one database, once as the engine chooses and once with
 * joinByEngine, and reports where the two runs part. Both statements are opened on the same engine
 * and walked in step, so row order matters as well as content. Failures to open are turned into
 * text and compared like results. Row counts are compared last, only for statements whose rows all
 * agreed.
 */
#include "JoinDifferential.h"

#include <cstring>
#include <memory>
#include <new>

#include "db/JetFile.h"
#include "db/Queries.h"
#include "db/SqlEngine.h"

namespace sarvello::testing {
namespace {

// A statement opened one way: its failure, or its rows to be walked.
struct Opened {
    std::unique_ptr<SqlStatement> statement;
    // Empty means that the statement opened; the comparison relies on this.
    std::string failure;
    bool more = false;
};

Opened open(SqlEngine& engine, const std::string& sql, bool byEngine) {
    Opened o;
    try {
        o.statement = engine.define(sql);
        // The choice of join has to be made between define and open, before the first row is
        // sought.
        if (byEngine) o.statement->joinByEngine();
        o.more = o.statement->open();
    } catch (const EngineError& e) {
        o.failure = std::string("EngineError: ") + e.what();
    } catch (const std::bad_alloc&) {
        o.failure = "bad_alloc";
    }
    return o;
}

bool sameField(const SqlStatement::Field& a, const SqlStatement::Field& b) {
    // The reals are compared by their bits: 0.0 and -0.0 count as different, while a NaN equals a
    // NaN with the same bits.
    return a.type == b.type && a.integer == b.integer &&
           std::memcmp(&a.real, &b.real, sizeof a.real) == 0 && a.bytes == b.bytes;
}

std::string counted(SqlStatement& s) {
    try {
        // A failure to count becomes text too, so two runs that fail alike compare equal.
        return std::to_string(s.countRows());
    } catch (const EngineError& e) {
        return std::string("EngineError: ") + e.what();
    }
}

}  // namespace

std::vector<std::string> joinedStatements() {
    return {
        transitQuerySql(),
        trainHeaderQuerySql(),
        contractQuerySql(),
        numberChangeQuerySql(),
        periodQuerySql(),
        "SELECT Treni.Treno, Transiti.Progr, Transiti.Stazione FROM Treni, Transiti"
        " WHERE Transiti.Treno = Treni.Treno AND Transiti.Origine = Treni.Origine"
        " AND Treni.Destinazione = Transiti.Destinazione ORDER BY Transiti.Stazione",
        "SELECT a.Stazione, b.Nome, b.Stazione FROM Stazioni AS a, Stazioni b"
        " WHERE a.Stazione = b.Stazione",
        "SELECT Stazioni.Nome, Transiti.Treno FROM Stazioni, Transiti"
        " WHERE transiti.stazione = STAZIONI.STAZIONE AND Stazioni.Stazione = Stazioni.Stazione",
        "SELECT Classifica.Descrizione, Treni.Treno FROM Classifica, VettoriCircola, Treni"
        " WHERE Treni.Circola = VettoriCircola.Circola AND Classifica.Classifica = "
        "Treni.Classifica",
        "SELECT Classifica.Classifica, orario.ValidoDa FROM Classifica, orario",
    };
}

JoinComparison compareJoins(const std::filesystem::path& database,
                            const std::vector<std::string>& statements) {
    JoinComparison out;
    // Declared before the engine that is built on it, so it is destroyed after it.
    JetFile file;
    std::string error;
    if (!file.open(database, error)) return out;
    SqlEngine engine(file);
    for (const std::string& sql : statements) {
        const auto differ = [&](const std::string& what) {
            out.differences.push_back(database.filename().string() + ": " + what + " in " + sql);
        };
        Opened hashed = open(engine, sql, false);
        Opened looped = open(engine, sql, true);
        if (hashed.failure != looped.failure) {
            differ("failure \"" + hashed.failure + "\" against \"" + looped.failure + "\"");
            continue;
        }
        // Both runs failed with the same message, which counts as agreement and leaves no rows to
        // walk.
        if (!hashed.failure.empty()) continue;
        // Counted before the rows are compared, so a statement that goes on to differ is included.
        if (hashed.statement->hashJoined()) ++out.hashJoined;
        // The first row that differs, if one does.
        std::size_t row = 0;
        std::string difference;
        for (; hashed.more && looped.more && difference.empty(); ++row) {
            const auto a = hashed.statement->fields();
            const auto b = looped.statement->fields();
            if (a.size() != b.size()) difference = "fields of row " + std::to_string(row);
            // Skipped when the field counts differ, which keeps the index within both rows.
            for (std::size_t i = 0; i < a.size() && difference.empty(); ++i)
                if (!sameField(a[i], b[i]))
                    difference = "row " + std::to_string(row) + " field " + std::to_string(i);
            hashed.more = hashed.statement->next();
            looped.more = looped.statement->next();
        }
        // If one run gives 3 rows and the other 4, the walk stops with row at 3 and reports "rows
        // after 3". A difference already found is kept, not overwritten.
        if (difference.empty() && hashed.more != looped.more)
            difference = "rows after " + std::to_string(row);
        if (!difference.empty()) {
            differ(difference);
            continue;
        }
        if (counted(*hashed.statement) != counted(*looped.statement)) differ("row count");
    }
    return out;
}

}  // namespace sarvello::testing
