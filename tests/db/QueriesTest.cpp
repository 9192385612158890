// The five queries on real databases: what each row becomes in the Timetable.

#include <gtest/gtest.h>

#include "TimetableDatabase.h"
#include "db/DatabaseReader.h"
#include "support/RecordingFeedback.h"

namespace sarvello {
namespace {

using testing::RecordingFeedback;
using testing::TempFolder;
using testing::TimetableDatabase;

class QueriesTest : public ::testing::Test {
protected:
    // Opens the database and runs the queries in the load order, stopping as
    // the load driver does; returns the result of the last one run.
    int load(const TimetableDatabase& db, int queries = 5) {
        DatabaseReader reader(feedback);
        if (!reader.openDatabase(db.write(folder.path()))) return -1;
        using Query = int (DatabaseReader::*)(Timetable&);
        const Query all[] = {&DatabaseReader::loadPeriod, &DatabaseReader::loadTrainHeaders,
                             &DatabaseReader::loadContractParameters,
                             &DatabaseReader::loadNumberChanges, &DatabaseReader::loadTransits};
        int result = 0;
        for (int i = 0; i < queries; ++i)
            if ((result = (reader.*all[i])(timetable)) != 1) break;
        EXPECT_TRUE(reader.closeDatabase());
        return result;
    }

    TempFolder folder;
    RecordingFeedback feedback;
    Timetable timetable;
};

TEST_F(QueriesTest, PeriodWorkedExample) {
    TimetableDatabase db;
    db.row("orario", {"2010-12-12T00:00:00", "2011-12-10T00:00:00"});
    EXPECT_EQ(load(db, 1), 1);
    EXPECT_EQ(timetable.periodStart, "20101212");
    EXPECT_EQ(timetable.periodEnd, "20111210");
    EXPECT_TRUE(feedback.messages.empty());
}

}  // namespace
}  // namespace sarvello
