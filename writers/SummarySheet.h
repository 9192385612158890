#pragma once
// FoglioRiepilogo.TXT's month columns, one per month of the timetable period,
// and its header line, for the writer and for whoever reads the sheet back.

#include <string>
#include <vector>

#include "model/Timetable.h"

namespace sarvello {

struct MonthCount {
    int year;
    int month;
    int count;
};

// Every month from the period's start month to its end month, both included,
// and at least the start month; the counts 0.
std::vector<MonthCount> buildMonthList(const Timetable& timetable);

// The month columns' headers, each after a tab: "\tDic10\tGen11...".
std::string monthLabels(const std::vector<MonthCount>& months);

// The header line the writer writes for the timetable's period, without its
// line end.
std::string summarySheetHeader(const Timetable& timetable);

}  // namespace sarvello
