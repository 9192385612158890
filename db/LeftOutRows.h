#pragma once
// The rows that the five statements' joins drop or multiply, and the values
// too long for their fields, found by further statements on the same engine
// over the tables the five have mirrored. Run after them, on a whole load.

#include "db/SqlEngine.h"
#include "model/LeftOutReport.h"
#include "model/Timetable.h"

namespace sarvello {

// Adds what it finds to report; a check that cannot run leaves the report
// marked incomplete, and the others still run.
void findLeftOutRows(SqlEngine& engine, const Timetable& timetable, LeftOutReport& report);

}  // namespace sarvello
