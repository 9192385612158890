#pragma once
// The connection to the timetable database and its five queries. The file is
// opened read-only; each query reports its own failures and tells whether it
// loaded its rows, found none, or failed.

#include <filesystem>
#include <memory>

#include "db/MirrorPrefetch.h"
#include "db/QueryRunner.h"
#include "model/LeftOutReport.h"
#include "model/Timetable.h"
#include "platform/Feedback.h"

namespace sarvello {

class DatabaseReader {
  public:
    // how: the threads that read the five queries' tables ahead of them.
    explicit DatabaseReader(Feedback& feedback, FillAhead how = FillAhead::forThisMachine());
    ~DatabaseReader();
    DatabaseReader(const DatabaseReader&) = delete;
    DatabaseReader& operator=(const DatabaseReader&) = delete;

    // false after the open failure message.
    bool openDatabase(const std::filesystem::path& path);
    // false after the close failure message.
    bool closeDatabase();

    QueryResult loadPeriod(Timetable& timetable);
    QueryResult loadTrainHeaders(Timetable& timetable);
    QueryResult loadContractParameters(Timetable& timetable);
    QueryResult loadNumberChanges(Timetable& timetable);
    QueryResult loadTransits(Timetable& timetable);

    // From now on the queries note in report the rows whose train is not in
    // the Timetable; once all five have run, findLeftOutRows adds what the
    // joins dropped or multiplied and the texts too long for their fields.
    void noteLeftOutRowsIn(LeftOutReport& report);
    void findLeftOutRows(const Timetable& timetable);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sarvello
