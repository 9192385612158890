// What the conversion leaves out, on real databases: one row for each
// reason and the report it gives, the communication the same with the report
// and without it, and the report file's path held to what it may replace.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>

#include "app/Conversion.h"
#include "app/LeftOutSummary.h"
#include "app/Messages.h"
#include "cli/BatchRun.h"
#include "cli/ReportFile.h"
#include "db/TimetableDatabase.h"
#include "support/CommunicationFileNames.h"
#include "platform/Text1252.h"
#include "support/RecordingFeedback.h"
#include "tests/robustness/CliProcess.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

// Rows that refer to a train repeat its number, this period and its origin and destination, so the
// period has to be the same text everywhere for them to find their train.
const char* FROM = "2011-01-01T00:00:00";
const char* TO = "2011-01-31T00:00:00";

// Reads in binary so that comparisons are byte for byte, line endings included. A file that can't
// be opened gives an empty text and no error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The path with the letter case of its file name turned over.
fs::path caseSwapped(const fs::path& path) {
    std::string name = path.filename().string();
    for (char& c : name) c = std::islower(c) ? std::toupper(c) : std::tolower(c);
    // Only the last part changes: "/t/orario.mdb" becomes "/t/ORARIO.MDB", with the folder still
    // spelled as it is on disk.
    return path.parent_path() / name;
}

// Train 100 with everything attached, and nothing left out.
TimetableDatabase cleanTimetable() {
    // The starting point of the faulty timetable too, so anything left out there because of a
    // fault comes from the rows added to this one. A row added here must keep the report empty, or
    // the tests of the clean database fail.
    TimetableDatabase db;
    db.withBasics();
    db.train(100, "MI", "BG").train(110, "BG", "BS", 2);
    db.row("AssociazioniDr", {"BV", 100, FROM, TO, "MI", "BG", 40000, 25200, 30900, "MI", "BG"});
    db.row("CambiNumero", {100, FROM, TO, "MI", "BG", 2, "BG", 1100});
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 1, "MI", 0, 25200, 0, "T"});
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 2, "BG", 30900, 30900, 50000, "T"});
    return db;
}

// A train row with all its values: number, origin, destination, Classifica, Circola.
void trainRow(TimetableDatabase& db, int number, const char* origin, const char* destination,
              int classifica, int circola) {
    // The times and the distance are the same for each train made here, so the rows differ only in
    // what a fault needs.
    db.row("Treni",
           {number, FROM, TO, origin, destination, 50000, 25200, 30900, classifica, circola});
}

// The clean timetable with one row, or two, for each reason.
TimetableDatabase timetableWithEveryFault() {
    // The faults are kept apart by train number, so that a row in the report can be traced to the
    // line that made it. The expected report.json and summary.txt describe exactly these rows: a
    // change here needs a change there.
    TimetableDatabase db = cleanTimetable();
    trainRow(db, 201, "MI", "BG", 9, 7);  // no Classifica 9
    trainRow(db, 202, "MI", "BG", 1, 8);  // no Circola 8
    trainRow(db, 203, "MI", "XX", 1, 7);  // no station XX
    // The two rows share code 3, so train 204 would match both; no other train uses that code.
    db.row("Classifica", {3, "Regionale Veloce"}).row("Classifica", {3, "RV"});
    trainRow(db, 204, "MI", "BG", 3, 7);  // Classifica 3 twice
    db.row("Stazioni", {"CO", "Como"}).row("Stazioni", {"co", "Como (vecchio)"});
    trainRow(db, 205, "MI", "CO", 1, 7);  // CO and co match each other
    trainRow(db, 209, "MI", "BG", 1, 7);
    trainRow(db, 209, "MI", "BG", 1, 7);  // the same train twice
    // Train 110 exists but station YY does not; in the next row the stations are good and train
    // 999 is the one missing.
    db.row("AssociazioniDr", {"BV", 110, FROM, TO, "BG", "BS", 1, 0, 60, "BG", "YY"});
    db.row("AssociazioniDr", {"BV", 999, FROM, TO, "MI", "BG", 1, 0, 60, "MI", "BG"});
    db.row("AssociazioniDr", {"LO", 998, FROM, TO, "MI", "BG", 1, 0, 60, "MI", "QQ"});  // not 'BV'
    db.row("CambiNumero", {999, FROM, TO, "MI", "BG", 2, "BG", 1999});
    // The same pair of faults for stops: first a known train at an unknown station, then a known
    // station for an unknown train.
    db.row("Transiti", {100, FROM, TO, "MI", "BG", 3, "ZZ", 40000, 40000, 60000, "T"});
    db.row("Transiti", {999, FROM, TO, "MI", "BG", 1, "MI", 0, 25200, 0, "T"});
    db.row("VettoriCircola", {6, std::string(300, '1')});
    trainRow(db, 206, "MI", "BG", 1, 6);                  // a vector of 300 days in a period of 364
    db.row("VettoriCircola", {5, std::string(10, '1')});  // as short, but in no train's use
    // The opening words are 24 characters with the final space, and 46 more make 70. Train 207
    // ends at this station, so the long name is in use.
    db.row("Stazioni", {"LG", std::string("Stazione dal nome lungo ") + std::string(46, 'x')});
    trainRow(db, 207, "MI", "LG", 1, 7);  // a name of 70 characters
    db.row("Classifica", {4, std::string(130, 'C')});
    trainRow(db, 208, "MI", "BG", 4, 7);  // a category of 130 characters
    return db;
}

// GoogleTest builds a new fixture for each test, so folder, timetable and report start empty every
// time. Loading fills the timetable and notes the rows it drops in the report; the trains outside
// the passenger categories are added to the same report afterwards.
class LeftOutReportTest : public ::testing::Test {
  protected:
    // Loads the database with its report, and the trains of the categories
    // other than "Regionale" left out.
    void load(const TimetableDatabase& db) {
        // The assertion is fatal for this helper only: after a failed load the calling test still
        // goes on with its own checks.
        ASSERT_EQ(loadTimetable(db.write(folder.path()), timetable, feedback, &report), 1);
        // The category has to be in the timetable before the next call, which decides by it which
        // trains to note.
        timetable.addPassengerCategory("Regionale");
        noteNonPassengerTrains(timetable, 1, report);
    }

    TempFolder folder;
    RecordingFeedback feedback;
    Timetable timetable;
    LeftOutReport report;
};

TEST_F(LeftOutReportTest, EachReasonIsListedWithItsRows) {
    load(timetableWithEveryFault());
    // Rows left out are recorded in the report and not announced as messages while loading.
    EXPECT_TRUE(feedback.messages.empty());
    const fs::path expected = fs::path(SARVELLO_SOURCE_DIR) / "tests/cli/left-out";
    // Compared byte for byte, so indentation and the order of the rows count as well as the
    // contents.
    EXPECT_EQ(cli::reportJsonText(report), readFile(expected / "report.json"));
    std::string summary;
    for (const std::string& line : leftOutSummary(report)) summary += line + "\n";
    EXPECT_EQ(summary, readFile(expected / "summary.txt"));
    // Guards the timetable rather than the report: a reason added to the enum fails here until
    // some row brings it about.
    for (std::size_t r = 0; r < LEFT_OUT_REASONS; ++r)
        EXPECT_GT(report.count(static_cast<LeftOutReason>(r)), 0u)
            << "the database has a row for each reason";
}

TEST_F(LeftOutReportTest, ACleanDatabaseLeavesNothingOut) {
    TimetableDatabase db = cleanTimetable();
    ASSERT_EQ(loadTimetable(db.write(folder.path()), timetable, feedback, &report), 1);
    // With 0 in place of 1 no train is noted, although no passenger category was added here.
    noteNonPassengerTrains(timetable, 0, report);
    EXPECT_TRUE(report.empty());
    EXPECT_TRUE(report.checksNotRun.empty());
    EXPECT_TRUE(leftOutSummary(report).empty());
    // The lists are written even when empty, but "conteggiDiversi", the list of differing row
    // counts, is absent when there are none.
    EXPECT_EQ(cli::reportJsonText(report),
              "{\n  \"completo\": true,\n  \"controlliNonEseguiti\": [],\n  \"motivi\": [],\n"
              "  \"elenco\": []\n}\n");
}

// Loads one database file twice, with a report to fill and without, then generates both
// communications. Noting what is left out must not change what is written.
TEST_F(LeftOutReportTest, TheCommunicationIsTheSameWithTheReportAndWithout) {
    const fs::path database = timetableWithEveryFault().write(folder.path());
    Timetable without;
    ASSERT_EQ(loadTimetable(database, timetable, feedback, &report), 1);
    ASSERT_EQ(loadTimetable(database, without, feedback), 1);
    // Both runs get the same fixed day, so the date can't be what makes their files differ, even
    // around midnight.
    const std::chrono::year_month_day day{std::chrono::year{2011}, std::chrono::month{1},
                                          std::chrono::day{5}};
    for (Timetable* t : {&timetable, &without}) {
        t->addPassengerCategory("Regionale");
        const fs::path out = folder / (t == &without ? "without" : "with");
        fs::create_directory(out);
        ASSERT_EQ(
            generateCommunication(
                *t,
                {.folder = out, .database = database, .creationDate = day, .feedback = feedback}),
            1);
    }
    for (const std::string& name : communicationFileSet())
        EXPECT_EQ(readFile(folder / "with" / name), readFile(folder / "without" / name)) << name;
}

// The batch program as the user runs it: the summary after the success
// message unless quiet, the report file when asked, nothing more when
// nothing was left out.
TEST_F(LeftOutReportTest, TheBatchProgramSaysWhatWasLeftOut) {
    const fs::path faulty = timetableWithEveryFault().write(folder.path(), "faulty.mdb");
    const fs::path clean = cleanTimetable().write(folder.path(), "clean.mdb");
    fs::create_directory(folder / "out");
    const std::string success = std::string(messages::GENERATION_SUCCEEDED) + "\n";
    const fs::path expected = fs::path(SARVELLO_SOURCE_DIR) / "tests/cli/left-out";
    struct Case {
        fs::path database;
        bool quiet;
        bool includeNonPassenger;
        std::string stderrText;
    };
    // The second case shows that quiet drops the summary but not the success line. The clean case
    // includes the non-passenger trains, since otherwise those outside "Regionale" would be left
    // out and give a summary.
    const Case cases[] = {
        {faulty, false, false, success + readFile(expected / "summary.txt")},
        {faulty, true, false, success},
        {clean, false, true, success},
    };
    // The cases share the output folder and the report path, so each run also has to replace what
    // the one before it left.
    for (const Case& c : cases) {
        cli::CliOptions options;
        options.database = c.database;
        options.outputDir = folder / "out";
        options.passengerCategories = {"Regionale"};
        options.quiet = c.quiet;
        options.includeNonPassenger = c.includeNonPassenger;
        options.reportFile = folder / "report.json";
        std::FILE* err = std::tmpfile();
        {
            // The inner block ends the feedback object's life before its stream is read back and
            // closed.
            cli::TerminalFeedback terminal(err, false);
            EXPECT_EQ(cli::runBatch(options, terminal, stdout), cli::EXIT_CONVERTED);
        }
        // C requires a repositioning between writing to a stream and reading from it; this also
        // flushes what is still buffered.
        std::rewind(err);
        std::string text;
        // An int, because a char could not tell EOF from the byte 0xFF.
        for (int ch; (ch = std::fgetc(err)) != EOF;) text += static_cast<char>(ch);
        std::fclose(err);
        EXPECT_EQ(text, c.stderrText) << c.database << (c.quiet ? " quiet" : "");
        const std::string report = readFile(folder / "report.json");
        if (c.database == faulty)
            EXPECT_EQ(report, readFile(expected / "report.json"));
        else
            EXPECT_NE(report.find("\"elenco\": []"), std::string::npos) << report;
    }
}

// The report is written as it is made; it reads as a JSON library writes the
// same document whole, texts with what JSON escapes among them.
TEST(ReportJson, IsLaidOutAsAJsonLibraryLaysOutTheWholeDocument) {
    const std::string hostile = "quote \" backslash \\ \b\f\n\r\t \x01\x1b[31m \x7f \x81 \xe9";
    LeftOutReport report;
    report.checksNotRun = {"le righe di Treni", "i nomi di \"Stazioni\""};
    report.rowCounts = {{"Transiti", 41, 42}, {"Città", 0, 1}};
    report.add({LeftOutReason::TextCut,
                "Stazioni",
                {{"Stazione", ReportValue::of(hostile)}},
                "Nome",
                ReportValue::of(hostile),
                {{"lunghezza", 70}, {"larghezza", 63}}});
    // This row names no column, so its entry must have neither "colonna" nor "valore". The next
    // one names a column with an empty value, which must appear as null.
    report.add({LeftOutReason::TrainRepeated, "Treni", trainKeyOf({-7, "A", "B", "", ""}), {}, {},
                {{"righe", 2}}});
    report.add({LeftOutReason::TrainMultiplied, "Treni", {{"Treno", {}}}, "Classifica", {}, {}});

    // The ordered variant keeps keys as they are inserted; the plain json type would sort them and
    // never match the layout.
    nlohmann::ordered_json whole;
    whole["completo"] = false;
    whole["controlliNonEseguiti"] = report.checksNotRun;
    // The key comes into being with the first push_back, so a report without differing counts has
    // no such list.
    for (const RowCountNotice& notice : report.rowCounts)
        whole["conteggiDiversi"].push_back({{"tabella", notice.table},
                                            {"righeDichiarate", notice.declared},
                                            {"righeLette", notice.read},
                                            {"descrizione", rowCountText(notice)}});
    // Made arrays beforehand so that they would print as [] and not be missing if nothing were
    // added.
    whole["motivi"] = nlohmann::ordered_json::array();
    whole["elenco"] = nlohmann::ordered_json::array();
    auto valueOf = [](const ReportValue& v) -> nlohmann::ordered_json {
        if (v.kind == ReportValue::Kind::Empty) return nullptr;
        if (v.kind == ReportValue::Kind::Number) return v.number;
        // The library refuses to dump text that is not UTF-8, so the text is converted first, as
        // the report has to do too.
        return toUtf8(v.text);
    };
    for (std::size_t r = 0; r < LEFT_OUT_REASONS; ++r) {
        const auto reason = static_cast<LeftOutReason>(r);
        // The reasons follow the order of the enum, and those without rows are passed over.
        if (report.count(reason) == 0) continue;
        whole["motivi"].push_back({{"motivo", reasonText(reason).code},
                                   {"descrizione", reasonText(reason).description},
                                   {"righe", report.count(reason)}});
    }
    report.forEach([&](const LeftOutRow& row) {
        nlohmann::ordered_json entry;
        entry["motivo"] = reasonText(row.reason).code;
        entry["tabella"] = row.table;
        entry["chiave"] = nlohmann::ordered_json::object();
        for (const auto& [column, value] : row.key) entry["chiave"][std::string(column)] = valueOf(value);
        if (!row.column.empty()) {
            entry["colonna"] = row.column;
            entry["valore"] = valueOf(row.value);
        }
        // Figures go straight into the entry, after the value, and not into an object of their
        // own.
        for (const auto& [name, figure] : row.figures) entry[std::string(name)] = figure;
        whole["elenco"].push_back(entry);
    });
    // dump(2) ends at the closing brace, while the report ends with a newline.
    EXPECT_EQ(cli::reportJsonText(report), whole.dump(2) + "\n");
}

// Where --report may not write, and why.
TEST_F(LeftOutReportTest, TheReportPathReplacesNothingOfTheRun) {
    const fs::path database = cleanTimetable().write(folder.path());
    const fs::path out = folder / "out";
    fs::create_directory(out);
    // The one communication file that exists in the folder. The other reserved names in the cases
    // are not on disk, so they have to be refused by name alone.
    std::ofstream(out / "LV_PROTO.TXT") << "old";
    // The link's target does not exist, so a check that follows links would see nothing there; the
    // link has to be noticed itself.
    fs::create_symlink(folder / "elsewhere.json", folder / "link.json");
    struct Case {
        fs::path path;
        bool refused;
        bool usage;
    };
    // An ordinary name inside the output folder is allowed: what is protected is the names the run
    // uses, not the folder. A missing parent folder is the one refusal here that is not a usage
    // error.
    const Case cases[] = {
        {folder / "report.json", false, false},
        {out / "report.json", false, false},
        {database, true, true},
        {caseSwapped(database), true, true},  // the database, where case is ignored
        {out / "LV_PROTO.TXT", true, true},
        {out / "lv_hdora.txt", true, true},  // on a folder that ignores case, the same file
        {out / "LV_CALEN.TXT.sarvello-tmp", true, true},
        {out / "LV_CALEN.TXT.sarvello-old", true, true},
        {out / ".sarvello.lock", true, true},
        {out, true, true},
        {folder / "link.json", true, true},
        {folder / "missing" / "report.json", true, false},
    };
    for (const Case& c : cases) {
        const auto problem = cli::reportPathProblem(c.path, database, out);
        EXPECT_EQ(problem.has_value(), c.refused) << c.path;
        if (problem) {
            EXPECT_EQ(problem->usage, c.usage) << c.path << ": " << problem->text;
        }
    }
}

TEST_F(LeftOutReportTest, TheReportFileIsWrittenWholeOrNotAtAll) {
    load(timetableWithEveryFault());
    const fs::path path = folder / "report.json";
    // A file is already there, so the write has to replace it completely and not append or leave
    // an old tail.
    std::ofstream(path) << "an earlier report";
    std::string error;
    ASSERT_TRUE(cli::writeReportFile(path, report, error)) << error;
    EXPECT_EQ(readFile(path), cli::reportJsonText(report));

    // A folder in the way, which the whole file cannot replace: it stays as
    // it was, and no temporary is left beside it.
    fs::create_directories(folder / "in-the-way" / "inside");
    // A file can't be renamed over a folder, so the failure comes at the last step, when the new
    // report has already been prepared.
    EXPECT_FALSE(cli::writeReportFile(folder / "in-the-way", report, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder / "in-the-way" / "inside"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.insert(entry.path().filename());
    // The full listing is compared, so a temporary left under whatever name would show up.
    EXPECT_EQ(names, (std::set<std::string>{"in-the-way", "orario.mdb", "report.json"}));

    // A folder that cannot be written.
    EXPECT_FALSE(cli::writeReportFile(folder / "missing" / "report.json", report, error));
    EXPECT_FALSE(error.empty());
}

// The endings after the commit, through the real program: what fails once
// the communication is in place (memory running out while the left-out rows
// are listed or reported, a signal while the report is written) leaves the
// new communication whole, the earlier report as it was and no temporary,
// and the words say what was written and what was not.
class AfterTheCommit : public LeftOutReportTest {
  protected:
    // Prepares the same starting state for each test: an empty output folder, an earlier report,
    // and a reference communication made by the real program with the same category and date. If
    // that run fails the assertion stops the test, as there would be nothing to compare with.
    void SetUp() override {
        database_ = timetableWithEveryFault().write(folder.path());
        fs::create_directory(folder / "out");
        std::ofstream(folder / "report.json") << "an earlier report";
        // The communication as a run that fails in nothing writes it.
        fs::create_directory(folder / "expected");
        std::string errors;
        ASSERT_EQ(start(arguments(folder / "expected", {"--quiet"})).wait(&errors), 0) << errors;
    }

    // sarvello-cli with args, its standard error in stderr.txt.
    CliRun start(const std::vector<std::string>& args, const std::string& faultPoint = "") {
        // Starts the program and returns at once; the caller has to wait for it. The error file is
        // truncated at each start, so its text belongs to the latest run alone. The parent closes
        // its own descriptor once the child has been started with it.
        CliRun run{.errors = folder / "stderr.txt"};
        const CliStart how{.args = args,
                           .err = ::open(run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                           .faultPoint = faultPoint};
        run.pid = spawnCli(how);
        ::close(how.err);
        return run;
    }

    // The date is fixed here for the reference run and the tested ones alike, so their files can
    // be compared byte for byte.
    std::vector<std::string> arguments(const fs::path& out, std::vector<std::string> more) const {
        std::vector<std::string> all = {database_.string(), out.string(), "--passenger-category",
                                        "Regionale", "--creation-date", "20260101"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    // The new communication in out, the earlier report, nothing more.
    void expectCommunicationAndEarlierReport() {
        for (const std::string& name : communicationFileSet())
            EXPECT_EQ(readFile(folder / "out" / name), readFile(folder / "expected" / name))
                << name;
        EXPECT_EQ(readFile(folder / "report.json"), "an earlier report");
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.insert(entry.path().filename());
        // Exactly these names: a temporary of the report would lie beside report.json and so be
        // seen here.
        EXPECT_EQ(names, (std::set<std::string>{"expected", "orario.mdb", "out", "report.json",
                                                "stderr.txt"}));
    }

    fs::path database_;
};

TEST_F(AfterTheCommit, MemoryRunningOutSaysTheCommunicationWasWritten) {
    const std::string success = std::string(messages::GENERATION_SUCCEEDED) + "\n";
    const std::string reportNamed = "\"" + (folder / "report.json").string() + "\"";
    struct Case {
        const char* faultPoint;
        std::vector<std::string> more;
        std::string stderrText;
    };
    // Where memory runs out decides the words. At the list, the report still to come is lost too,
    // so both are named if --report was given. At "communication-placed" the success line has not
    // been printed yet and is not expected; at "writing-report" it has, even with --quiet.
    const Case cases[] = {
        {"out-of-memory:1:left-out-list",
         {"--report", (folder / "report.json").string()},
         success +
             "sarvello-cli: la comunicazione è stata scritta, ma l'elenco delle righe escluse e il "
             "resoconto " +
             reportNamed + " no: memoria insufficiente\n"},
        {"out-of-memory:1:left-out-list",
         {},
         success +
             "sarvello-cli: la comunicazione è stata scritta, ma l'elenco delle righe escluse no: "
             "memoria insufficiente\n"},
        {"out-of-memory:1:communication-placed",
         {"--quiet"},
         "sarvello-cli: la comunicazione è stata scritta; memoria insufficiente\n"},
        {"out-of-memory:1:writing-report",
         {"--quiet", "--report", (folder / "report.json").string()},
         success + "sarvello-cli: la comunicazione è stata scritta, ma il resoconto " +
             reportNamed + " no: memoria insufficiente\n"},
    };
    for (const Case& c : cases) {
        // The folder is emptied so that the files found afterwards are this run's and not those of
        // the previous case.
        fs::remove_all(folder / "out");
        fs::create_directory(folder / "out");
        std::string errors;
        // The exit status is 1 although the communication is in place: something that was asked
        // for did not get done.
        EXPECT_EQ(start(arguments(folder / "out", c.more), c.faultPoint).wait(&errors), 1)
            << c.faultPoint;
        EXPECT_EQ(errors, c.stderrText) << c.faultPoint;
        expectCommunicationAndEarlierReport();
    }
}

// AfterTheCommit is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SignalWhileReporting : public AfterTheCommit, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWhileReporting, RemovesTheTemporaryAndSaysTheReportWasNotWritten) {
    const int signal = GetParam();
    const CliRun run =
        start(arguments(folder / "out", {"--quiet", "--report", (folder / "report.json").string()}),
              "stop:1:writing-report");
    // The signal may be sent only once the program is held at its stop point; sent earlier, it
    // could arrive before the communication is placed and call for a different notice. The signal
    // goes out before SIGCONT, so it is already pending when the program resumes.
    ASSERT_TRUE(run.waitUntilStopped()) << readFile(run.errors);
    ::kill(run.pid, signal);
    ::kill(run.pid, SIGCONT);
    std::string errors;
    // The shell's convention for a run ended by a signal: 130 for SIGINT, 143 for SIGTERM, 129 for
    // SIGHUP.
    EXPECT_EQ(run.wait(&errors), 128 + signal);
    EXPECT_EQ(errors, std::string(messages::GENERATION_SUCCEEDED) +
                                "\nsarvello-cli: interrotto; la comunicazione è stata scritta, il "
                                "resoconto no.\n");
    expectCommunicationAndEarlierReport();
}

// sigabbrev_np, a glibc function, gives "INT" for SIGINT; parameter names may hold only letters,
// digits and underscores, which this satisfies.
INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileReporting, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace sarvello::testing
