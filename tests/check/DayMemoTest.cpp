// The day numbers the folder check reads dates with: the memo of the last
// month gives the same day as Date for every text, in any order.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check/FastRecordCheck.h"

namespace sarvello::testing {
namespace {

TEST(DayMemo, GivesTheDayOfEveryTextAsDateDoes) {
    std::vector<std::string> texts;
    char text[16];
    // Years at the edges of Date's range and across leap years; months and
    // days that are none.
    for (int year : {99, 100, 1900, 2000, 2010, 2011, 2012, 2100, 9999})
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day) {
                std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
                texts.emplace_back(text);
            }
    texts.insert(texts.end(), {"2011013A", "20110 01", "-2011010", "2011-1-1"});
    DayMemo memo;
    // In order, backwards and every 7th, so that the memo sees each month
    // come and go.
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& t = pass == 0   ? texts[i]
                                   : pass == 1 ? texts[texts.size() - 1 - i]
                                               : texts[i * 7 % texts.size()];
            EXPECT_EQ(memo.day(t), dayOf(t)) << t;
        }
}

}  // namespace
}  // namespace sarvello::testing
