#pragma once
// The connection to the timetable database and its five queries. The file is
// opened read-only; each query reports its own failures and returns 1 or 0.

#include <filesystem>
#include <memory>

#include "model/Timetable.h"
#include "platform/Feedback.h"

namespace sarvello {

class DatabaseReader {
  public:
    explicit DatabaseReader(Feedback& feedback);
    ~DatabaseReader();
    DatabaseReader(const DatabaseReader&) = delete;
    DatabaseReader& operator=(const DatabaseReader&) = delete;

    // false after the open failure message.
    bool openDatabase(const std::filesystem::path& path);
    // false after the close failure message.
    bool closeDatabase();

    int loadPeriod(Timetable& timetable);
    int loadTrainHeaders(Timetable& timetable);
    int loadContractParameters(Timetable& timetable);
    int loadNumberChanges(Timetable& timetable);
    int loadTransits(Timetable& timetable);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sarvello
