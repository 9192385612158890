/*
 * Opens the database file, puts an SQL engine on it and runs the statements that fill a Timetable,
 * each through a runner made for that query. The engine works on the open file, so it is created
 * after the file and dropped before it. Until openDatabase has succeeded, and again after
 * closeDatabase, the loads return Failed. Train headers have to be loaded before contracts, which
 * look up their train. A report of left-out rows is optional and must be set before the loads that
 * add to it.
 */
#include "db/DatabaseReader.h"

#include <chrono>

#include "db/JetFile.h"
#include "db/LeftOutRows.h"
#include "db/Queries.h"
#include "db/SqlEngine.h"

namespace sarvello {
namespace {

// The five statements in the order the load runs them.
std::vector<std::string> loadQueriesSql() {
    return {periodQuerySql(), trainHeaderQuerySql(), contractQuerySql(), numberChangeQuerySql(),
            transitQuerySql()};
}

}  // namespace

struct DatabaseReader::Impl {
    Impl(Feedback& f, FillAhead h) : feedback(f), fillAhead(h) {}
    Feedback& feedback;
    FillAhead fillAhead;
    // Declared before engine because members are destroyed in reverse order: the engine goes
    // first, while its file still exists.
    JetFile file;
    std::unique_ptr<SqlEngine> engine;
    // Not owned, and null until noteLeftOutRowsIn: the report must outlive the loads that write to
    // it.
    LeftOutReport* leftOut = nullptr;

    // A template, so that it takes plain query functions as well as the lambdas that carry the
    // report along.
    template <typename Query>
    QueryResult run(Query query, Timetable& timetable) {
        if (!engine) return QueryResult::Failed;
        QueryRunner runner(*engine, feedback);
        return query(runner, timetable);
    }
};

DatabaseReader::DatabaseReader(Feedback& feedback, FillAhead how)
    : impl_(std::make_unique<Impl>(feedback, how)) {}

DatabaseReader::~DatabaseReader() = default;

bool DatabaseReader::openDatabase(const std::filesystem::path& path) {
    impl_->engine.reset();  // the engine holds the file it mirrors
    std::string cause;
    bool opened = impl_->file.open(path, cause);
    if (opened) {
        try {
            impl_->engine = std::make_unique<SqlEngine>(impl_->file);
        } catch (const EngineError& e) {
            // The file itself did open, so it is closed again: a failed opening leaves neither an
            // engine nor an open file.
            impl_->file.close();
            cause = std::string("il motore SQL non si avvia: ") + e.what();
            opened = false;
        }
    }
    if (!opened) {
        impl_->feedback.showMessage("Errore in fase di apertura del database\n\n" + cause,
                                    MessageCaption::Application, MessageIcon::Error);
        return false;
    }
    // The engine learns the statements before the loads ask for them, so loadQueriesSql has to
    // follow any change in what the loads run.
    impl_->engine->fillAhead(path, loadQueriesSql(), impl_->fillAhead);
    return true;
}

bool DatabaseReader::closeDatabase() {
    std::string cause;
    // With no engine there is nothing to disconnect, which counts as success; cause is filled only
    // by the engine's own close.
    const bool closed = !impl_->engine || impl_->engine->close(cause);
    // Both are let go even when the close failed, the engine first. A second call then finds no
    // engine and returns true.
    impl_->engine.reset();
    impl_->file.close();
    if (!closed) {
        impl_->feedback.showMessage("Errore in fase di sconnessione del data base\n\n" + cause,
                                    MessageCaption::Application, MessageIcon::Error);
        return false;
    }
    return true;
}

QueryResult DatabaseReader::loadPeriod(Timetable& timetable) {
    return impl_->run(runPeriodQuery, timetable);
}

QueryResult DatabaseReader::loadTrainHeaders(Timetable& timetable) {
    return impl_->run(runTrainHeaderQuery, timetable);
}

QueryResult DatabaseReader::loadContractParameters(Timetable& timetable) {
    // The lambda adds the report, for which run has no parameter; without a report it passes null.
    return impl_->run(
        [&](QueryRunner& r, Timetable& t) { return runContractQuery(r, t, impl_->leftOut); },
        timetable);
}

QueryResult DatabaseReader::loadNumberChanges(Timetable& timetable) {
    return impl_->run(
        [&](QueryRunner& r, Timetable& t) { return runNumberChangeQuery(r, t, impl_->leftOut); },
        timetable);
}

QueryResult DatabaseReader::loadTransits(Timetable& timetable) {
    return impl_->run(
        [&](QueryRunner& r, Timetable& t) { return runTransitQuery(r, t, {}, impl_->leftOut); },
        timetable);
}

void DatabaseReader::noteLeftOutRowsIn(LeftOutReport& report) {
    impl_->leftOut = &report;
}

void DatabaseReader::findLeftOutRows(const Timetable& timetable) {
    if (!impl_->engine || !impl_->leftOut) return;
    const auto start = std::chrono::steady_clock::now();
    // Qualified because the plain name would find this member function instead of the free one.
    sarvello::findLeftOutRows(*impl_->engine, timetable, *impl_->leftOut);
    // The time is added to what the report already holds, and so are the row counts below.
    impl_->leftOut->searchTime += std::chrono::steady_clock::now() - start;
    for (const JetRowCountNotice& notice : impl_->file.rowCountNotices())
        impl_->leftOut->rowCounts.push_back({notice.table,
                                             static_cast<std::int64_t>(notice.declared),
                                             static_cast<std::int64_t>(notice.read)});
}

}  // namespace sarvello
