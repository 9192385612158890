#pragma once
// Database times are whole seconds from midnight of the day the train sets
// out (86400 and more is a later day). C++ division and remainder truncate
// toward zero, which is the rule: negative times give negative minutes.

#include <cstdint>

namespace sarvello {

inline std::int32_t minuteOfDay(std::int32_t seconds) {
    return (seconds % 86400) / 60;
}

inline std::int32_t durationMinutes(std::int32_t departureSeconds, std::int32_t arrivalSeconds) {
    // In 64 bits: the difference of two extreme times does not fit in 32.
    return static_cast<std::int32_t>(
        (static_cast<std::int64_t>(arrivalSeconds) - departureSeconds) / 60);
}

}  // namespace sarvello
