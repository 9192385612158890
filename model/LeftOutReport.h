#pragma once
// The rows of the database that did not reach the communication as they
// stand there, each with the reason: rows the statements' joins drop, rows
// whose train is not in the Timetable, trains that a join multiplies, values
// cut to their field, trains left out by the passenger option. Texts are
// Windows-1252 bytes, as in the rest of the model.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/TrainRecord.h"

namespace sarvello {

// In the order in which a report lists them.
enum class LeftOutReason {
    TrainCategoryMissing,      // Treni.Classifica has no row in Classifica
    TrainRunningMissing,       // Treni.Circola has no row in VettoriCircola
    TrainStationMissing,       // Treni.Origine or Destinazione has no row in Stazioni
    TrainMultiplied,           // a joined table has several rows for the train's value
    TrainRepeated,             // several rows of Treni have the train's key
    ContractStationMissing,    // a 'BV' contract's StazioneDa or StazioneA is not in Stazioni
    ContractWithoutTrain,      // a contract's train key names no train
    NumberChangeWithoutTrain,  // a number change's train key names no train
    TransitStationMissing,     // a transit's Stazione is not in Stazioni
    TransitWithoutTrain,       // a transit's train key names no train
    RunningVectorLength,       // a running vector not as long as the period
    TextCut,                   // a text longer than its field
    NonPassengerCategory,      // left out by the option: its category carries no passengers
};
inline constexpr std::size_t LEFT_OUT_REASONS =
    static_cast<std::size_t>(LeftOutReason::NonPassengerCategory) + 1;

// A value as the database holds it: a number, a text, or empty (NULL).
struct ReportValue {
    enum class Kind { Empty, Number, Text } kind = Kind::Empty;
    std::int64_t number = 0;
    std::string text;

    static ReportValue of(std::int64_t n) { return {Kind::Number, n, {}}; }
    static ReportValue of(std::string_view t) { return {Kind::Text, 0, std::string(t)}; }

    // As a person reads it: "vuoto", the number's digits, or the text itself.
    std::string plain() const;
};

struct LeftOutRow {
    LeftOutReason reason;
    std::string_view table;  // where the row is
    // The fields that identify the row, under their columns' names.
    std::vector<std::pair<std::string_view, ReportValue>> key;
    std::string_view column;  // the column at fault
    ReportValue value;        // its value
    // Further figures that explain the fault (a length and the width, say).
    std::vector<std::pair<std::string_view, std::int64_t>> figures;
};

// A table whose definition counts fewer rows than were read: nothing was left
// out, but the database's own count is wrong, which the user may want mended.
struct RowCountNotice {
    std::string table;  // as the database names it (UTF-8)
    std::int64_t declared = 0;
    std::int64_t read = 0;
};

class LeftOutReport {
  public:
    const std::vector<LeftOutRow>& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }
    void add(LeftOutRow row) { rows_.push_back(std::move(row)); }
    // The rows in the order of their reasons, each reason's in the order found.
    void sortByReason();

    // What could not be checked (Italian): the report may then list less
    // than was left out.
    std::vector<std::string> checksNotRun;
    // The tables read that held more rows than they count.
    std::vector<RowCountNotice> rowCounts;

  private:
    std::vector<LeftOutRow> rows_;
};

// A train's key as the report names it: Treno, ValidoDa, ValidoA, Origine,
// Destinazione (the columns of every table that names a train).
std::vector<std::pair<std::string_view, ReportValue>> trainKeyOf(const TrainKey& key);

}  // namespace sarvello
