#pragma once
// What the conversion left out, as the user reads it: the reasons' names
// and descriptions, the trains left out by the passenger option, and the
// summary both programs show (one line per reason that occurred).

#include <string>
#include <string_view>
#include <vector>

#include "model/LeftOutReport.h"
#include "model/Timetable.h"

namespace sarvello {

struct ReasonText {
    std::string_view code;         // stable, for files read by programs
    std::string_view description;  // Italian, for people
};
const ReasonText& reasonText(LeftOutReason reason);

// Adds the trains that nonPassengerMode 1 leaves out of every file.
void noteNonPassengerTrains(const Timetable& timetable, int nonPassengerMode,
                            LeftOutReport& report);

// "la tabella T dichiara N righe, ne sono state lette M" (UTF-8).
std::string rowCountText(const RowCountNotice& notice);

// One UTF-8 line per reason that occurred, with its count and the first few
// rows (for the passenger option, the count per category); then a line on
// what could not be checked, if anything, and one per table that holds more
// rows than it counts. Empty when nothing was left out and no count is wrong.
std::vector<std::string> leftOutSummary(const LeftOutReport& report);

}  // namespace sarvello
