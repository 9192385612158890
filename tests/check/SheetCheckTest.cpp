// A summary-sheet cell against its column's kind: what the writer writes is
// accepted, and the near misses are not.

#include <gtest/gtest.h>

#include <string>

#include "check/SheetCheck.h"

namespace sarvello::testing {
namespace {

using Kind = SheetColumn::Kind;

// One row of the table: a cell text, the kind of column it is read for, and what is expected. The
// value has a default so that refused rows, and accepted ones without a number, can leave it out.
struct CellCase {
    Kind kind;
    const char* text;
    bool fits;
    std::int64_t value = 0;  // when it fits
};

// The numbers show the units: "6:42" is 6 * 60 + 42 = 402 minutes, "-1:-5" is -60 - 5 = -65,
// "78,500" is 78500 thousandths, and "2347/-1/2348" gives its first number, 2347. One value has
// one spelling: sixty minutes is "60m" and not "1h 00m", sixty-one is "1h 01m" and not "61m".
const CellCase CELLS[] = {
    {Kind::Count, "0", true, 0},
    {Kind::Count, "364", true, 364},
    {Kind::Count, "", false},
    {Kind::Count, "-7", false},
    {Kind::Count, "07", false},
    {Kind::Count, "xx", false},
    {Kind::Number, "-5", true, -5},
    {Kind::Number, "-0", false},
    {Kind::Number, "", false},
    {Kind::NumberOrNothing, "", true},
    {Kind::NumberOrNothing, "2346", true, 2346},
    {Kind::NumberOrNothing, "2346/2347", false},
    {Kind::Numbers, "2347/-1/2348", true, 2347},
    {Kind::Numbers, "2347/", false},
    {Kind::Numbers, "/2347", false},
    {Kind::Text, "\tany\x80", true},
    {Kind::Contract, "Regione Belvana", true, 1},
    {Kind::Contract, "N.C.", true, 0},
    {Kind::Contract, "n.c.", false},
    {Kind::TimeOfDay, "6:42", true, 402},
    {Kind::TimeOfDay, "0:00", true, 0},
    {Kind::TimeOfDay, "23:59", true, 1439},
    {Kind::TimeOfDay, "0:-5", true, -5},  // before the train's day began
    {Kind::TimeOfDay, "-1:-5", true, -65},
    {Kind::TimeOfDay, "-5:00", true, -300},
    {Kind::TimeOfDay, "", true},
    {Kind::TimeOfDay, "ab:cd", false},
    {Kind::TimeOfDay, "06:42", false},
    {Kind::TimeOfDay, "6:60", false},
    {Kind::TimeOfDay, "24:00", false},
    {Kind::TimeOfDay, "1:-5", false},
    {Kind::TimeOfDay, "6:4", false},
    {Kind::Kilometres, "78,500", true, 78500},
    {Kind::Kilometres, "0,000", true, 0},
    {Kind::Kilometres, "-0,500", true, -500},
    {Kind::Kilometres, "0", true, 0},  // a train without contract
    {Kind::Kilometres, "123456,789", true, 123456789},
    {Kind::Kilometres, "78.500", false},
    {Kind::Kilometres, "78,5", false},
    {Kind::Kilometres, "078,500", false},
    {Kind::Kilometres, "-0,000", false},
    {Kind::Duration, "45m", true, 45},
    {Kind::Duration, "60m", true, 60},
    {Kind::Duration, "-5m", true, -5},
    {Kind::Duration, "1h 01m", true, 61},
    {Kind::Duration, "25h 00m", true, 1500},
    {Kind::Duration, "", true},
    {Kind::Duration, "1h 00m", false},
    {Kind::Duration, "61m", false},
    {Kind::Duration, "1h 1m", false},
    {Kind::Duration, "1h 60m", false},
    {Kind::DaySpan, "05/01/2011", true},
    {Kind::DaySpan, "10/01/2011 - 12/01/2011", true},
    {Kind::DaySpan, "99/99/9999 - 00/00/0000", true},  // a train without running days
    {Kind::DaySpan, "05/01/2011 - 05/01/2011", false},
    {Kind::DaySpan, "5/01/2011", false},
    {Kind::DaySpan, "10/01/2011-12/01/2011", false},
    {Kind::DaySpan, "", false},
};

TEST(SheetCell, IsOfItsKindExactlyWhenTheWriterWritesIt) {
    std::string scratch;
    for (const CellCase& c : CELLS) {
        // The rows have no names, so the trace tells which text and kind failed; the kind appears
        // as its position in the enum.
        SCOPED_TRACE(std::string(c.text) + " as kind " + std::to_string(static_cast<int>(c.kind)));
        const auto value = readCell(c.kind, c.text, scratch);
        // A fatal check: the first row accepted or refused wrongly ends the test, and the rows
        // after it are not tried.
        ASSERT_EQ(value.has_value(), c.fits);
        if (!value) continue;
        // An accepted empty cell also has the number 0, as "0:00" does, so this flag is what tells
        // nothing from zero.
        EXPECT_EQ(value->empty, std::string_view(c.text).empty());
        // Text and day spans have no expected number in the table, so theirs is not compared.
        if (c.kind != Kind::Text && c.kind != Kind::DaySpan) {
            EXPECT_EQ(value->number, c.value);
        }
    }
}

}  // namespace
}  // namespace sarvello::testing
