/*
 * Turns raw field bytes into a narrower view, a text or a double, with no state kept between
 * calls. Malformed dates and decimals too short for their header come back as NaN rather than as
 * an exception, so callers must test for it. The unwrapped value is a view into the caller's
 * bytes, which must outlive it.
 */
#include "db/JetValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "db/LittleEndian.h"

namespace sarvello::jetvalue {
namespace {

constexpr std::size_t CALCULATED_LENGTH_AT = 16;
constexpr std::size_t CALCULATED_VALUE_AT = 20;
// 0001-01-01 counts 693593 days to 1899-12-30, the day dates count from.
constexpr double DAYS_TO_DATE_EPOCH = 693593;
constexpr double SECONDS_PER_DAY = 86400;
constexpr double NOT_A_VALUE = std::numeric_limits<double>::quiet_NaN();

// The decimal digits at [from, from + count), or -1 when one is no digit.
double digitsAt(Stored stored, std::size_t from, std::size_t count) {
    // The caller has checked that the range lies within stored. No run of digits is negative, so
    // -1 cannot be mistaken for a value.
    double value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (stored[i] < '0' || stored[i] > '9') return -1;
        value = value * 10 + (stored[i] - '0');
    }
    return value;
}

}  // namespace

Stored unwrapCalculated(Stored stored) {
    if (stored.size() < CALCULATED_VALUE_AT) return stored;
    const std::size_t length = readUint32(stored.data() + CALCULATED_LENGTH_AT);
    return stored.subspan(CALCULATED_VALUE_AT,
                          std::min(length, stored.size() - CALCULATED_VALUE_AT));
}

std::string guidText(Stored b) {
    // 38 characters and the terminating zero. The first three groups are stored little-endian,
    // hence their reversed indices.
    char text[39];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

double extendedDate(Stored stored) {
    constexpr std::size_t DAYS = 19, SECONDS = 12, TICKS = 7;
    if (stored.size() < DAYS + 1 + SECONDS + TICKS || stored[DAYS] != ':') return NOT_A_VALUE;
    const double days = digitsAt(stored, 0, DAYS);
    const double seconds = digitsAt(stored, DAYS + 1, SECONDS);
    const double ticks = digitsAt(stored, DAYS + 1 + SECONDS, TICKS);
    if (days < 0 || seconds < 0 || ticks < 0) return NOT_A_VALUE;
    // Seconds may run past one day: 90000 become 1 whole day and 3600 seconds, a fraction of 1/24.
    const double wholeDays = std::floor(seconds / SECONDS_PER_DAY);
    const double day = days + wholeDays - DAYS_TO_DATE_EPOCH;
    const double fraction = (seconds - wholeDays * SECONDS_PER_DAY + ticks / 1e7) / SECONDS_PER_DAY;
    // Day -1 at 06:00 gives -1.25, not -0.75.
    return day >= 0 ? day + fraction : day - fraction;
}

double calculatedDecimal(Stored stored) {
    if (stored.size() < 4) return NOT_A_VALUE;
    const std::size_t declared = static_cast<std::size_t>(readUint16(stored.data()));
    const std::size_t scale = stored[2];
    const bool negative = stored[3] != 0;
    // The length counts the scale and the sign; the digits are whole groups of 4.
    const std::size_t room = stored.size() - 4;
    // A declared length of 14 leaves 12 digit bytes, read as a group of 4, then one of 8. A length
    // below 2 cannot cover scale and sign, so all the bytes present are used.
    std::size_t digits = declared >= 2 ? declared - 2 : room;
    digits = std::min<std::size_t>(std::min(digits, room) / 4 * 4, 16);
    double value = 0;
    std::size_t at = 4;
    const std::size_t end = 4 + digits;
    while (at < end) {
        const std::size_t group = (end - at) % 8 != 0 ? 4 : 8;
        double groupValue = 0;
        // Goes from the group's last byte down, as its lowest byte is stored first.
        for (std::size_t i = group; i-- > 0;) groupValue = groupValue * 256 + stored[at + i];
        value = value * std::pow(2.0, 8.0 * static_cast<double>(group)) + groupValue;
        at += group;
    }
    // Digits 12345 with scale 2 give 123.45, to a double's precision.
    value /= std::pow(10.0, static_cast<double>(scale));
    return negative ? -value : value;
}

}  // namespace sarvello::jetvalue
