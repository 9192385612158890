// The example records of each communication file, byte for byte.

#include <gtest/gtest.h>

#include "WriterTestSupport.h"

using namespace sarvello;
using namespace sarvello::testing;

namespace {

// Spells out padding as a count, so that field widths can be added up in the expected records.
std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// The test framework builds a new fixture for each test, so each one starts from its own timetable
// with the example period and train, whatever another test did to its own.
class WorkedExamples : public ::testing::Test {
  protected:
    WorkedExamples() {
        setExamplePeriod(timetable);
        addExampleTrain(timetable);
        timetable.addPassengerCategory("Regionale");
    }
    Timetable timetable;
};

}  // namespace

TEST_F(WorkedExamples, ProtocolRecord) {
    // After the four-character head come the creation date, a six-digit number, and the first and
    // last day of the period. The name's 18 letters and 22 blanks fill a field of 40, which makes
    // 74.
    EXPECT_EQ(writeAndRead(writeProtocolFile, timetable),
              "0163201012290000012010121220111210Ferrovanta Brenvio" + blanks(22) + "\r\n");
}

TEST_F(WorkedExamples, CadenceRecord) {
    EXPECT_EQ(writeAndRead(writeCadenceFile, timetable),
              "0163UNICA     Cadenza Unificata" + blanks(43) + "\r\n");
}

TEST_F(WorkedExamples, CalendarHasOneLinePerDayOfThePeriod) {
    const auto lines = crlfLines(writeAndRead(writeCalendarFile, timetable));
    // Both ends count: 20 days of December 2010, 334 from January to November 2011, and 10 of the
    // last December.
    ASSERT_EQ(lines.size(), 364u);
    EXPECT_EQ(lines.front(), "016320101212" + blanks(20) + "UNICA" + blanks(5));
    // The twenty December days take indexes 0 to 19, so index 20 is the first of January.
    EXPECT_EQ(lines[20], "016320110101" + blanks(20) + "UNICA" + blanks(5));
    EXPECT_EQ(lines.back(), "016320111210" + blanks(20) + "UNICA" + blanks(5));
}

TEST_F(WorkedExamples, TrainHeaderRecord) {
    // 78500 is the distance and 75 the minutes from 6:42 to 7:57; each stands twice in the record.
    const std::string expected =
        "016300000002345*02346                   00010000000785000075000785000075Regionale    "
        "                  000000PORTO DI LEVANTE / SAN LORENZO";
    const auto lines = crlfLines(writeAndRead(writeTrainHeaderFile, timetable));
    ASSERT_EQ(lines.size(), 1u);
    // The names take 30 of the last field's 120 columns, so 90 blanks complete the record.
    EXPECT_EQ(lines[0], expected + blanks(TRAIN_HEADER_RECORD.width() - expected.size()));
}

TEST_F(WorkedExamples, TrainDetailRecords) {
    const auto lines = crlfLines(writeAndRead(writeTrainDetailFile, timetable));
    // Stops are numbered from 0 within the train. The first has no arrival and the last no
    // departure, and 9999 stands in place of the missing time.
    const std::vector<std::string> expected = {
        "0163000000000017001     000000          PORTO DI LEVANTE                            "
        "                                    0000000099990642100",
        "0163000000000117003     000000          Borgo Nuovo                                 "
        "                                    0000450006480649000",
        "0163000000000217010     000000          SAN LORENZO                                 "
        "                                    0007850007579999100",
    };
    EXPECT_EQ(lines, expected);
    for (const auto& line : lines) EXPECT_EQ(line.size(), TRAIN_DETAIL_RECORD.width());
}

TEST(WorkedExample, ExtendedDetailMarkerAndNumbers) {
    Timetable timetable;
    setExamplePeriod(timetable);
    TrainRecord& train = addTrain(timetable, TrainSpec{});
    addTransit(train, 1, "17001", "PORTO DI LEVANTE", at(6, 40), at(6, 42), 0);
    addTransit(train, 2, "17003", "Borgo Nuovo", at(6, 48), at(6, 49), 4500);
    addTransit(train, 3, "17010", "SAN LORENZO", at(7, 57), at(7, 59), 78500);
    // From the second stop the train runs as 2346, so that stop has one number arriving and
    // another departing.
    train.addNumberChange(2, "17003", 2346);
    ContractValues contract;
    contract.departureSeconds = at(6, 49);
    contract.arrivalSeconds = at(7, 57);
    // The contract starts at the second stop, which leaves the first one outside it.
    contract.fromCode = "17003";
    contract.toCode = "17010";
    train.setContract(contract);

    const auto detail = crlfLines(writeAndRead(writeTrainDetailFile, timetable));
    const auto extended = crlfLines(writeAndRead(writeExtendedDetailFile, timetable));
    ASSERT_EQ(extended.size(), 3u);
    ASSERT_EQ(detail.size(), 3u);
    // Seven columns for the stretch, then six each for the arriving and departing number. Dashes
    // mark the stop outside the contract, and the missing number at either end of the run.
    const std::vector<std::string> tails = {"--xxx--    --  2345", "Belvana  2345  2346",
                                            "Belvana  2346    --"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(extended[i].size(), EXTENDED_DETAIL_RECORD.width());
        // The added columns must leave the detail record before them unchanged, byte for byte.
        EXPECT_EQ(extended[i].substr(0, TRAIN_DETAIL_RECORD.width()), detail[i]);
        EXPECT_EQ(fromField(extended[i], EXTENDED_DETAIL_RECORD, "stretch"), tails[i]);
    }
}

TEST(WorkedExample, PeriodRecords) {
    Timetable timetable;
    setExamplePeriod(timetable);
    // These twelve trains write no line but still take sequence numbers 0 to 11, so the train
    // added after them is 000012.
    for (int i = 0; i < 12; ++i) {
        TrainSpec s;
        s.number = 100 + i;
        s.vector = "";  // no running days
        addTrain(timetable, s);
    }
    TrainSpec s;
    s.fromDay = 1;
    s.toDay = 2;
    addTrain(timetable, s);
    // The two running days give two lines, each with the same date as first and last day.
    EXPECT_EQ(writeAndRead(writePeriodFile, timetable),
              "0163000012UNICA     20110101201101010\r\n"
              "0163000012UNICA     20110102201101020\r\n");
}

TEST_F(WorkedExamples, SummarySheetHeaderAndRow) {
    const auto lines = crlfLines(writeAndRead(writeSummarySheet, timetable));
    ASSERT_EQ(lines.size(), 2u);
    // The period touches both Decembers, so there are thirteen month columns.
    EXPECT_EQ(lines[0],
              "NRO\tTRENO1\tTRENO2\tTRENO3\tCLASSIFICA\tCONTRATTO\tRELAZIONE\tORARIO_P\tORARIO_A\t"
              "INIZIO\tFINE\tORA_INIZIO\tORA_FINE\tKM\tDURATA\tKM CONTR.\tDURATA CONTR.\tGIORNI\t"
              "KM TOT.\tDURATA TOT.\tPERIODO\tDic10\tGen11\tFeb11\tMar11\tApr11\tMag11\tGiu11\t"
              "Lug11\tAgo11\tSet11\tOtt11\tNov11\tDic11");
    // Totals are the daily values times the 3 running days: 78,500 becomes 235,500 and 1h 15m
    // becomes 3h 45m. The days all fall under Gen11, and the empty third train number still keeps
    // its tab.
    EXPECT_EQ(lines[1],
              "0\t2345\t2346\t\tRegionale\tRegione Belvana\tPORTO DI LEVANTE / SAN LORENZO\t"
              "6:42\t7:57\tPORTO DI LEVANTE\tSAN LORENZO\t6:42\t7:57\t"
              "78,500\t1h 15m\t78,500\t1h 15m\t3\t235,500\t3h 45m\t10/01/2011 - 12/01/2011\t"
              "0\t3\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0");
}
