#pragma once
// The computer's clock, read in local time. Callers that must be repeatable
// (tests, the batch program's --creation-date) pass a date of their own instead.

#include <chrono>

namespace sarvello {

std::chrono::year_month_day localToday();

}  // namespace sarvello
