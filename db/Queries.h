#pragma once
// The five queries of the load, each one member of the family on the frame
// of QueryRunner: its caption, SQL fragments, field kinds and row work.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "db/QueryColumns.h"
#include "db/QueryRunner.h"
#include "model/LeftOutReport.h"
#include "model/Timetable.h"

namespace sarvello {

QueryResult runPeriodQuery(QueryRunner& runner, Timetable& timetable);
QueryResult runTrainHeaderQuery(QueryRunner& runner, Timetable& timetable);
// The three that attach rows to trains note in leftOut, when given, each row
// whose train is not in the Timetable.
QueryResult runContractQuery(QueryRunner& runner, Timetable& timetable,
                             LeftOutReport* leftOut = nullptr);
QueryResult runNumberChangeQuery(QueryRunner& runner, Timetable& timetable,
                                 LeftOutReport* leftOut = nullptr);
// lookup finds a row's train; by default the Timetable's findTrain.
using TrainLookup = std::function<TrainRecord*(const TrainKey&)>;
QueryResult runTransitQuery(QueryRunner& runner, Timetable& timetable, TrainLookup lookup = {},
                            LeftOutReport* leftOut = nullptr);

// The statement each query runs.
std::string periodQuerySql();
std::string trainHeaderQuerySql();
std::string contractQuerySql();
std::string numberChangeQuerySql();
std::string transitQuerySql();

// A contract, number-change or transit row, whose columns start with the five
// that name its train (startsWithTrainKey), named by its train's key and by
// the further columns given (column name, field index).
RowNaming trainKeyNaming(std::string_view table,
                         std::initializer_list<std::pair<std::string_view, std::size_t>> more = {});

// The train a contract, number-change or transit row names in its first five
// fields. The key's validity texts live here until the next row.

class RowTrainKey {
  public:
    const TrainKey& of(const RowFields& row);

  private:
    std::string from_;
    std::string to_;
    bool made_ = false;  // from_ and to_ are the texts of these dates
    DateFields madeFrom_{};
    DateFields madeTo_{};
    TrainKey key_{};
};

// A row whose train is not in the Timetable, named by its train's key and,
// where the table has one, its Progr.
LeftOutRow trainlessRow(LeftOutReason reason, std::string_view table, const TrainKey& key,
                        std::optional<std::int32_t> progr = std::nullopt);

// "%04d%02d%02d" and "%04d/%02d/%02d" of a date field.
std::string periodText(const DateFields& date);
std::string validityText(const DateFields& date);

}  // namespace sarvello
