// The cases at the edges of each file's rules: left-out trains and the gaps
// they leave, trains without transits or running days, number changes, the
// contract stretch, relations, the month columns, overflowing fields and an
// empty Timetable.

#include <gtest/gtest.h>

#include <map>

#include "WriterTestSupport.h"

using namespace sarvello;
using namespace sarvello::testing;

namespace {

// The count is unsigned: a caller that passes a field's width less a text's size needs a text no
// wider than the field, or the difference wraps round to a huge count.
std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// Empty fields are kept: two tabs in a row give an empty field between them, and a line ending in
// a tab gives an empty last field. An empty line gives one empty field, not an empty list.
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // After the last tab, tab is npos and tab - start is at least as long as what remains, so
        // substr takes the rest of the line before the loop returns.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// A train's line of the summary sheet, split at the tabs; its columns asked
// for by header.
struct SheetRow {
    std::vector<std::string> values;

    const std::string& operator[](std::string_view header) const {
        // at() throws when the row has too few values, so a line cut short fails the test instead
        // of being read past its end.
        return values.at(summaryColumn(header));
    }
    // The month columns after the named ones.
    std::vector<std::string> monthCounts() const {
        // Needs a row with at least as many values as there are named columns; with fewer, the
        // range would begin after its end.
        return {values.begin() + static_cast<std::ptrdiff_t>(SUMMARY_COLUMNS.size()), values.end()};
    }
};

// The summary sheet's rows after the header.
std::vector<SheetRow> sheetRows(const Timetable& timetable, int nonPassengerMode = 0) {
    const auto lines = linesOf(writeSummarySheet, timetable, nonPassengerMode);
    std::vector<SheetRow> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back({tabFields(lines[i])});
    return rows;
}

// The header line's month labels, each after a tab.
std::string sheetHeaderMonths(const Timetable& timetable) {
    const auto lines = linesOf(writeSummarySheet, timetable);
    const std::string header = lines.at(0);
    // find stops at the first place where the last named header occurs, so that text must not also
    // be part of an earlier header. The result starts with the tab before the first month label.
    return header.substr(header.find(SUMMARY_COLUMNS.back().header) +
                         SUMMARY_COLUMNS.back().header.size());
}

// The train sequence numbers of a per-train file's lines.
std::vector<std::string> sequenceNumbers(CommunicationWriter writer, const Timetable& timetable,
                                         int nonPassengerMode = 0) {
    // One entry for each line, so a train's number comes back as often as the file has lines for
    // it: twice in a detail file when the train has two transits.
    return fieldOfEachLine(writer, "sequence", timetable, nonPassengerMode);
}

// What the extended detail lines add to the detail lines.
std::vector<std::string> extendedTails(const Timetable& timetable) {
    std::vector<std::string> tails;
    for (const auto& line : linesOf(writeExtendedDetailFile, timetable))
        tails.push_back(fromField(line, EXTENDED_DETAIL_RECORD, "stretch"));
    return tails;
}

// The contract-stretch markers of the extended detail lines.
std::vector<std::string> stretchMarkers(const Timetable& timetable) {
    return fieldOfEachLine(writeExtendedDetailFile, "stretch", timetable);
}

// The arriving and departing numbers of the extended detail lines, as the
// lines hold them (a number wider than its field moves the next one).
std::vector<std::string> trainNumbers(const Timetable& timetable) {
    // When both numbers fit, an entry is two right-justified fields of six characters, as in "
    // --  2345", where the dashes stand for a number the transit does not have.
    std::vector<std::string> numbers;
    for (const auto& line : linesOf(writeExtendedDetailFile, timetable))
        numbers.push_back(fromField(line, EXTENDED_DETAIL_RECORD, "arriving number"));
    return numbers;
}

// A train with one transit per station code, every arrival at h:00 + i and
// departure a minute later.
TrainRecord& addRouteTrain(Timetable& timetable, TrainSpec shape, int transits) {
    TrainRecord& train = addTrain(timetable, shape);
    // Progressive numbers start at 1 and arrivals lie ten minutes apart from 8:00. With four
    // transits, S1 has 8:00 and 8:01 at 0 metres, S2 has 8:10 and 8:11 at 1000, and S4 has 8:30
    // and 8:31 at 3000. The contract and number change tests are built on these codes, minutes and
    // positions, so a change here shifts their expected values.
    for (int i = 0; i < transits; ++i) {
        const std::string number = std::to_string(i + 1);
        addTransit(train, i + 1, std::string("S").append(number),
                   std::string("STAZIONE ").append(number), at(8, 10 * i), at(8, 10 * i + 1),
                   1000 * i);
    }
    return train;
}

// Three trains: a passenger one, a freight one under contract, a passenger one.
Timetable mixedTimetable() {
    Timetable timetable;
    setExamplePeriod(timetable);
    // Only this category is registered, which makes the Merci train the one that option 1 leaves
    // out. The tests count on it being the second of three, so that its absence shows as a gap in
    // the middle.
    timetable.addPassengerCategory("Regionale");
    addRouteTrain(timetable, TrainSpec{}, 2);
    TrainSpec freight;
    freight.number = 50001;
    freight.category = "Merci";
    TrainRecord& merci = addRouteTrain(timetable, freight, 2);
    // The contract's ends agree with the route: S1 is left at 8:01 and S2 reached at 8:10. Both
    // transits therefore lie in the stretch, and the contract lasts 9 minutes.
    ContractValues contract;
    contract.metres = 12345;
    contract.departureSeconds = at(8, 1);
    contract.arrivalSeconds = at(8, 10);
    contract.fromCode = "S1";
    contract.toCode = "S2";
    contract.fromName = "STAZIONE 1";
    contract.toName = "STAZIONE 2";
    merci.setContract(contract);
    TrainSpec third;
    third.number = 2347;
    addRouteTrain(timetable, third, 2);
    return timetable;
}

}  // namespace

// A train's sequence number is its place in the timetable, not among the trains written: with the
// second of three left out, 0 and 2 remain. The header file has one line per train, the detail
// files one per transit (two here) and the period file one per running day (three here), hence the
// repeats.
TEST(LeftOutTrains, LeaveGapsInTheSequenceNumbersOfEveryFile) {
    const Timetable timetable = mixedTimetable();
    using Numbers = std::vector<std::string>;
    EXPECT_EQ(sequenceNumbers(writeTrainHeaderFile, timetable, 1), (Numbers{"000000", "000002"}));
    EXPECT_EQ(sequenceNumbers(writeTrainDetailFile, timetable, 1),
              (Numbers{"000000", "000000", "000002", "000002"}));
    EXPECT_EQ(sequenceNumbers(writeExtendedDetailFile, timetable, 1),
              (Numbers{"000000", "000000", "000002", "000002"}));
    EXPECT_EQ(sequenceNumbers(writePeriodFile, timetable, 1),
              (Numbers{"000000", "000000", "000000", "000002", "000002", "000002"}));
    const auto rows = sheetRows(timetable, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["NRO"], "0");
    EXPECT_EQ(rows[1]["NRO"], "2");
}

// With option 0 the freight train is written, but its contract counts differently from file to
// file: the header clears the flag and keeps metres and minutes, the extended detail file still
// marks the stretch, and the sheet shows no contract at all.
TEST(LeftOutTrains, NonPassengerTrainsAreWrittenUncontractedWhenIncluded) {
    const Timetable timetable = mixedTimetable();
    const auto header = linesOf(writeTrainHeaderFile, timetable, 0);
    ASSERT_EQ(header.size(), 3u);
    auto headerField = [&](std::size_t line, std::string_view name) {
        return field(TRAIN_HEADER_RECORD, name).in(header[line]);
    };
    EXPECT_EQ(headerField(1, "sequence"), "000001");
    EXPECT_EQ(headerField(1, "contract flag"), "0000");        // despite the contract
    EXPECT_EQ(headerField(1, "contract metres"), "00012345");  // still written
    EXPECT_EQ(headerField(1, "contract minutes"), "0009");
    EXPECT_EQ(headerField(0, "contract flag"), "0000");  // passenger train without contract

    // The stretch marker looks at codes and minutes only.
    const auto markers = stretchMarkers(timetable);
    // Three trains with two transits each give six markers, so 2 and 3 belong to the freight
    // train.
    ASSERT_EQ(markers.size(), 6u);
    EXPECT_EQ(markers[2], "Belvana");
    EXPECT_EQ(markers[3], "Belvana");

    const auto rows = sheetRows(timetable);
    ASSERT_EQ(rows.size(), 3u);
    const SheetRow& freight = rows[1];
    EXPECT_EQ(freight["CONTRATTO"], "N.C.");
    for (const char* column :
         {"INIZIO", "FINE", "ORA_INIZIO", "ORA_FINE", "DURATA CONTR.", "DURATA TOT."})
        EXPECT_EQ(freight[column], "") << column;
    // A train shown without contract has a plain 0 here, unlike a contracted train whose total
    // comes to nothing, which has "0,000" (see the EmptyTrains test).
    EXPECT_EQ(freight["KM CONTR."], "0");
    EXPECT_EQ(freight["KM TOT."], "0");
}

// Each per-train file moves the bar once per unit its table entry counts, a
// left-out train's units too: the positions are those of all the units.
TEST(LeftOutTrains, StillMoveTheProgressBar) {
    const Timetable timetable = mixedTimetable();  // three trains, the second left out
    // Totals over all three trains, the left-out one included: two transits and three running days
    // for each.
    const std::map<ProgressUnit, int> unitsOfThreeTrains = {
        {ProgressUnit::Trains, 3}, {ProgressUnit::Transits, 6}, {ProgressUnit::RunningDays, 9}};
    int perTrainFiles = 0;
    for (const CommunicationFile& file : COMMUNICATION_FILES) {
        const auto units = unitsOfThreeTrains.find(file.progress);
        // Files whose progress is counted in some other unit are passed over.
        if (units == unitsOfThreeTrains.end()) continue;
        ++perTrainFiles;
        ASSERT_EQ(countProgressUnits(file.progress, timetable), units->second) << file.name;
        // The bar starts at 0 and then shows k * 100 / units, cut to a whole number: three trains
        // give 33, 66, 100 and six transits give 16, 33, 50, 66, 83, 100. With at most nine units
        // no percentage comes twice, so each unit has a position of its own.
        std::vector<int> positions = {0};
        for (int k = 1; k <= units->second; ++k) positions.push_back(k * 100 / units->second);
        TempFolder folder;
        RecordingFeedback feedback;
        ASSERT_EQ(runWriter(file.writer, folder.path(), timetable, feedback, 1), 1);
        EXPECT_EQ(feedback.positions, positions) << file.name;
    }
    // Without this check the test would also pass if no entry of the table matched a unit and the
    // loop compared nothing.
    EXPECT_GT(perTrainFiles, 0);
}

// The calendar file's unit is a day of the period, both ends counted, so the length of the period
// sets the steps: three days give thirds cut to 33 and 66, five days give exact steps of 20.
TEST(ProgressBar, FollowsTheUnitsTruncatedToWholePercents) {
    Timetable timetable;
    timetable.setPeriod("20110101", "20110103");
    TempFolder folder;
    RecordingFeedback feedback;
    ASSERT_EQ(runWriter(writeCalendarFile, folder.path(), timetable, feedback), 1);
    EXPECT_EQ(feedback.positions, (std::vector<int>{0, 33, 66, 100}));

    timetable.setPeriod("20110101", "20110105");
    RecordingFeedback five;
    ASSERT_EQ(runWriter(writeCalendarFile, folder.path(), timetable, five), 1);
    EXPECT_EQ(five.positions, (std::vector<int>{0, 20, 40, 60, 80, 100}));

    // Many units: every whole percent once, in order.
    timetable.setPeriod("20000101", "20101231");
    RecordingFeedback many;
    ASSERT_EQ(runWriter(writeCalendarFile, folder.path(), timetable, many), 1);
    ASSERT_EQ(many.positions.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(many.positions[static_cast<std::size_t>(i)], i);
}

// The first train has neither transits nor running days, so it has no line in the detail and
// period files, yet it uses up number 0. The second train's lines therefore carry 000001: one for
// its single transit and three for its running days.
TEST(EmptyTrains, WithoutTransitsOrRunningDaysTheyKeepTheirSequenceNumber) {
    Timetable timetable;
    setExamplePeriod(timetable);
    timetable.addPassengerCategory("Regionale");
    TrainSpec bare;
    // An empty vector leaves the train without running days.
    bare.vector = "";
    TrainRecord& contracted = addTrain(timetable, bare);
    ContractValues contract;
    contract.metres = 1000;
    contract.departureSeconds = at(8, 0);
    contract.arrivalSeconds = at(8, 30);
    contracted.setContract(contract);
    addRouteTrain(timetable, TrainSpec{}, 1);

    EXPECT_EQ(sequenceNumbers(writeTrainDetailFile, timetable),
              (std::vector<std::string>{"000001"}));
    EXPECT_EQ(sequenceNumbers(writePeriodFile, timetable),
              (std::vector<std::string>{"000001", "000001", "000001"}));
    // A single transit has neither arrival nor departure, nor arriving or departing number.
    EXPECT_EQ(fieldOfEachLine(writeTrainDetailFile, "arrival", timetable),
              (std::vector<std::string>{"9999"}));
    EXPECT_EQ(fieldOfEachLine(writeTrainDetailFile, "departure", timetable),
              (std::vector<std::string>{"9999"}));
    EXPECT_EQ(extendedTails(timetable), (std::vector<std::string>{"--xxx--    --    --"}));

    const auto rows = sheetRows(timetable);
    ASSERT_EQ(rows.size(), 2u);
    // Start and end times come from the transits and stay blank without them. The totals multiply
    // the contract's 1000 metres and 30 minutes by 0 running days, which gives "0,000" and "0m".
    EXPECT_EQ(rows[0]["ORARIO_P"], "");
    EXPECT_EQ(rows[0]["ORARIO_A"], "");
    EXPECT_EQ(rows[0]["GIORNI"], "0");
    EXPECT_EQ(rows[0]["KM TOT."], "0,000");
    EXPECT_EQ(rows[0]["DURATA TOT."], "0m");
    EXPECT_EQ(rows[0]["PERIODO"], "99/99/9999 - 00/00/0000");
    // One zero for each of the example period's thirteen months: the columns follow the period,
    // not the days on which the train runs.
    EXPECT_EQ(rows[0].monthCounts(), std::vector<std::string>(13, "0"));
}

// The train's own number comes first, then at most two new ones, each after an asterisk and padded
// with zeros to five places. A minus sign takes one of the places (-3 becomes -0003), and a longer
// number such as 1234567 is written whole. A negative number alone is not shown, but one followed
// by 7 is.
TEST(NumberChanges, TrainNumberTextShowsTheFirstTwoNewNumbers) {
    struct Case {
        std::vector<std::int32_t> newNumbers;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{}, "02345"},
        {{2346}, "02345*02346"},
        {{2346, 2347}, "02345*02346*02347"},
        {{2346, 2347, 2348}, "02345*02346*02347"},
        {{0}, "02345*00000"},
        {{-3}, "02345"},
        {{-3, 7}, "02345*-0003*00007"},
        {{1234567}, "02345*1234567"},
    };
    for (const Case& c : cases) {
        Timetable timetable;
        TrainRecord& train = addTrain(timetable, TrainSpec{});
        // The train has no transits, so the progressive numbers i + 2 match none of them; the
        // header takes the new numbers in the order they were added.
        for (std::size_t i = 0; i < c.newNumbers.size(); ++i)
            train.addNumberChange(static_cast<std::int32_t>(i + 2), "X", c.newNumbers[i]);
        const auto lines = linesOf(writeTrainHeaderFile, timetable);
        ASSERT_EQ(lines.size(), 1u);
        const RecordField& number = field(TRAIN_HEADER_RECORD, "train number");
        // The rest of the field must be blank. The subtraction needs expected texts no wider than
        // the field.
        EXPECT_EQ(number.in(lines[0]), c.text + blanks(number.width - c.text.size()));
    }
}

// Unlike the header file, the sheet drops nothing and pads nothing: the first new number goes to
// TRENO2 and the others to TRENO3, joined by slashes, zero and negative ones included. All five
// changes sit at the same progressive number and still come out one by one.
TEST(NumberChanges, SheetListsEveryNewNumber) {
    Timetable timetable;
    TrainRecord& train = addTrain(timetable, TrainSpec{});
    for (std::int32_t n : {2346, 2347, 2348, 0, -4}) train.addNumberChange(2, "X", n);
    TrainRecord& one = addTrain(timetable, TrainSpec{});
    one.addNumberChange(2, "X", 2346);
    addTrain(timetable, TrainSpec{});
    const auto rows = sheetRows(timetable);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["TRENO1"], "2345");
    EXPECT_EQ(rows[0]["TRENO2"], "2346");
    EXPECT_EQ(rows[0]["TRENO3"], "2347/2348/0/-4");
    EXPECT_EQ(rows[1]["TRENO2"], "2346");
    EXPECT_EQ(rows[1]["TRENO3"], "");
    EXPECT_EQ(rows[2]["TRENO2"], "");
    EXPECT_EQ(rows[2]["TRENO3"], "");
}

// A transit's arriving number is the one carried from the transit before, and its departing number
// is the one after a change at this transit. A change at transit 2 to 2346 thus gives "  2345
// 2346" there and "  2346  2346" at transit 3. The first transit has no arriving number and the
// last no departing one, so a change at the last transit does not show.
TEST(NumberChanges, ArrivingAndDepartingNumbersFollowTheTransits) {
    struct Change {
        std::int32_t progr;
        std::int32_t newNumber;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::vector<std::string> numbers;  // arriving and departing numbers at four transits
    };
    // Changes are matched by progressive number, so one at 9 has no effect on a route of four, and
    // the first change listed for a transit decides: 2346 is taken, not 2399. A number of eight
    // digits is written whole in its field of six and pushes the rest of the line to the right.
    const std::vector<Case> cases = {
        {"none", {}, {"    --  2345", "  2345  2345", "  2345  2345", "  2345    --"}},
        {"at the first transit",
         {{1, 2346}},
         {"    --  2346", "  2346  2346", "  2346  2346", "  2346    --"}},
        {"at the last transit",
         {{4, 2346}},
         {"    --  2345", "  2345  2345", "  2345  2345", "  2345    --"}},
        {"carried over",
         {{2, 2346}, {4, 2347}},
         {"    --  2345", "  2345  2346", "  2346  2346", "  2346    --"}},
        {"zero and below ignored",
         {{2, 0}, {3, -7}},
         {"    --  2345", "  2345  2345", "  2345  2345", "  2345    --"}},
        {"no matching transit",
         {{9, 2346}},
         {"    --  2345", "  2345  2345", "  2345  2345", "  2345    --"}},
        {"first of two at one transit",
         {{2, 2346}, {2, 2399}},
         {"    --  2345", "  2345  2346", "  2346  2346", "  2346    --"}},
        {"an ignored one does not hide a later one",
         {{2, 0}, {2, 2399}},
         {"    --  2345", "  2345  2345", "  2345  2345", "  2345    --"}},
        {"wider than the field",
         {{2, 12345678}},
         {"    --  2345", "  234512345678", "1234567812345678", "12345678    --"}},
    };
    for (const Case& c : cases) {
        Timetable timetable;
        TrainRecord& train = addRouteTrain(timetable, TrainSpec{}, 4);
        for (const Change& change : c.changes)
            train.addNumberChange(change.progr, "X", change.newNumber);
        EXPECT_EQ(trainNumbers(timetable), c.numbers) << c.what;
    }
}

// The number carried along must not pass from one train to the next. The first train changes to
// 9000 at its first transit and arrives at its second with it; the next train must leave its first
// transit with its own 3000.
TEST(NumberChanges, NumberStartsAgainWithEachTrain) {
    Timetable timetable;
    // The change is added through the reference that addRouteTrain returns.
    addRouteTrain(timetable, TrainSpec{}, 2).addNumberChange(1, "X", 9000);
    TrainSpec second;
    second.number = 3000;
    addRouteTrain(timetable, second, 2);
    const auto numbers = trainNumbers(timetable);
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_EQ(numbers[1], "  9000    --");
    EXPECT_EQ(numbers[2], "    --  3000");
}

// A stretch opens at the transit whose code and departure minute are both those of the contract's
// start, and closes after the one whose code and arrival minute are those of its end; both end
// transits are marked. From S2 at 8:11 to S3 at 8:20 marks the second and third transit.
TEST(ContractStretch, MarkerCases) {
    // Four transits S1..S4; transit i arrives at 8:(10(i-1)) and leaves a minute later.
    struct Case {
        const char* what;
        const char* fromCode;
        int departure;  // minute of 8:mm
        const char* toCode;
        int arrival;
        std::vector<bool> marked;
    };
    // A start one minute off marks nothing, while an end one minute off leaves the stretch open to
    // the last transit. An end that comes before the start on the route has no effect either, so
    // starting at S3 with S2 as the end marks S3 and S4.
    const std::vector<Case> cases = {
        {"no contract codes", "", -1, "", -1, {false, false, false, false}},
        {"stretch S2 to S3", "S2", 11, "S3", 20, {false, true, true, false}},
        {"start minute off by one", "S2", 12, "S3", 20, {false, false, false, false}},
        {"end never matches", "S2", 11, "S3", 21, {false, true, true, true}},
        {"start and end at one transit", "S2", 11, "S2", 10, {false, true, false, false}},
        {"whole route", "S1", 1, "S4", 30, {true, true, true, true}},
        {"end before start does not end it", "S3", 21, "S2", 10, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        Timetable timetable;
        TrainRecord& train = addRouteTrain(timetable, TrainSpec{}, 4);
        // A departure of -1 means that no contract is set on the train at all.
        if (c.departure >= 0) {
            ContractValues contract;
            contract.fromCode = c.fromCode;
            contract.toCode = c.toCode;
            contract.departureSeconds = at(8, c.departure);
            contract.arrivalSeconds = at(8, c.arrival);
            train.setContract(contract);
        }
        std::vector<bool> marked;
        for (const auto& marker : stretchMarkers(timetable)) {
            // Checks that the marker is one of the two known texts; any other would otherwise be
            // counted as unmarked and could match the expected list.
            EXPECT_TRUE(marker == "Belvana" || marker == "--xxx--") << marker;
            marked.push_back(marker == "Belvana");
        }
        EXPECT_EQ(marked, c.marked) << c.what;
    }
}

// The route is A, B, A, B, A, all at 9:00. With B as the end, each B closes the stretch but is
// still marked itself, and the following A opens it again, so no transit is left unmarked.
TEST(ContractStretch, CanStartAgainAfterItEnded) {
    Timetable timetable;
    TrainRecord& train = addTrain(timetable, TrainSpec{});
    // A route that passes the contract's stations twice at the same times.
    for (int i = 0; i < 5; ++i)
        addTransit(train, i + 1, i % 2 ? "B" : "A", "X", at(9, 0), at(9, 0), 0);
    ContractValues contract;
    contract.fromCode = "A";
    contract.toCode = "B";
    contract.departureSeconds = at(9, 0);
    contract.arrivalSeconds = at(9, 0);
    train.setContract(contract);
    EXPECT_EQ(stretchMarkers(timetable),
              (std::vector<std::string>{"Belvana", "Belvana", "Belvana", "Belvana", "Belvana"}));
    // With B never ending it, A..A stays marked; here each B ends and the next A restarts.
    contract.toCode = "C";
    train.setContract(contract);
    EXPECT_EQ(stretchMarkers(timetable), (std::vector<std::string>(5, "Belvana")));
}

// The text compared is the arrival as hhmm, the departure as hhmm and three flags. The first flag
// is 1 when the name holds no letter from a to z, so digits, an empty name and accented letters
// alone also give 1. The last is 1 in the two rows with stop type T and differing times, and 0 in
// the rows with F or t and equal times.
TEST(DetailFlags, CapitalNameStopTypeAndTimes) {
    struct Case {
        std::string name;
        char stopType;
        int arrival, departure;  // minutes of the day of the middle transit
        std::string columns;     // from the arrival to the end
    };
    const std::vector<Case> cases = {
        {"SAN LORENZO", 'T', 8 * 60 + 5, 8 * 60 + 6, "08050806101"},
        {"San Lorenzo", 'T', 0, 23 * 60 + 59, "00002359001"},
        {"123 - /.", 'F', 0, 0, "00000000100"},
        {"", 't', 6 * 60 + 42, 6 * 60 + 42, "06420642100"},
        {"CITT\xC0", 'F', 60, 60, "01000100100"},
        {"\xE0\xE8\xEC", 'F', 60, 60, "01000100100"},  // accented lower case does not count
        {"citt\xE0", 'F', 60, 60, "01000100000"},
    };
    for (const Case& c : cases) {
        Timetable timetable;
        TrainRecord& train = addTrain(timetable, TrainSpec{});
        // The transits around the tested one are needed: a first transit has no arrival and a last
        // one no departure, so 9999 would stand in place of the times under test.
        addTransit(train, 1, "A", "A", 0, 0, 0);
        // The case gives minutes of the day and the transit takes seconds, so 485 (8:05) goes in
        // as 29100. The member is called directly because the stop type has to be given.
        train.addTransit(2, "B", c.name, c.arrival * 60, c.departure * 60, 0, c.stopType);
        addTransit(train, 3, "C", "C", 0, 0, 0);
        const auto lines = linesOf(writeTrainDetailFile, timetable);
        ASSERT_EQ(lines.size(), 3u);
        const std::string& line = lines[1];
        EXPECT_EQ(fromField(line, TRAIN_DETAIL_RECORD, "arrival"), c.columns) << c.name;
        EXPECT_EQ(
            field(TRAIN_DETAIL_RECORD, "station name").in(line),
            c.name + blanks(field(TRAIN_DETAIL_RECORD, "station name").width - c.name.size()));
    }
}

// Outward and back trains share one relation text, that of whichever direction is written first.
// With option 1 this is back, so the outward train is also listed as SAN LORENZO / PORTO DI
// LEVANTE. The train to BORGO NUOVO shares only its origin and keeps a relation of its own.
TEST(Relations, FirstWrittenDirectionNamesBothDirections) {
    Timetable timetable;
    timetable.addPassengerCategory("Regionale");
    TrainSpec outward;
    TrainSpec back;
    back.originName = outward.destinationName;
    back.destinationName = outward.originName;
    TrainSpec freightBack = back;
    freightBack.category = "Merci";
    TrainSpec other;
    other.destinationName = "BORGO NUOVO";
    addTrain(timetable, freightBack);  // left out with option 1: adds no relation
    addTrain(timetable, back);
    addTrain(timetable, outward);
    addTrain(timetable, other);
    addTrain(timetable, back);

    std::vector<std::string> relations;
    for (const auto& row : sheetRows(timetable, 1)) relations.push_back(row["RELAZIONE"]);
    EXPECT_EQ(relations, (std::vector<std::string>{
                             "SAN LORENZO / PORTO DI LEVANTE", "SAN LORENZO / PORTO DI LEVANTE",
                             "PORTO DI LEVANTE / BORGO NUOVO", "SAN LORENZO / PORTO DI LEVANTE"}));
    relations.clear();
    for (const auto& row : sheetRows(timetable, 0)) relations.push_back(row["RELAZIONE"]);
    EXPECT_EQ(relations.front(), "SAN LORENZO / PORTO DI LEVANTE");
    // With option 0 the freight train is written too and moves the others down by one, so row 2 is
    // the outward train, again under the text of the opposite direction.
    EXPECT_EQ(relations[2], "SAN LORENZO / PORTO DI LEVANTE");
}

// A label is the month's short name and the year less 2000, without padding: 2009 gives 9, 2000
// gives 0 and 1999 gives -1. Columns run from the start month to the end month, both included, so
// 20091115 to 20100210 makes four. The start month has its column even when the end lies before
// it.
TEST(MonthColumns, LabelsFollowThePeriod) {
    struct Case {
        const char* start;
        const char* end;
        std::string labels;
    };
    // The last expected label is split into two literals because two question marks followed by a
    // hyphen form a trigraph, which a compiler that honours trigraphs would replace by another
    // character.
    const std::vector<Case> cases = {
        {"20091115", "20100210", "\tNov9\tDic9\tGen10\tFeb10"},
        {"19991201", "20000131", "\tDic-1\tGen0"},
        {"20110315", "20110320", "\tMar11"},
        {"20110515", "20110310", "\tMag11"},  // end before start, same year
        {"20111015", "20100310", "\tOtt11"},  // end in an earlier year
        {"20111315", "20120210", "\t???11"},  // no thirteenth month to walk on from
        {"", "",
         "\t??"
         "?-2000"},  // no month at all
    };
    for (const Case& c : cases) {
        Timetable timetable;
        timetable.setPeriod(c.start, c.end);
        EXPECT_EQ(sheetHeaderMonths(timetable), c.labels) << c.start << "-" << c.end;
    }
}

// The period runs from December to March and makes four month columns. Days from 30 January to 2
// March fall as 2, 28 and 2, which add up to the 32 in GIORNI. A single day is shown as one date,
// not as a span, and a train running only in June has no day within the period.
TEST(MonthColumns, CountRunningDaysPerMonthAndTheirSpan) {
    struct Case {
        int fromMonth, fromDay, toMonth, toDay;
        std::string giorni, periodo, counts;
    };
    Timetable base;
    base.setPeriod("20101212", "20110315");
    const std::vector<Case> cases = {
        {1, 5, 1, 5, "1", "05/01/2011", "\t0\t1\t0\t0"},
        {1, 10, 1, 12, "3", "10/01/2011 - 12/01/2011", "\t0\t3\t0\t0"},
        {1, 30, 3, 2, "32", "30/01/2011 - 02/03/2011", "\t0\t2\t28\t2"},
        {6, 1, 6, 30, "0", "99/99/9999 - 00/00/0000", "\t0\t0\t0\t0"},
    };
    for (const Case& c : cases) {
        Timetable timetable;
        timetable.setPeriod("20101212", "20110315");
        TrainSpec s;
        s.fromMonth = c.fromMonth;
        s.fromDay = c.fromDay;
        s.toMonth = c.toMonth;
        s.toDay = c.toDay;
        addTrain(timetable, s);
        const auto lines = linesOf(writeSummarySheet, timetable);
        ASSERT_EQ(lines.size(), 2u);
        const SheetRow row{tabFields(lines[1])};
        EXPECT_EQ(row["GIORNI"], c.giorni);
        EXPECT_EQ(row["PERIODO"], c.periodo);
        // The text to match starts at the span, which also checks that the month counts come
        // straight after PERIODO and that nothing follows them.
        EXPECT_TRUE(lines[1].ends_with(c.periodo + c.counts)) << lines[1];
    }
}

// Kilometres are the metres with a comma before the last three digits, and the sign is kept even
// when the whole part is 0. Durations up to 60 minutes are written in minutes alone, and 61
// becomes "1h 01m". A time of 25:00 is shown as 1:00, but the duration stays at 25 hours. An
// arrival before the departure gives a negative duration.
TEST(SheetValues, KilometresDurationsAndTimes) {
    struct Case {
        std::int32_t metres, departure, arrival;  // seconds
        std::string km, duration, start, end;
    };
    const std::vector<Case> cases = {
        {12345, at(6, 42), at(7, 27), "12,345", "45m", "6:42", "7:27"},
        {500, at(0, 0), at(1, 0), "0,500", "60m", "0:00", "1:00"},
        {0, at(10, 0), at(11, 1), "0,000", "1h 01m", "10:00", "11:01"},
        {-500, at(0, 0), at(25, 0), "-0,500", "25h 00m", "0:00", "1:00"},
        {2147483647, at(10, 5), at(10, 0), "2147483,647", "-5m", "10:05", "10:00"},
    };
    for (const Case& c : cases) {
        Timetable timetable;
        TrainSpec s;
        s.metres = c.metres;
        s.departureSeconds = c.departure;
        s.arrivalSeconds = c.arrival;
        TrainRecord& train = addTrain(timetable, s);
        // The start time is the first transit's departure and the end time the last transit's
        // arrival. The zeros given for the other two times do not appear in the row.
        train.addTransit(1, "A", "A", 0, c.departure, 0, 'F');
        train.addTransit(2, "B", "B", c.arrival, 0, 0, 'F');
        const auto rows = sheetRows(timetable);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["KM"], c.km);
        EXPECT_EQ(rows[0]["DURATA"], c.duration);
        EXPECT_EQ(rows[0]["ORARIO_P"], c.start);
        EXPECT_EQ(rows[0]["ORARIO_A"], c.end);
    }
}

// Totals multiply the contract's values by the running days: 33333 metres times 344 is 11466552,
// written "11466,552" with no mark for the thousands, and 59 minutes times 344 is 20296, which is
// 338 hours and 16 minutes.
TEST(SheetValues, ContractTotalsOverTheRunningDays) {
    Timetable timetable;
    setExamplePeriod(timetable);
    timetable.addPassengerCategory("Regionale");
    TrainSpec s;
    s.fromMonth = 1;
    s.fromDay = 1;
    s.toMonth = 12;
    s.toDay = 10;  // 344 days
    TrainRecord& train = addTrain(timetable, s);
    ContractValues contract;
    contract.metres = 33333;
    contract.departureSeconds = at(6, 0);
    contract.arrivalSeconds = at(6, 59);
    contract.fromName = "A";
    contract.toName = "B";
    train.setContract(contract);
    const auto rows = sheetRows(timetable);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["CONTRATTO"], "Regione Belvana");
    EXPECT_EQ(rows[0]["KM CONTR."], "33,333");
    EXPECT_EQ(rows[0]["DURATA CONTR."], "59m");
    EXPECT_EQ(rows[0]["GIORNI"], "344");
    EXPECT_EQ(rows[0]["KM TOT."], "11466,552");
    EXPECT_EQ(rows[0]["DURATA TOT."], "338h 16m");
    EXPECT_EQ(rows[0]["ORA_INIZIO"], "6:00");
    EXPECT_EQ(rows[0]["ORA_FINE"], "6:59");
}

// Numbers are padded to their width but not cut to it. The sign counts as one of the places:
// -78500 fills eight as -0078500, and the 5 minutes below zero fill four as -005. The category
// text, by contrast, is cut to its first ten characters.
TEST(Overflow, NegativeAndWideValuesKeepEveryDigit) {
    Timetable timetable;
    timetable.addPassengerCategory("Regionale Veloce");  // the whole text decides, not the cut one
    TrainSpec s;
    s.number = 1234567;
    s.metres = -78500;
    s.departureSeconds = at(8, 5);
    s.arrivalSeconds = at(8, 0);  // 5 minutes below zero
    s.category = "Regionale Veloce";
    TrainRecord& train = addTrain(timetable, s);
    ContractValues contract;
    contract.metres = 123456789;
    contract.departureSeconds = at(0, 0);
    contract.arrivalSeconds = 99999 * 60;
    train.setContract(contract);
    const auto lines = linesOf(writeTrainHeaderFile, timetable);
    ASSERT_EQ(lines.size(), 1u);
    const std::string expectedStart =
        "0163000000"
        "1234567" +
        blanks(13) + blanks(10) +
        "0001"
        "0000"
        "-0078500"
        "-005"
        "123456789"
        "99999" +
        "Regionale " + " " + blanks(20) + "000000";
    EXPECT_EQ(lines[0].substr(0, expectedStart.size()), expectedStart);
    // Two fields are each one character too wide: the contract metres have nine digits in a field
    // of eight and the minutes five in a field of four. The line grows by exactly these two.
    EXPECT_EQ(lines[0].size(), 229u + 2);
}

TEST(Overflow, LongTextsAreWrittenWholeAndMoveTheFollowingFields) {
    Timetable timetable;
    TrainSpec s;
    s.originName = std::string(70, 'O');
    s.destinationName = std::string(70, 'D');
    TrainRecord& train = addTrain(timetable, s);
    const std::string longCode = "CODICE-LUNGHISSIMO";
    const std::string longName(45, 'N');
    addTransit(train, 1, longCode, longName, 0, 0, 123456789);
    const auto header = linesOf(writeTrainHeaderFile, timetable);
    // The two names and their separator make 143 characters. They must be the whole rest of the
    // line, so nothing is cut and no blank is added.
    EXPECT_EQ(fromField(header[0], TRAIN_HEADER_RECORD, "stations"),
              s.originName + " / " + s.destinationName);
    const auto detail = linesOf(writeTrainDetailFile, timetable);
    // The only transit is both first and last, hence 9999 for both times. The flag after them is 1
    // because a name made of N alone has no lower-case letter.
    EXPECT_EQ(detail[0],
              "016300000000"
              "00" +
                  longCode + "000000" + blanks(10) + longName + blanks(40) +
                  "123456789"
                  "9999"
                  "9999"
                  "1"
                  "0"
                  "0");
}

// The middle name is 3145728 bytes long. The transits before and after it have short names, so the
// test also shows that the lines stay apart and that the one after the large record is whole.
TEST(Overflow, ARecordLargerThanTheOutputBuffer) {
    Timetable timetable;
    TrainRecord& train = addTrain(timetable, TrainSpec{});
    const std::string huge(3 << 20, 'H');
    addTransit(train, 1, "A", "prima", 0, 0, 0);
    addTransit(train, 2, "B", huge, 0, 0, 0);
    addTransit(train, 3, "C", "dopo", 0, 0, 0);
    const auto lines = linesOf(writeTrainDetailFile, timetable);
    ASSERT_EQ(lines.size(), 3u);
    // The name takes the place of its own field and the other fields keep their width, so the line
    // is the record's width less the name's width plus the name's length.
    EXPECT_EQ(lines[1].size(), TRAIN_DETAIL_RECORD.width() -
                                   field(TRAIN_DETAIL_RECORD, "station name").width + huge.size());
    EXPECT_TRUE(fromField(lines[1], TRAIN_DETAIL_RECORD, "station name").starts_with(huge));
    EXPECT_TRUE(fromField(lines[2], TRAIN_DETAIL_RECORD, "station name").starts_with("dopo "));
}

// The whole file is compared as bytes, not split into lines, because the line ends are what is
// tested. A line feed inside a name is written as CR LF like any other, so this record spreads
// over two lines.
TEST(TextBytes, Windows1252BytesAreWrittenAsTheyAreAndLineFeedsAsCrLf) {
    Timetable timetable;
    TrainSpec s;
    s.originName = "CITT\xC0 \x80";
    s.destinationName = "S\xC9TE\nBIS";
    addTrain(timetable, s);
    const std::string bytes = writeAndRead(writeTrainHeaderFile, timetable);
    EXPECT_NE(bytes.find("CITT\xC0 \x80 / S\xC9TE\r\nBIS"), std::string::npos);
    // No bare line feed may remain where the name had one.
    EXPECT_EQ(bytes.find("E\nB"), std::string::npos);
}

// The protocol and cadence files have one fixed line whatever the timetable holds; in the protocol
// the sixteen blanks are the two period dates of eight characters, both empty. The sheet keeps its
// header line.
TEST(EmptyTimetable, EveryFileHoldsWhatItMustAndNoMore) {
    const Timetable timetable;
    EXPECT_EQ(writeAndRead(writeProtocolFile, timetable),
              "016320101229000001" + blanks(16) + "Ferrovanta Brenvio" + blanks(22) + "\r\n");
    EXPECT_EQ(writeAndRead(writeCadenceFile, timetable),
              "0163UNICA     Cadenza Unificata" + blanks(43) + "\r\n");
    for (CommunicationWriter writer :
         {writeCalendarFile, writeTrainHeaderFile, writeTrainDetailFile, writeExtendedDetailFile,
          writePeriodFile}) {
        TempFolder folder;
        RecordingFeedback feedback;
        const std::filesystem::path file = fileOf(writer, folder.path());
        const std::string name = file.filename();
        // Having nothing to write still counts as success: the file is created with no bytes in
        // it, and with no units to count the bar stays at its starting 0.
        EXPECT_EQ(runWriter(writer, folder.path(), timetable, feedback), 1) << name;
        EXPECT_TRUE(std::filesystem::exists(file)) << name;
        EXPECT_EQ(std::filesystem::file_size(file), 0u) << name;
        EXPECT_EQ(feedback.positions, std::vector<int>{0}) << name;
    }
    const auto sheet = linesOf(writeSummarySheet, timetable);
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_TRUE(sheet[0].starts_with("NRO\tTRENO1\t"));
}

// Each date has eight places. The four characters of 2010 get four blanks in front, and the nine
// of 201112100 are written whole, which moves the name after them by one.
TEST(ProtocolFile, ShortPeriodTextsAreRightJustified) {
    Timetable timetable;
    timetable.setPeriod("2010", "201112100");
    EXPECT_EQ(writeAndRead(writeProtocolFile, timetable),
              "016320101229000001    2010201112100Ferrovanta Brenvio" + blanks(22) + "\r\n");
}

// Both ends of the period count, so one date given twice makes one day. From 25 February to 5
// March there are 10 days in 2012, a leap year, and 9 in 2011. A period that ends before it
// starts, or starts on 31 April or with a text that is no date, gives no lines.
TEST(CalendarFile, PeriodShapes) {
    struct Case {
        const char* start;
        const char* end;
        std::size_t days;
    };
    const std::vector<Case> cases = {{"20110101", "20110101", 1}, {"20120225", "20120305", 10},
                                     {"20110225", "20110305", 9}, {"20110102", "20110101", 0},
                                     {"20110431", "20110501", 0}, {"nondata", "20110101", 0}};
    for (const Case& c : cases) {
        Timetable timetable;
        timetable.setPeriod(c.start, c.end);
        const auto lines = linesOf(writeCalendarFile, timetable);
        EXPECT_EQ(lines.size(), c.days) << c.start;
        // Only the leap year case has ten days; counted from 25 February, its fifth line must be
        // the 29th.
        if (c.days == 10) {
            EXPECT_EQ(field(CALENDAR_RECORD, "day").in(lines[4]), "20120229");
        }
    }
}

TEST(ExistingFiles, AreEmptiedAndRewritten) {
    TempFolder folder;
    // The old content is far longer than the 76 bytes the writer produces, so a file overwritten
    // without being emptied first would keep a tail of x and fail the comparison.
    writeBytes(folder / "LV_CADEN.TXT", std::string(10000, 'x'));
    const Timetable timetable;
    RecordingFeedback feedback;
    ASSERT_EQ(runWriter(writeCadenceFile, folder.path(), timetable, feedback), 1);
    EXPECT_EQ(readBytes(folder / "LV_CADEN.TXT"),
              "0163UNICA     Cadenza Unificata" + blanks(43) + "\r\n");
}
