#pragma once
// The rows of the summary sheet: each cell against its column's kind, then
// against what the fixed-width files, read before the sheet, say of the
// train of the row's place.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/LineReader.h"
#include "check/SheetCheck.h"
#include "check/TrainSummary.h"
#include "writers/RecordLayout.h"

namespace sarvello {

// What the files before the sheet have said, for its rows; a file's name is
// empty when its records are not to be compared with the rows.
struct SheetSources {
    std::string_view headers;   // read: a row per train of it
    std::string_view transits;  // the first file of transits, every record read
    std::string_view periods;   // read
    bool periodsWhole = false;  // every record of it read
    std::size_t trains = 0;     // in the headers' file
    std::size_t months = 0;     // of the period, when the month counts were kept; else 0
};

class SheetRowCheck {
  public:
    // A finding at a 1-based column of the row.
    using Report = std::function<void(std::int64_t column, const std::string& message)>;

    explicit SheetRowCheck(std::span<const SheetColumn> declared);

    // The header line's cells: how many a row has, and the months' labels.
    void setHeader(const std::vector<std::string_view>& cells);

    // The row's cells, at row (from 0) after the header; train is the train
    // of that place, or nullptr when the headers' file has no more, and
    // monthCounts its days per month (empty when not kept). A cell holding a
    // byte Windows-1252 leaves undefined (undefinedBytes: the line has one)
    // has that finding, told by the caller, and no other of its kind.
    void check(const Line& line, const std::vector<std::string_view>& cells, std::size_t row,
               const TrainSummary* train, std::span<const std::uint16_t> monthCounts,
               bool undefinedBytes, const SheetSources& sources, const Report& report);

  private:
    static constexpr std::size_t NONE = SIZE_MAX;

    void checkRow(std::size_t row, std::span<const std::uint16_t> monthCounts, bool undefinedBytes);
    void note(std::int64_t column, std::string message);

    std::size_t all() const { return declared_.size() + months_; }
    SheetColumn::Kind kind(std::size_t column) const;
    std::size_t cell(std::size_t column) const;
    std::string headerOf(std::size_t column) const;
    const std::optional<CellValue>& value(std::size_t column) const;
    std::string_view cellText(std::size_t column) const;
    std::int64_t columnOf(std::string_view cell) const;
    void unlike(std::size_t column, std::string_view expected, std::string_view source);
    void checkAgainstHeader();
    bool relationOf(std::string_view relation);
    void checkAgainstTransits();
    void checkAgainstRunningDays(std::span<const std::uint16_t> monthCounts);

    std::span<const SheetColumn> declared_;
    // Texts may hold tabs: in a row longer than the header, the columns
    // before the first text and after the last are found from the row's two
    // ends, and those between are not read.
    std::size_t firstText_ = 0, lastText_ = 0;
    // The declared columns the checks read, found by their headers; NONE
    // for one the declaration does not have.
    std::size_t nro_, number_, firstNew_, laterNew_, category_, contract_, relation_, departure_,
        arrival_, from_, to_, contractDeparture_, contractArrival_, km_, duration_, contractKm_,
        contractDuration_, days_, totalKm_, totalDuration_, span_;
    std::size_t columns_ = 0;  // of the header line
    std::size_t months_ = 0;   // columns after the declared ones
    std::vector<std::string> monthHeaders_;

    // The row being checked.
    const Line* line_ = nullptr;
    const std::vector<std::string_view>* cells_ = nullptr;
    std::size_t shift_ = 0;
    const TrainSummary* train_ = nullptr;
    const SheetSources* sources_ = nullptr;
    std::vector<std::optional<CellValue>> values_;  // of the row's columns, when of their kind
    std::vector<bool> undefined_;                   // holding a byte Windows-1252 leaves undefined
    std::string scratch_;
    std::vector<std::pair<std::int64_t, std::string>> notes_;  // the row's findings
};

}  // namespace sarvello
