// The folder check: every folder the program writes checks clean, and each
// kind of damage to a sound folder gives exactly its finding.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/Conversion.h"
#include "check/CliRun.h"
#include "check/FolderCheck.h"
#include "model/Timetable.h"
#include "platform/FaultPoint.h"
#include "writers/RecordLayouts.h"
#include "writers/WriterTestSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

// Renders a finding as "file:line:column: message", the form the command line prints too, so one
// expected text serves for both. The findings keep the order in which the check reports them, and
// comparing the whole vector tests that order as well.
std::vector<std::string> findingsIn(const fs::path& folder) {
    std::vector<std::string> findings;
    const std::int64_t count = checkCommunicationFolder(folder, [&](const Finding& f) {
        findings.push_back(f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) +
                           ": " + f.message);
    });
    // The returned count must agree with the number of callbacks. This is an EXPECT because
    // gtest's ASSERT macros need a function returning void, and this one returns the list.
    EXPECT_EQ(count, static_cast<std::int64_t>(findings.size()));
    return findings;
}

// ---------------------------------------------------------------------------
// Folders the program writes.

TEST(FolderCheck, EveryGoldenFolderIsClean) {
    // Guards against a test that passes because the filter below skipped the scenarios: at least
    // five must get as far as the check.
    int checked = 0;
    for (const auto& scenario :
         fs::directory_iterator(fs::path(SARVELLO_SOURCE_DIR) / "tests/cli/scenarios")) {
        const fs::path expected = scenario.path() / "expected";
        std::ifstream status(expected / "status");
        std::string code;
        status >> code;
        // A missing or empty status file leaves code empty, which differs from "0", so that
        // scenario is skipped like one that ended in failure. A scenario that succeeded without
        // writing a communication is skipped too.
        if (code != "0" || !fs::exists(expected / "files" / "LV_PROTO.TXT")) continue;
        // Directory order is unspecified, so a failure has to name its scenario.
        SCOPED_TRACE(scenario.path().filename().string());
        EXPECT_EQ(findingsIn(expected / "files"), std::vector<std::string>{});
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

TEST(FolderCheck, TheSampleTimetableWrittenBothWaysIsClean) {
    const fs::path sample = fs::path(SARVELLO_BINARY_DIR) / "sample/orario-belvana.mdb";
    RecordingFeedback feedback;
    Timetable timetable;
    ASSERT_EQ(loadTimetable(sample, timetable, feedback), 1);
    // With a single category present, the passenger category added below would cover it, and mode
    // 1 would have no train to leave out.
    ASSERT_GE(timetable.presentCategories.size(), 2u);
    // One category only, so that the passenger-only folder leaves trains out.
    timetable.addPassengerCategory(timetable.presentCategories[0].categoryText);
    for (int nonPassengerMode : {0, 1}) {
        // A new folder for each mode, so that files of the first pass cannot stand in for files
        // the second did not write.
        TempFolder folder;
        ASSERT_EQ(generateCommunication(timetable, {.folder = folder.path(),
                                                    .nonPassengerMode = nonPassengerMode,
                                                    .creationDate = CREATION_DATE,
                                                    .feedback = feedback}),
                  1);
        EXPECT_EQ(findingsIn(folder.path()), std::vector<std::string>{}) << nonPassengerMode;
        // The same folder goes through the program itself, which must agree with the direct call:
        // status 0 and the line for no findings.
        const CliRun run = runCli("--check " + folder.path().string());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "Nessun problema trovato.\n");
    }
}

// A train of PORTO DI LEVANTE to SAN LORENZO valid from and to those days of
// January 2011.
TrainSpec train(std::int32_t number, std::string category, int fromDay, int toDay) {
    // Only the number, the category and the two days are set; stations, times, distance and the
    // rest keep the defaults of TrainSpec, and tests change them on the returned value before they
    // add the train.
    TrainSpec wanted;
    wanted.number = number;
    wanted.category = std::move(category);
    wanted.fromDay = fromDay;
    wanted.toDay = toDay;
    return wanted;
}

// The small timetable the damages start from: three trains of 3, 2 and 1
// transits, running on 10 to 12, 15 and 20 January 2011.
void soundTimetable(Timetable& t) {
    // The period runs from 12 December 2010 to 10 December 2011, which is 364 days. The expected
    // findings name both dates, and the sheet gets 13 month columns from it, Dic10 to Dic11.
    setExamplePeriod(t);
    // This becomes train 0 of the files, the one most damages aim at: number 2345 with the new
    // number 2346, a contract, a departure at 6:42, 78,500 km and 1h 15m on each of three days.
    addExampleTrain(t);
    // Train 1 has no new number, so its TRENO2 cell is empty. Its transits give 8:01 to 9:00, 59
    // minutes, while its header gives 1h 15m; the damage that writes "59m" into DURATA relies on
    // that difference to show that the header is what counts.
    TrainRecord& second = addTrain(t, train(3001, "Regionale", 15, 15));
    second.addTransit(1, "17010", "SAN LORENZO", at(8, 0), at(8, 1), 0, 'F');
    second.addTransit(2, "17001", "PORTO DI LEVANTE", at(9, 0), at(9, 1), 78500, 'F');
    // Train 2 has one transit, no contract and a category outside the passenger ones. It supplies
    // the "N.C." and empty contract cells the damages alter, and it is the train that mode 1
    // leaves out.
    TrainRecord& third = addTrain(t, train(3003, "Merci", 20, 20));
    third.addTransit(1, "17001", "PORTO DI LEVANTE", at(10, 0), at(10, 0), 0, 'F');
    // The damages count on the line numbers that follow from these three trains: 3 lines in
    // LV_HDORA.TXT, 3 + 2 + 1 = 6 in LV_DTORA.TXT, 3 + 1 + 1 = 5 in LV_PERIOD.TXT and 1 + 3 = 4 in
    // the sheet. A change to the timetable moves their places and expected texts.
    t.addPassengerCategory("Regionale");
}

// The communication of the sound timetable, written into folder.
void writeSoundFolder(const fs::path& folder) {
    Timetable timetable;
    soundTimetable(timetable);
    RecordingFeedback feedback;
    // ASSERT_EQ is possible here because the helper returns void. The fixed creation date keeps
    // the written files the same from run to run.
    ASSERT_EQ(generateCommunication(timetable, {.folder = folder,
                                                .nonPassengerMode = 0,
                                                .creationDate = CREATION_DATE,
                                                .feedback = feedback}),
              1);
}

// What the writers rightly make of values that do not fit their fields, or
// of a timetable that has little in it.
struct Written {
    // Becomes the last part of the test's name, so it must be unique in the array and made of
    // letters, digits and underscores.
    const char* name;
    // Fills a timetable that is still empty; it has to set the period itself if the case needs
    // one.
    std::function<void(Timetable&)> build;
    // With 0 the trains of all categories are written, with 1 those outside the passenger
    // categories are left out.
    int nonPassengerMode;
};

// Holds no state of its own: it ties the test below to its parameter, and each case builds its
// timetable and folder anew.
class WrittenFolder : public ::testing::TestWithParam<Written> {};

TEST_P(WrittenFolder, IsClean) {
    Timetable timetable;
    GetParam().build(timetable);
    TempFolder folder;
    RecordingFeedback feedback;
    ASSERT_EQ(generateCommunication(timetable, {.folder = folder.path(),
                                                .nonPassengerMode = GetParam().nonPassengerMode,
                                                .creationDate = CREATION_DATE,
                                                .feedback = feedback}),
              1);
    EXPECT_EQ(findingsIn(folder.path()), std::vector<std::string>{});
}

// These cases have no expected text, since the check must stay silent on whatever the writers do
// with such values. A finding here means that the check and the writers disagree about a rule of
// the format.
const Written WRITTEN[] = {
    {"sound", soundTimetable, 0},
    {"non_passenger_trains_left_out", soundTimetable, 1},
    {"texts_and_numbers_longer_than_their_fields",
     [](Timetable& t) {
         setExamplePeriod(t);
         const std::string longName(70, 'N');
         // The tab matters because tabs separate the cells of the sheet: copied there as it is, it
         // would push the later cells of the row one column to the right.
         TrainSpec wanted = train(9876543, "Regionale\tVeloce e lunga", 10, 11);
         wanted.originName = longName;
         // The escape ends before the P, which is no hexadecimal digit. A letter from A to F in
         // that place would be read as part of the escape.
         wanted.destinationName = "ST\xC9PHANE";  // accented, in the code page
         wanted.metres = 123456789;
         // The header's minutes field has four characters, and 20,000 needs five.
         wanted.arrivalSeconds = wanted.departureSeconds + 20000 * 60;  // 20,000 minutes
         // From here on the name train means this record and hides the function of that name, so
         // the specification has to be built before this line.
         TrainRecord& train = addTrain(t, wanted);
         train.addNumberChange(1, "17001", 1234567);
         train.addNumberChange(2, "17003", 7654321);
         train.addTransit(1, "170010000001", longName, at(6, 0), at(6, 1), 0, 'F');
         // A tab in a station name, this time for the files of transits.
         train.addTransit(2, "17003", "Borgo\tNuovo", at(6, 2), at(6, 3), 123456789, 'T');
         train.addTransit(3, "17010", "SAN LORENZO", at(7, 0), at(7, 1), 200, 'F');
         // Has to be the train's category to the letter, tab included, for the train to count as a
         // passenger one.
         t.addPassengerCategory("Regionale\tVeloce e lunga");
     },
     0},
    {"times_before_the_day_began",
     [](Timetable& t) {
         setExamplePeriod(t);
         TrainSpec wanted = train(2345, "Regionale", 10, 10);
         // Five minutes before midnight, 23:55 of the day before.
         wanted.departureSeconds = -300;
         // That is 400 seconds after the previous midnight, 0:06:40. The running time is -86000 +
         // 300 = -85700 seconds, about -1428 minutes, which with its sign is five characters for a
         // field of four.
         wanted.arrivalSeconds = -86000;  // a running time below zero, too
         TrainRecord& train = addTrain(t, wanted);
         train.addTransit(1, "17001", "A", -300, -300, 0, 'F');
         // Minus five hours is 19:00 of the day before. The three transits run backwards in time,
         // from 23:55 to 19:00 to 0:06, so the check may not demand rising times.
         train.addTransit(2, "17003", "B", -3600 * 5, -3600 * 5, 10, 'F');
         train.addTransit(3, "17010", "C", -86000, -86000, 20, 'F');
     },
     0},
    {"trains_without_transits_or_running_days",
     [](Timetable& t) {
         setExamplePeriod(t);
         // Runs on a day but has no transit: the files of transits hold no record for this train,
         // and the sheet has no departure or arrival to take from them.
         addTrain(t, train(1, "Regionale", 10, 10));
         TrainSpec idle = train(2, "Regionale", 10, 10);
         // One character for each of the 364 days of the period, with no day set. The train gets a
         // transit below, so that the running days are the one thing it lacks.
         idle.vector = std::string(364, '0');
         addTrain(t, idle).addTransit(1, "17001", "A", at(6, 0), at(6, 0), 0, 'F');
     },
     0},
    {"return_trains_new_numbers_and_contracts_outside_the_passengers",
     [](Timetable& t) {
         setExamplePeriod(t);
         addExampleTrain(t);
         // Back the other way: the sheet names the pair as the first train did.
         TrainSpec back = train(2346, "Regionale", 10, 11);
         // Swapped before the train is added, so that the record is made with the stations already
         // the other way round.
         std::swap(back.originName, back.destinationName);
         TrainRecord& returning = addTrain(t, back);
         // Three changes of number, while the sheet has room for two beside TRENO1. The check has
         // to accept how the writers spread them over TRENO2 and TRENO3.
         returning.addNumberChange(1, "17010", 2347);
         returning.addNumberChange(2, "17003", 2348);
         returning.addNumberChange(3, "17001", 2349);  // in TRENO3 alone
         // New numbers below 0: the sheet lists them, LV_HDORA.TXT not.
         TrainRecord& negative = addTrain(t, train(2350, "Regionale", 12, 12));
         negative.addNumberChange(1, "17001", -5);
         negative.addNumberChange(2, "17003", -6);
         // The same with a single new number below 0, so that the header has no new number at all
         // to compare with the sheet.
         addTrain(t, train(2352, "Regionale", 12, 12)).addNumberChange(1, "17001", -1);
         TrainRecord& third = addTrain(t, train(2354, "Regionale", 12, 12));
         // A number below 0 followed by one above it: the first change is not the first number the
         // header can show, and the check must still pair sheet and header rightly.
         third.addNumberChange(1, "17001", -1);
         third.addNumberChange(2, "17003", 7);
         // A contract of a train outside the passenger categories: not in the sheet.
         ContractValues contract;
         contract.metres = 1000;
         contract.departureSeconds = at(6, 0);
         contract.arrivalSeconds = at(6, 10);
         contract.fromName = "A";
         contract.toName = "B";
         // Merci is not among the passenger categories added below, so the header and the sheet
         // differ about this contract without there being a fault.
         addTrain(t, train(2356, "Merci", 12, 12)).setContract(contract);
         t.addPassengerCategory("Regionale");
     },
     0},
    {"no_period", [](Timetable&) {}, 0},
    {"a_period_that_ends_before_it_begins",
     [](Timetable& t) { t.setPeriod("20111210", "20101212"); }, 0},
};

// Names the tests after their cases, as in Writers/WrittenFolder.IsClean/no_period, in place of
// gtest's running numbers.
INSTANTIATE_TEST_SUITE_P(Writers, WrittenFolder, ::testing::ValuesIn(WRITTEN),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Damaged copies of a sound folder.

// A file's lines without their CR LF; written back with CR LF.
struct Lines {
    // Read from in the constructor and written to in the destructor.
    fs::path path;
    // Open to the edits, which may add, remove or reorder lines as well as change them.
    std::vector<std::string> lines;

    // Reads the whole file at once. An empty file gives no lines and is written back empty.
    explicit Lines(fs::path file) : path(std::move(file)) {
        const std::string bytes = readBytes(path);
        for (std::size_t start = 0; start < bytes.size();) {
            // Each line must have its CR LF, the last one too, since the next start is reckoned
            // from the place found. A damage that takes a line end away therefore has to come
            // after the edits made through Lines. A CR alone does not end a line here.
            const std::size_t end = bytes.find("\r\n", start);
            lines.push_back(bytes.substr(start, end - start));
            start = end + 2;
        }
    }
    // Writing back happens here, so an edit reaches the disk when the object goes out of scope.
    // Anything that reads the file must wait for that. A copy would write the file a second time,
    // which is why the edits get a reference.
    ~Lines() {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        writeBytes(path, bytes);
    }
    // Lines are numbered from 1, as in the findings. Number 0 wraps round to a huge index, so at()
    // throws for it as it does for a number past the end.
    std::string& operator[](std::size_t number) { return lines.at(number - 1); }
};

using Damage = std::function<void(const fs::path&)>;

// Puts text over the line's characters from column on.
Damage overwrite(const char* file, std::size_t line, std::size_t column, std::string text) {
    // Captures by value, because the damage runs long after this call has returned; the file name
    // stays a pointer and so has to be a literal.
    return [=](const fs::path& folder) {
        // The temporary Lines lives to the end of the statement and then writes the file. As many
        // characters are replaced as the text has, so the rest of the line keeps its columns: 16
        // characters at column 21 of LV_PERIOD.TXT cover columns 21 to 36, the first and the last
        // day together.
        Lines(folder / file)[line].replace(column - 1, text.size(), text);
    };
}

// For damages that change a line's length or the number of lines. The result is written with whole
// line ends when the inner object is destroyed, right after the edit.
Damage editLines(const char* file, std::function<void(Lines&)> edit) {
    return [=](const fs::path& folder) {
        Lines lines(folder / file);
        edit(lines);
    };
}

// Puts text in place of a cell of the summary sheet: a column by its header,
// or a month by its place after them.
Damage setCell(std::size_t line, std::size_t cell, std::string text) {
    return editLines("FoglioRiepilogo.TXT", [=](Lines& l) {
        std::string& row = l[line];
        // Steps over one tab for each cell before the wanted one. In a row that begins "0", tab,
        // "2345", cell 1 starts at index 2, which a finding calls column 3. The row must have at
        // least that many tabs.
        std::size_t start = 0;
        for (std::size_t i = 0; i < cell; ++i) start = row.find('\t', start) + 1;
        // In the last cell no further tab is found, and the length, then far too large, is cut by
        // replace at the end of the row. A text of another length moves the columns of the cells
        // after it.
        row.replace(start, row.find('\t', start) - start, text);
    });
}
Damage setCell(std::size_t line, std::string_view header, std::string text) {
    // The header text is turned into the column's index, counted from 0, so the cases stay right
    // if columns are reordered, apart from the columns in their expected texts.
    return setCell(line, summaryColumn(header), std::move(text));
}
constexpr std::size_t month(std::size_t place) {
    // Place 0 is the first month of the period, here Dic10, so month(1) is Gen11. With the 21
    // fixed columns of the header that is cell 22.
    return SUMMARY_COLUMNS.size() + place;
}

// Works on the raw bytes, for damages to the line ends themselves, which Lines would put back when
// it writes.
Damage editBytes(const char* file, std::function<void(std::string&)> edit) {
    return [=](const fs::path& folder) {
        std::string bytes = readBytes(folder / file);
        edit(bytes);
        writeBytes(folder / file, bytes);
    };
}

struct DamageCase {
    const char* name;
    Damage damage;
    // The complete text, place included. The test allows no second finding beside it, so a damage
    // that upsets two files has to be made consistent in one of them.
    std::string finding;
};

// A place in a file, as a finding names it (line and column from 1).
struct Place {
    const char* file;
    std::size_t line;
    std::size_t column;
};

// Where a field of the layout starts on the line.
Place fieldAt(const char* file, std::size_t line, const RecordLayout& layout,
              std::string_view name) {
    // Offsets count from 0 and columns from 1: the station name, at offset 40 in LV_DTORA.TXT, is
    // reported at column 41.
    return {file, line, field(layout, name).offset + 1};
}

// Where the line end of a record of the layout's width stands.
Place endOf(const char* file, std::size_t line, const RecordLayout& layout) {
    // One past the last character: a record of LV_PERIOD.TXT is 37 wide, so its line end stands at
    // column 38. A record that is too long is reported here as well, at its first surplus
    // character.
    return {file, line, layout.width() + 1};
}

// Has to build the same text as findingsIn, separators included, because the two are compared as
// strings.
std::string finding(const Place& at, const std::string& message) {
    return std::string(at.file) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
           ": " + message;
}

// Puts text over the line from the place on; the finding stands there.
DamageCase overwritten(const char* name, const Place& at, std::string text,
                       const std::string& message) {
    // Damage and expected text take their place from the same value, so they cannot drift apart
    // when a layout changes. For a damage found somewhere other than where it was made, the case
    // has to be written out.
    return {name, overwrite(at.file, at.line, at.column, std::move(text)), finding(at, message)};
}

class DamagedFolder : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFolder, GivesExactlyItsFinding) {
    TempFolder folder;
    writeSoundFolder(folder.path());
    // The damage comes after the folder is complete, so the finding can stem from nothing but the
    // change.
    GetParam().damage(folder.path());
    EXPECT_EQ(findingsIn(folder.path()), std::vector<std::string>{GetParam().finding});
    const CliRun run = runCli("--check " + folder.path().string());
    EXPECT_EQ(run.status, 1);
    // On standard output the finding comes first and the count after it, in the singular for one;
    // status 1 tells findings apart from a clean folder, 0, and from a usage error, 2.
    EXPECT_EQ(run.out, GetParam().finding + "\n1 problema trovato.\n");
}

// The places refer to the files of soundTimetable, and each damage leaves the other rules intact.
// The two dates of a running day are overwritten together, for example, since changing the first
// alone could also put the last day before it.
const DamageCase DAMAGES[] = {
    // Each file, and its line ends.
    {"missing_file", [](const fs::path& f) { fs::remove(f / "LV_CADEN.TXT"); },
     "LV_CADEN.TXT:0:0: file mancante"},
    {"folder_in_place_of_a_file",
     [](const fs::path& f) {
         // The name has to be free before a directory can take it.
         fs::remove(f / "LV_PROTO.TXT");
         fs::create_directory(f / "LV_PROTO.TXT");
     },
     "LV_PROTO.TXT:0:0: non è un file"},
    {"pipe_in_place_of_a_file",  // nobody writes to it: the check must not wait
     [](const fs::path& f) {
         fs::remove(f / "LV_PERIOD.TXT");
         // Opening a pipe to read normally blocks until someone opens it to write, so the check
         // has to look at the kind of file before it opens it.
         ASSERT_EQ(::mkfifo((f / "LV_PERIOD.TXT").c_str(), 0600), 0);
     },
     "LV_PERIOD.TXT:0:0: non è un file"},
    {"line_ended_by_lf_alone",
     editBytes("LV_HDORA.TXT", [](std::string& b) { b.erase(b.find("\r\n"), 1); }),
     finding(endOf("LV_HDORA.TXT", 1, TRAIN_HEADER_RECORD), "LF senza CR a fine riga")},
    {"last_line_without_its_end",
     editBytes("LV_PERIOD.TXT", [](std::string& b) { b.resize(b.size() - 2); }),
     finding(endOf("LV_PERIOD.TXT", 5, PERIOD_RECORD), "ultima riga senza CR LF")},
    overwritten("stray_cr", fieldAt("LV_DTORA.TXT", 1, TRAIN_DETAIL_RECORD, "station name"), "\r",
                "CR isolato dentro la riga"),
    // Records and fields.
    {"record_too_short", editLines("LV_PROTO.TXT", [](Lines& l) { l[1].pop_back(); }),
     finding({"LV_PROTO.TXT", 1, PROTOCOL_RECORD.width()},
             "record di " + std::to_string(PROTOCOL_RECORD.width() - 1) + " caratteri invece di " +
                 std::to_string(PROTOCOL_RECORD.width()))},
    {"record_too_long_for_any_reading", editLines("LV_DTORA.TXT", [](Lines& l) { l[6] += "0"; }),
     finding(endOf("LV_DTORA.TXT", 6, TRAIN_DETAIL_RECORD),
             "record di " + std::to_string(TRAIN_DETAIL_RECORD.width() + 1) +
                 " caratteri invece di " + std::to_string(TRAIN_DETAIL_RECORD.width()))},
    overwritten("digits", fieldAt("LV_HDORA.TXT", 1, TRAIN_HEADER_RECORD, "contract flag"), "00A1",
                "atteso un numero di 4 cifre, trovato \"00A1\""),
    overwritten("signed_digits", fieldAt("LV_HDORA.TXT", 1, TRAIN_HEADER_RECORD, "minutes"), "0-75",
                "atteso un numero di 4 caratteri (cifre, un meno se negativo), trovato \"0-75\""),
    overwritten("time", fieldAt("LV_DTORA.TXT", 2, TRAIN_DETAIL_RECORD, "arrival"), "2460",
                "attesa un'ora HHMM o 9999, trovato \"2460\""),
    overwritten("date", fieldAt("LV_PERIOD.TXT", 1, PERIOD_RECORD, "first day"), "20110132",
                "attesa una data AAAAMMGG, trovato \"20110132\""),
    overwritten("flag", fieldAt("LV_DTORA.TXT", 1, TRAIN_DETAIL_RECORD, "capital name"), "2",
                "atteso 0 o 1, trovato \"2\""),
    overwritten("fixed_characters", fieldAt("LV_DTORA.TXT", 1, TRAIN_DETAIL_RECORD, "zeros"),
                "000100", "atteso \"000000\", trovato \"000100\""),
    overwritten("byte_outside_the_code_page",
                fieldAt("LV_DTORA.TXT", 1, TRAIN_DETAIL_RECORD, "station name"), "\x81",
                "byte 0x81 non definito in Windows-1252"),
    {"byte_outside_the_code_page_in_the_sheet", overwrite("FoglioRiepilogo.TXT", 2, 3, "\x9D"),
     "FoglioRiepilogo.TXT:2:3: byte 0x9D non definito in Windows-1252"},
    overwritten("communication_code",
                fieldAt("LV_CALEN.TXT", 1, CALENDAR_RECORD, "communication code"), "0164",
                "codice comunicazione \"0164\" diverso da \"0163\" di LV_PROTO.TXT:1"),
    {"protocol_with_two_records",
     editLines("LV_PROTO.TXT", [](Lines& l) { l.lines.push_back(l[1]); }),
     "LV_PROTO.TXT:2:1: record in più: il protocollo è uno solo"},
    {"cadence_with_two_records",
     editLines("LV_CADEN.TXT", [](Lines& l) { l.lines.push_back(l[1]); }),
     "LV_CADEN.TXT:2:1: record in più: la cadenza è una sola"},
    // The period and the calendar.
    overwritten("period_start_unlike_the_calendar",
                fieldAt("LV_PROTO.TXT", 1, PROTOCOL_RECORD, "period start"), "20101213",
                "inizio del periodo \"20101213\" diverso dal primo giorno di LV_CALEN.TXT, "
                "\"20101212\""),
    overwritten("period_end_unlike_the_calendar",
                fieldAt("LV_PROTO.TXT", 1, PROTOCOL_RECORD, "period end"), "20111209",
                "fine del periodo \"20111209\" diversa dall'ultimo giorno di LV_CALEN.TXT, "
                "\"20111210\""),
    {"calendar_without_days", editBytes("LV_CALEN.TXT", [](std::string& b) { b.clear(); }),
     "LV_CALEN.TXT:0:0: nessun giorno, ma il periodo di LV_PROTO.TXT va da \"20101212\" a "
     "\"20111210\""},
    {"calendar_missing_a_day",
     editLines("LV_CALEN.TXT", [](Lines& l) { l.lines.erase(l.lines.begin() + 1); }),
     finding(fieldAt("LV_CALEN.TXT", 2, CALENDAR_RECORD, "day"),
             "giorno \"20101214\" non successivo al giorno \"20101212\" della riga prima")},
    overwritten("undeclared_cadence", fieldAt("LV_CALEN.TXT", 1, CALENDAR_RECORD, "cadence code"),
                "UNICB", "cadenza \"UNICB\" non dichiarata in LV_CADEN.TXT"),
    // Trains across the files.
    {"train_headers_out_of_order",
     [](const fs::path& f) {
         // Swaps the headers of trains 0 and 1, leaving sequence 1 before sequence 0.
         editLines("LV_HDORA.TXT", [](Lines& l) { std::swap(l[1], l[2]); })(f);
         // The rows of the sheet are swapped to match, one line further down because of its
         // header. Otherwise their NRO would disagree with the headers and add findings of their
         // own.
         editLines("FoglioRiepilogo.TXT", [](Lines& l) { std::swap(l[2], l[3]); })(f);
     },
     finding(fieldAt("LV_HDORA.TXT", 2, TRAIN_HEADER_RECORD, "sequence"),
             "numero di sequenza 0 non maggiore del precedente 1")},
    {"detail_of_a_train_without_header",
     editLines("LV_DTORA.TXT",
               [](Lines& l) {
                   // The copy is the single transit of train 2, whose transit number is right for
                   // a first record. With the sequence changed to 9, still in ascending order, the
                   // missing header is all that is wrong.
                   const RecordField& sequence = field(TRAIN_DETAIL_RECORD, "sequence");
                   l.lines.push_back(
                       std::string(l[6]).replace(sequence.offset, sequence.width, "000009"));
               }),
     finding(fieldAt("LV_DTORA.TXT", 7, TRAIN_DETAIL_RECORD, "sequence"),
             "treno 9 assente da LV_HDORA.TXT")},
    {"details_of_a_train_apart",
     editLines("LV_DTORA.TXT", [](Lines& l) { l.lines.push_back(l[1]); }),
     finding(fieldAt("LV_DTORA.TXT", 7, TRAIN_DETAIL_RECORD, "sequence"),
             "treno 0 dopo il treno 2: i record di un treno vanno uno dopo l'altro, i treni in "
             "ordine di sequenza")},
    overwritten("transits_not_numbered_in_turn",
                fieldAt("LV_DTORA_DERVA.TXT", 3, EXTENDED_DETAIL_RECORD, "transit"), "0005",
                "transito 5 invece di 2: i transiti di un treno vanno numerati da 0, uno dopo "
                "l'altro"),
    overwritten("running_day_outside_the_calendar",
                fieldAt("LV_PERIOD.TXT", 3, PERIOD_RECORD, "first day"), "2011121120111211",
                "giorno \"20111211\" assente da LV_CALEN.TXT"),
    overwritten("running_days_not_in_order",
                fieldAt("LV_PERIOD.TXT", 2, PERIOD_RECORD, "first day"), "2011010920110109",
                "giorno \"20110109\" non successivo ai giorni precedenti del treno"),
    overwritten("period_ending_before_it_begins",
                fieldAt("LV_PERIOD.TXT", 2, PERIOD_RECORD, "last day"), "20110110",
                "ultimo giorno \"20110110\" prima del primo"),
    // The summary sheet.
    {"sheet_header", overwrite("FoglioRiepilogo.TXT", 1, 3, "0"),
     "FoglioRiepilogo.TXT:1:3: intestazione diversa da quella del programma per il periodo di "
     "LV_PROTO.TXT: attesa \"NRO\tTRENO1\tTRENO2\tTRENO3\tCLASSIFICA\tCONTRATTO\tRELAZIONE\t"
     "ORARIO_P\tORARIO_A\tINIZIO\tFINE\tORA_INIZIO\tORA_FINE\tKM\tDURATA\tKM CONTR.\tDURATA "
     "CONTR.\tGIORNI\tKM TOT.\tDURATA TOT.\tPERIODO\tDic10\tGen11\tFeb11\tMar11\tApr11\tMag11\t"
     "Giu11\tLug11\tAgo11\tSet11\tOtt11\tNov11\tDic11\""},
    {"sheet_row_short_of_a_column",
     editLines("FoglioRiepilogo.TXT", [](Lines& l) { l[2].erase(l[2].rfind('\t')); }),
     "FoglioRiepilogo.TXT:2:212: 33 colonne invece delle 34 dell'intestazione"},
    {"sheet_missing_a_row", editLines("FoglioRiepilogo.TXT", [](Lines& l) { l.lines.pop_back(); }),
     "FoglioRiepilogo.TXT:4:0: 2 righe di treni invece di 3, una per record di LV_HDORA.TXT"},
    {"sheet_with_a_row_too_many",
     editLines("FoglioRiepilogo.TXT", [](Lines& l) { l.lines.push_back(l.lines.back()); }),
     "FoglioRiepilogo.TXT:5:1: riga in più: LV_HDORA.TXT ha 3 record"},
    {"sheet_row_of_another_train", overwrite("FoglioRiepilogo.TXT", 2, 1, "7"),
     "FoglioRiepilogo.TXT:2:1: NRO \"7\" invece di 0, il treno del record 1 di LV_HDORA.TXT"},
    {"sheet_day_count",
     editLines("FoglioRiepilogo.TXT",
               [](Lines& l) {
                   std::string& row = l[2];
                   std::size_t tab = 0;
                   // Seventeen tabs come before GIORNI, which is cell 17 counted from 0.
                   for (int i = 0; i < 17; ++i) tab = row.find('\t', tab) + 1;
                   // One digit for another, 3 to 4, so the row keeps its length and the finding
                   // its column.
                   row[tab] = '4';
               }),
     "FoglioRiepilogo.TXT:2:148: GIORNI \"4\", ma LV_PERIOD.TXT ha 3 giorni del treno 0"},
    // A sheet cell against its column's kind (the kinds' cases are in
    // SheetCheckTest) ...
    {"sheet_month_count_not_a_number", setCell(2, month(1), "xx"),
     "FoglioRiepilogo.TXT:2:191: Gen11: atteso un numero di sole cifre, trovato \"xx\""},
    {"sheet_month_count_negative", setCell(3, month(1), "-7"),
     "FoglioRiepilogo.TXT:3:105: Gen11: atteso un numero di sole cifre, trovato \"-7\""},
    {"sheet_time_not_a_time", setCell(2, "ORARIO_P", "ab:cd"),
     "FoglioRiepilogo.TXT:2:71: ORARIO_P: attesa un'ora H:MM o la cella vuota, trovato \"ab:cd\""},
    {"sheet_contract_in_other_words", setCell(2, "CONTRATTO", "Regione"),
     "FoglioRiepilogo.TXT:2:24: CONTRATTO: atteso \"Regione Belvana\" o \"N.C.\", trovato "
     "\"Regione\""},
    // ... and against the train's records in the other files.
    {"sheet_train_number_of_no_header", setCell(2, "TRENO1", "9999"),
     "FoglioRiepilogo.TXT:2:3: TRENO1 \"9999\" invece di \"2345\" del treno 0 in LV_HDORA.TXT"},
    {"sheet_new_number_of_no_header", setCell(2, "TRENO2", "2347"),
     "FoglioRiepilogo.TXT:2:8: TRENO2 \"2347\" invece di \"2346\" del treno 0 in LV_HDORA.TXT"},
    {"sheet_new_number_the_header_has_not", setCell(3, "TRENO2", "3002"),
     "FoglioRiepilogo.TXT:3:8: TRENO2 \"3002\" invece di (vuota) del treno 1 in LV_HDORA.TXT"},
    {"sheet_category_of_another_train", setCell(2, "CLASSIFICA", "Merci"),
     "FoglioRiepilogo.TXT:2:14: CLASSIFICA \"Merci\" diversa dalla categoria del treno 0 in "
     "LV_HDORA.TXT"},
    {"sheet_contract_unlike_the_header", setCell(4, "CONTRATTO", "Regione Belvana"),
     "FoglioRiepilogo.TXT:4:16: CONTRATTO \"Regione Belvana\" invece di \"N.C.\" del treno 2 in "
     "LV_HDORA.TXT"},
    {"sheet_relation_of_other_stations", setCell(2, "RELAZIONE", "PORTO DI LEVANTE / BORGO"),
     "FoglioRiepilogo.TXT:2:40: RELAZIONE \"PORTO DI LEVANTE / BORGO\" diversa dalle stazioni del "
     "treno 0 in LV_HDORA.TXT"},
    {"sheet_departure_unlike_the_transits", setCell(2, "ORARIO_P", "6:43"),
     "FoglioRiepilogo.TXT:2:71: ORARIO_P \"6:43\" invece di \"6:42\" del treno 0 in LV_DTORA.TXT"},
    {"sheet_arrival_unlike_the_transits", setCell(3, "ORARIO_A", "9:01"),
     "FoglioRiepilogo.TXT:3:61: ORARIO_A \"9:01\" invece di \"9:00\" del treno 1 in LV_DTORA.TXT"},
    {"sheet_kilometres_unlike_the_header", setCell(2, "KM", "78,400"),
     "FoglioRiepilogo.TXT:2:120: KM \"78,400\" invece di \"78,500\" del treno 0 in LV_HDORA.TXT"},
    {"sheet_duration_unlike_the_header", setCell(3, "DURATA", "59m"),
     "FoglioRiepilogo.TXT:3:77: DURATA \"59m\" invece di \"1h 15m\" del treno 1 in LV_HDORA.TXT"},
    {"sheet_contract_time_without_contract", setCell(4, "ORA_INIZIO", "10:00"),
     "FoglioRiepilogo.TXT:4:66: ORA_INIZIO \"10:00\" invece di (vuota) del treno 2 in "
     "LV_HDORA.TXT"},
    {"sheet_contract_time_missing", setCell(2, "ORA_FINE", ""),
     "FoglioRiepilogo.TXT:2:115: ORA_FINE (vuota), ma il treno 0 ha il contratto in LV_HDORA.TXT"},
    {"sheet_contract_kilometres_without_contract", setCell(4, "KM CONTR.", "0,000"),
     "FoglioRiepilogo.TXT:4:82: KM CONTR. \"0,000\" invece di \"0\" del treno 2 in LV_HDORA.TXT"},
    {"sheet_total_unlike_the_days", setCell(2, "DURATA TOT.", "3h 46m"),
     "FoglioRiepilogo.TXT:2:158: DURATA TOT. \"3h 46m\" invece di \"3h 45m\" del treno 0 in "
     "LV_HDORA.TXT"},
    {"sheet_span_unlike_the_running_days", setCell(2, "PERIODO", "10/01/2011 - 13/01/2011"),
     "FoglioRiepilogo.TXT:2:165: PERIODO \"10/01/2011 - 13/01/2011\" invece di \"10/01/2011 - "
     "12/01/2011\" del treno 0 in LV_PERIOD.TXT"},
    {"sheet_month_count_unlike_the_running_days", setCell(2, month(1), "2"),
     "FoglioRiepilogo.TXT:2:191: Gen11 \"2\" invece di \"3\" del treno 0 in LV_PERIOD.TXT"},
};

// The case names again become the test names, so a failure tells which damage was missed.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedFolder, ::testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

// A line far longer than any record is read in part, its record not at all,
// and the next line is read as usual.
TEST(FolderCheck, ALineOfAnyLengthIsReadInPart) {
    TempFolder folder;
    writeSoundFolder(folder.path());
    editLines("LV_CALEN.TXT", [](Lines& l) { l[1] += std::string(3000000, ' '); })(folder.path());
    EXPECT_EQ(findingsIn(folder.path()),
              (std::vector<std::string>{
                  "LV_CALEN.TXT:1:65537: riga di oltre 65536 caratteri: il resto fino al fine "
                  "riga non è letto",
                  finding(endOf("LV_CALEN.TXT", 1, CALENDAR_RECORD),
                          "record di 65536 caratteri invece di " +
                              std::to_string(CALENDAR_RECORD.width())),
                  finding(fieldAt("LV_PROTO.TXT", 1, PROTOCOL_RECORD, "period start"),
                          "inizio del periodo \"20101212\" diverso dal primo giorno di "
                          "LV_CALEN.TXT, \"20101213\"")}));
}

// A row's findings, of its kinds and against the other files, stand in the
// order of their columns.
TEST(FolderCheck, ARowsFindingsStandInTheOrderOfTheirColumns) {
    TempFolder folder;
    writeSoundFolder(folder.path());
    // The damages go from the last column to the first, so findings listed in the order of the
    // damages would fail. The longer "ab:cd" in place of "6:42" then moves Gen11 from column 191
    // to 192.
    setCell(2, month(1), "-7")(folder.path());
    setCell(2, "ORARIO_P", "ab:cd")(folder.path());
    setCell(2, "TRENO1", "9999")(folder.path());
    EXPECT_EQ(findingsIn(folder.path()),
              (std::vector<std::string>{
                  "FoglioRiepilogo.TXT:2:3: TRENO1 \"9999\" invece di \"2345\" del treno 0 in "
                  "LV_HDORA.TXT",
                  "FoglioRiepilogo.TXT:2:71: ORARIO_P: attesa un'ora H:MM o la cella vuota, "
                  "trovato \"ab:cd\"",
                  "FoglioRiepilogo.TXT:2:192: Gen11: atteso un numero di sole cifre, trovato "
                  "\"-7\""}));
}

// The files checked side by side: the check of the first of them is held
// until the ones after it have been checked, and their findings still come
// after its own, each file's in the order of its lines.
struct LaterFilesFirst {
    // Guards the counter. The members are static because hold is called without an object, from
    // whichever thread reaches a fault point.
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    // How many of the two later files are done. The wait is for exactly 2, so one object serves
    // for one check; a second check would count past it.
    static inline int checked = 0;

    // Called with the name of the point reached; points other than these three pass straight
    // through.
    static void hold(std::string_view point) {
        std::unique_lock lock(mutex);
        // Both points must be reached even if the file could not be read, as when a directory
        // stands in its place, or the first file would be held for good.
        if (point == "checked LV_DTORA_DERVA.TXT" || point == "checked LV_PERIOD.TXT") {
            ++checked;
            changed.notify_all();
        } else if (point == "checking LV_DTORA.TXT") {
            // The wait releases the mutex, without which the other threads could not count. The
            // condition also covers the case that both were done before this thread arrived. A
            // check that took the files one after another would hang here, since the later ones
            // would not get their turn.
            changed.wait(lock, [] { return checked == 2; });
        }
    }
    LaterFilesFirst() {
        // Set back before the hook is installed, while no check is running that could touch it.
        checked = 0;
        holdAtFaultPoints(hold);
    }
    // Takes the hook away, so that later checks, in this test and in others, run unhindered.
    ~LaterFilesFirst() { holdAtFaultPoints(nullptr); }
};

struct SeveralFilesCase {
    const char* name;
    // Applied in the order given, which matters where two of them change the same file.
    std::vector<Damage> damages;
    std::vector<std::string> findings;
};

class FindingsOfSeveralFiles : public ::testing::TestWithParam<SeveralFilesCase> {};

TEST_P(FindingsOfSeveralFiles, StandInTheOrderOfTheFiles) {
    TempFolder folder;
    writeSoundFolder(folder.path());
    for (const Damage& damage : GetParam().damages) damage(folder.path());
    {
        // The hook is in force for this block alone, which holds exactly one check.
        const LaterFilesFirst held;
        EXPECT_EQ(findingsIn(folder.path()), GetParam().findings);
    }
    // Once more without the hook, with the threads finishing in whatever order they happen to. The
    // list must be the same.
    EXPECT_EQ(findingsIn(folder.path()), GetParam().findings);  // as they come
}

// These four are copied into the array below as it is initialised, so they have to be defined
// above it: objects of one source file are initialised in the order of their definitions.
const Damage STRAY_CR =
    overwrite("LV_DTORA.TXT", 1, field(TRAIN_DETAIL_RECORD, "station name").offset + 1, "\r");
const Damage TRANSIT_OUT_OF_TURN =
    overwrite("LV_DTORA_DERVA.TXT", 3, field(EXTENDED_DETAIL_RECORD, "transit").offset + 1, "0005");
// Both dates of the second record become 9 January, one day before the record above it. Changing
// both avoids a last day that lies before or far after the first.
const Damage DAYS_OUT_OF_ORDER =
    overwrite("LV_PERIOD.TXT", 2, field(PERIOD_RECORD, "first day").offset + 1, "2011010920110109");
// Removes the closing CR LF. In a list with DAYS_OUT_OF_ORDER it has to come second, because Lines
// needs every line end to be there.
const Damage LAST_LINE_WITHOUT_END =
    editBytes("LV_PERIOD.TXT", [](std::string& b) { b.resize(b.size() - 2); });

// The findings are listed in the order of the files, not of the damages. The first case damages
// three files of records and the sheet, so the held file has findings of later ones waiting behind
// it.
const SeveralFilesCase SEVERAL_FILES[] = {
    {"damaged_records",
     {STRAY_CR, TRANSIT_OUT_OF_TURN, DAYS_OUT_OF_ORDER, LAST_LINE_WITHOUT_END,
      overwrite("FoglioRiepilogo.TXT", 2, 3, "\x9D")},
     {"LV_DTORA.TXT:1:41: CR isolato dentro la riga",
      "LV_DTORA_DERVA.TXT:3:11: transito 5 invece di 2: i transiti di un treno vanno numerati da "
      "0, uno dopo l'altro",
      "LV_PERIOD.TXT:2:21: giorno \"20110109\" non successivo ai giorni precedenti del treno",
      "LV_PERIOD.TXT:5:38: ultima riga senza CR LF",
      "FoglioRiepilogo.TXT:2:3: byte 0x9D non definito in Windows-1252"}},
    {"a_file_that_cannot_be_read",
     {STRAY_CR, DAYS_OUT_OF_ORDER,
      [](const fs::path& f) {
          fs::remove(f / "LV_DTORA_DERVA.TXT");
          fs::create_directory(f / "LV_DTORA_DERVA.TXT");
      }},
     {"LV_DTORA.TXT:1:41: CR isolato dentro la riga", "LV_DTORA_DERVA.TXT:0:0: non è un file",
      "LV_PERIOD.TXT:2:21: giorno \"20110109\" non successivo ai giorni precedenti del treno"}},
    // The second file of transits gives the trains' times in place of the first.
    {"first_file_of_transits_missing",
     {LAST_LINE_WITHOUT_END, [](const fs::path& f) { fs::remove(f / "LV_DTORA.TXT"); },
      setCell(2, "ORARIO_P", "7:59")},
     {"LV_DTORA.TXT:0:0: file mancante", "LV_PERIOD.TXT:5:38: ultima riga senza CR LF",
      "FoglioRiepilogo.TXT:2:71: ORARIO_P \"7:59\" invece di \"6:42\" del treno 0 in "
      "LV_DTORA_DERVA.TXT"}},
};

INSTANTIATE_TEST_SUITE_P(SideBySide, FindingsOfSeveralFiles, ::testing::ValuesIn(SEVERAL_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of running days long enough to be checked in parts: its findings
// and the trains' days the sheet is held to are those of the whole file,
// with a train's records apart across the parts and a record damaged
// wherever the parts may meet.
TEST(FolderCheck, ALongFileOfRunningDaysGivesTheFindingsOfTheWhole) {
    // One record per train and day gives 900 * 364 = 327,600 records, each of 37 characters and a
    // line end.
    constexpr int TRAINS = 900;  // every day of the period: over 12 MB of records
    TempFolder folder;
    {
        Timetable timetable;
        setExamplePeriod(timetable);
        for (int i = 0; i < TRAINS; ++i) {
            TrainSpec header;
            header.number = 1000 + i;
            // The train's own validity has to span the whole period, or it would get fewer than
            // 364 records and the line numbers expected below would be wrong.
            header.fromYear = 2010, header.fromMonth = 12, header.fromDay = 12;
            header.toYear = 2011, header.toMonth = 12, header.toDay = 10;
            TrainRecord& train = addTrain(timetable, header);
            addTransit(train, 1, "17001", "PORTO DI LEVANTE", at(6, 40), at(6, 42), 0);
            addTransit(train, 2, "17010", "SAN LORENZO", at(7, 57), at(7, 59), 78500);
        }
        timetable.addPassengerCategory("Regionale");
        RecordingFeedback feedback;
        ASSERT_EQ(generateCommunication(timetable, {.folder = folder.path(),
                                                    .nonPassengerMode = 0,
                                                    .creationDate = CREATION_DATE,
                                                    .feedback = feedback}),
                  1);
    }
    editLines("LV_PERIOD.TXT", [](Lines& l) {
        // Taken before any line is added, so that the places below are reckoned from the original
        // 327,600.
        const std::size_t records = l.lines.size();
        // An eighth is 40,950 records, and the seven inner borders get a date in month 13. The
        // file keeps its length, and the trains hit still count 364 days: no GIORNI finding is
        // expected for them.
        for (std::size_t eighth = 1; eighth < 8; ++eighth)
            l[records * eighth / 8].replace(field(PERIOD_RECORD, "first day").offset, 8,
                                            "20111301");
        l.lines.push_back(l[2]);  // a day of the first train, at the end
        l.lines.insert(l.lines.begin() + records / 2, l[records - 1]);  // of the last, halfway
    })(folder.path());
    const auto badDay = [](int line) {
        return "LV_PERIOD.TXT:" + std::to_string(line) +
               ":21: attesa una data AAAAMMGG, trovato \"20111301\"";
    };
    const auto apart = [](int line, int train) {
        return "LV_PERIOD.TXT:" + std::to_string(line) + ":5: treno " + std::to_string(train) +
               " dopo il treno 899: i record di un treno vanno uno dopo l'altro, i treni in "
               "ordine di sequenza";
    };
    // The stray records count for their trains, 364 + 1 = 365, though they stand far from the
    // others; this fails if the parts' counts are not added up.
    const auto oneDayMore = [](int line, int column, int train) {
        return "FoglioRiepilogo.TXT:" + std::to_string(line) + ":" + std::to_string(column) +
               ": GIORNI \"364\", ma LV_PERIOD.TXT ha 365 giorni del treno " +
               std::to_string(train);
    };
    // One list in the order of the lines, wherever the parts were cut, with the sheet's findings
    // last. The sheet's columns are 87 and 89 because NRO 899 is two characters longer than NRO 0.
    EXPECT_EQ(findingsIn(folder.path()),
              (std::vector<std::string>{badDay(40950), badDay(81900), badDay(122850),
                                        badDay(163800), apart(163802, 450), badDay(204751),
                                        badDay(245701), badDay(286651), apart(327602, 0),
                                        oneDayMore(2, 87, 0), oneDayMore(901, 89, 899)}));
}

// ---------------------------------------------------------------------------
// The command line.

TEST(CheckCommandLine, UsageErrors) {
    TempFolder folder;
    writeBytes(folder / "file", "x");
    // In turn: no folder, one that does not exist, a plain file, two folders, and an option that
    // belongs to writing.
    for (const std::string& arguments :
         {std::string("--check"), "--check " + (folder / "missing").string(),
          "--check " + (folder / "file").string(),
          "--check " + folder.path().string() + " " + folder.path().string(),
          "--check " + folder.path().string() + " --include-non-passenger"}) {
        SCOPED_TRACE(arguments);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2);
        // Standard output stays empty, so a usage error cannot be taken for a result of the check.
        EXPECT_EQ(run.out, "");
    }
}

// An empty folder is a valid argument, unlike a missing one: it gives status 1 and findings, not a
// usage error.
TEST(CheckCommandLine, CountsItsFindings) {
    TempFolder folder;
    const CliRun run = runCli("--check " + folder.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("LV_PROTO.TXT:0:0: file mancante\n"), std::string::npos);
    // One finding per file of the communication, each missing.
    const std::string count = std::to_string(COMMUNICATION_FILES.size()) + " problemi trovati.";
    // The line break in front makes the count match as a whole line; without it, an expected 8
    // would also be found at the end of 18.
    EXPECT_TRUE(run.out.ends_with("\n" + count + "\n")) << run.out;
}

}  // namespace
}  // namespace sarvello::testing
