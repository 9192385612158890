#pragma once
// Values whose stored form libmdb does not decode, read from their bytes:
//   GUID              16 bytes: a 32-bit, two 16-bit numbers (little-endian),
//                     then 8 bytes as they stand; shown {8-4-4-4-12}.
//   large number      8 bytes, a little-endian 64-bit integer (Access 2016).
//   extended date     42 ASCII bytes (Access 2019): 19 digits of days since
//                     0001-01-01, ':', 12 digits of seconds, 7 digits of
//                     100 ns, ":7" and a zero byte.
//   calculated value  the last value Access computed, in a wrapper: 16 bytes,
//                     the value's length (4 bytes), the value, 3 bytes.
//   calculated        2 bytes of length (its scale and sign included), the
//   decimal           scale, a sign byte (non-zero: negative), then the
//                     digits as an integer in groups, most significant first,
//                     each little-endian: 4 bytes first when the length is no
//                     multiple of 8, then 8 bytes each.

#include <cstdint>
#include <span>
#include <string>

namespace sarvello::jetvalue {

using Stored = std::span<const unsigned char>;

// The value inside a calculated column's wrapper; a field too short for the
// wrapper is taken as it is, a length past its end cut to the field.
Stored unwrapCalculated(Stored stored);

// "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"; stored holds 16 bytes.
std::string guidText(Stored stored);

// The extended date as a date is held: days since 1899-12-30 with the time
// of day as fraction (before 1899-12-30 the fraction counts away from zero).
// NaN when the bytes are not of that form.
double extendedDate(Stored stored);

// The calculated decimal's value; NaN when the bytes are too short for it.
double calculatedDecimal(Stored stored);

}  // namespace sarvello::jetvalue
