// Databases that open but hold what no export should: tables and columns
// missing or of the wrong type, nulls everywhere, oversized texts and memos,
// dates outside the calendar, negative and huge numbers. Each must end in a
// query's failure message or in a run that writes its files; never a crash.
// Under the sanitizer build the same runs also catch undefined arithmetic.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "app/Conversion.h"
#include "support/RecordingFeedback.h"
#include "tests/robustness/RobustnessSupport.h"
#include "tools/jet/Encoding.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

struct RunOutcome {
    int loaded = 0;
    int generated = -1;  // -1 when not attempted
    std::vector<std::string> messages;
    std::map<std::string, std::string> files;
};

// Writes the database, loads it, and when it loads writes the communication
// into a folder of its own; checks on the way that the database was not
// touched and that nothing was written beside the output folder.
RunOutcome runOn(const json& description,
                 const std::function<void(std::string&)>& patch = nullptr) {
    TempFolder folder;
    const fs::path database = folder.path() / "orario.mdb";
    jet::writeDatabase(description, database);
    if (patch) {
        std::string bytes = readBytes(database);
        patch(bytes);
        writeBytes(database, bytes);
    }
    const FileFingerprint before = FileFingerprint::of(database);
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);

    RunOutcome outcome;
    Timetable timetable;
    RecordingFeedback feedback;
    outcome.loaded = loadTimetable(database, timetable, feedback);
    if (outcome.loaded == 1) {
        using namespace std::chrono;
        outcome.generated =
            generateCommunication(timetable, {.folder = out,
                                              .database = database,
                                              .nonPassengerMode = 0,
                                              .creationDate = {year{2026}, month{1}, day{15}},
                                              .feedback = feedback});
    }
    for (const auto& m : feedback.messages) outcome.messages.push_back(m.text);
    EXPECT_TRUE(FileFingerprint::of(database) == before) << "the database was changed";
    EXPECT_EQ(feedback.progressBegun, feedback.progressEnded);
    outcome.files = filesUnder(out);
    const auto all = filesUnder(folder.path());
    EXPECT_EQ(all.size(), outcome.files.size() + 1) << "something was written outside the folder";
    return outcome;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The SQL of a failure message (its third paragraph's first line).
std::string failedSql(const std::string& text) {
    const std::size_t start = text.find("\n\n");
    if (start == std::string::npos) return "";
    return firstLine(text.substr(start + 2));
}

// --- missing tables and columns, wrong types ----------------------------------

struct SchemaCase {
    const char* name;
    std::function<void(json&)> change;
    std::string firstLine;  // of the one message shown
    std::string sql;        // start of the failing query's SQL
};

void PrintTo(const SchemaCase& c, std::ostream* os) {
    *os << c.name;
}

void dropColumn(json& d, const std::string& table, const std::string& column) {
    const std::size_t i = columnIndex(d, table, column);
    json& t = d["tables"][table];
    t["columns"].erase(i);
    for (json& row : t["rows"]) row.erase(i);
}

// Changes a column's type, converting its values: numbers to texts and back.
void retype(json& d, const std::string& table, const std::string& column, const char* type) {
    const std::size_t i = columnIndex(d, table, column);
    json& t = d["tables"][table];
    t["columns"][i] = {{"name", column}, {"type", type}};
    if (std::string(type) == "TEXT") t["columns"][i]["size"] = 40;
    for (json& row : t["rows"]) {
        json& v = row[i];
        if (v.is_null()) continue;
        if (std::string(type) == "TEXT")
            v = v.is_string() ? v : json(v.dump());
        else if (std::string(type) == "DOUBLE")
            v = v.is_number() ? v : json(1.5);
        else
            v = v.is_number() ? v : json(7);
    }
}

const std::vector<SchemaCase>& schemaCases() {
    static const std::vector<SchemaCase> cases = {
        {"NoOrario", [](json& d) { d["tables"].erase("orario"); }, "Errore sintassi SQL",
         "SELECT ValidoDa, ValidoA FROM orario"},
        {"NoTreni", [](json& d) { d["tables"].erase("Treni"); }, "Errore sintassi SQL",
         "SELECT Treni.Treno"},
        {"NoTransiti", [](json& d) { d["tables"].erase("Transiti"); }, "Errore sintassi SQL",
         "SELECT Transiti.Treno"},
        {"NoCambiNumero", [](json& d) { d["tables"].erase("CambiNumero"); }, "Errore sintassi SQL",
         "SELECT Treno, ValidoDa, ValidoA, Origine"},
        {"NoStazioni", [](json& d) { d["tables"].erase("Stazioni"); }, "Errore sintassi SQL",
         "SELECT Treni.Treno"},
        {"NoClassifica", [](json& d) { d["tables"].erase("Classifica"); }, "Errore sintassi SQL",
         "SELECT Treni.Treno"},
        {"NoVettoriCircola", [](json& d) { d["tables"].erase("VettoriCircola"); },
         "Errore sintassi SQL", "SELECT Treni.Treno"},
        {"NoAssociazioniDr", [](json& d) { d["tables"].erase("AssociazioniDr"); },
         "Errore sintassi SQL", "SELECT AssociazioniDr.Treno"},
        {"NoCirculationColumn", [](json& d) { dropColumn(d, "Treni", "Circola"); },
         "Errore sintassi SQL", "SELECT Treni.Treno"},
        {"NoProgrColumn", [](json& d) { dropColumn(d, "Transiti", "Progr"); },
         "Errore sintassi SQL", "SELECT Transiti.Treno"},
        {"TrainNumberAsText", [](json& d) { retype(d, "Treni", "Treno", "TEXT"); },
         "Errore campo (#0) Non è un LONG", "SELECT Treni.Treno"},
        {"ArrivalAsDouble", [](json& d) { retype(d, "Transiti", "OraArrivo", "DOUBLE"); },
         "Errore campo (#8) Non è un LONG", "SELECT Transiti.Treno"},
        {"PeriodStartAsNumber", [](json& d) { retype(d, "orario", "ValidoDa", "LONG"); },
         "Errore campo (#0) Non è una data", "SELECT ValidoDa, ValidoA FROM orario"},
        {"StationNameAsNumber", [](json& d) { retype(d, "Stazioni", "Nome", "LONG"); },
         "Errore campo (#10) Non è un CHAR", "SELECT Treni.Treno"},
    };
    return cases;
}

class BadSchema : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(BadSchema, FailsTheQueryThatNeedsIt) {
    json d = sampleCut(6);
    GetParam().change(d);
    const RunOutcome outcome = runOn(d);
    ASSERT_EQ(outcome.messages.size(), 1u) << (outcome.messages.empty() ? "" : outcome.messages[1]);
    EXPECT_EQ(firstLine(outcome.messages[0]), GetParam().firstLine) << outcome.messages[0];
    EXPECT_TRUE(failedSql(outcome.messages[0]).starts_with(GetParam().sql)) << outcome.messages[0];
}

INSTANTIATE_TEST_SUITE_P(Schemas, BadSchema, ::testing::ValuesIn(schemaCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- values -------------------------------------------------------------------

// Every text value of the description through f (joins stay consistent when f
// is one to one).
void mapTexts(json& d, const std::function<std::string(const std::string&)>& f) {
    for (auto& [name, table] : d["tables"].items()) {
        const json& columns = table["columns"];
        for (json& row : table["rows"])
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i]["type"] == "TEXT" && row[i].is_string())
                    row[i] = f(row[i].get<std::string>());
    }
}

void setTextSizes(json& d, int size) {
    for (auto& [name, table] : d["tables"].items())
        for (json& c : table["columns"])
            if (c["type"] == "TEXT") c["size"] = size;
}

void setColumn(json& d, const std::string& table, const std::string& column, const json& value) {
    const std::size_t i = columnIndex(d, table, column);
    for (json& row : d["tables"][table]["rows"]) row[i] = value;
}

TEST(HostileValues, NullsInEveryColumn) {
    json d = sampleCut(6);
    for (auto& [name, table] : d["tables"].items())
        for (json& row : table["rows"])
            for (json& v : row) v = nullptr;
    const RunOutcome outcome = runOn(d);
    // A null date or number reads as a field of the wrong kind, and ends the run.
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(firstLine(outcome.messages[0]), "Errore campo (#0) Non è una data");
    EXPECT_EQ(outcome.loaded, 0);
    EXPECT_TRUE(outcome.files.empty());
}

TEST(HostileValues, NullsInTheTextColumnsOnly) {
    json d = sampleCut(6);
    for (auto& [name, table] : d["tables"].items()) {
        const json& columns = table["columns"];
        for (json& row : table["rows"])
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i]["type"] == "TEXT") row[i] = nullptr;
    }
    // Null codes match nothing in the joins, so those queries find no rows;
    // the number changes, read without a join, meet their null Origine.
    const RunOutcome outcome = runOn(d);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(firstLine(outcome.messages[0]), "Errore campo (#3) Non è un CHAR");
    EXPECT_TRUE(failedSql(outcome.messages[0]).starts_with("SELECT Treno, ValidoDa"));
    EXPECT_EQ(outcome.loaded, 0);
    EXPECT_TRUE(outcome.files.empty());
}

TEST(HostileValues, MemoOfAHundredThousandCharacters) {
    json d = sampleCut(6);
    setColumn(d, "VettoriCircola", "Vettore", std::string(100000, '1'));
    const RunOutcome outcome = runOn(d);
    EXPECT_EQ(outcome.generated, 1) << (outcome.messages.empty() ? "" : outcome.messages[0]);
    EXPECT_EQ(namesOf(outcome.files), communicationFileSet());
}

TEST(HostileValues, NamesOf255Characters) {
    json d = sampleCut(6);
    setTextSizes(d, 255);
    mapTexts(d, [](const std::string& s) {
        std::string out = s + "è";
        while (out.size() < 300) out += "x";
        // 255 characters: "è" is two bytes of UTF-8 and one character.
        return out.substr(0, 256);
    });
    const RunOutcome outcome = runOn(d);
    EXPECT_EQ(outcome.loaded, 1);
    EXPECT_EQ(outcome.generated, 1) << (outcome.messages.empty() ? "" : outcome.messages[0]);
    EXPECT_EQ(namesOf(outcome.files), communicationFileSet());
}

TEST(HostileValues, DatesAtTheEndsOfTheCalendar) {
    json d = sampleCut(6);
    // The period at the calendar's start (a period of centuries writes a
    // calendar line per day: legal, only slow), validities at both ends.
    setColumn(d, "orario", "ValidoDa", "0100-01-01T00:00:00");
    setColumn(d, "orario", "ValidoA", "0100-12-31T23:59:59");
    setColumn(d, "Treni", "ValidoDa", "0100-01-01T00:00:00");
    setColumn(d, "Treni", "ValidoA", "9999-12-31T00:00:00");
    const RunOutcome outcome = runOn(d);
    EXPECT_EQ(outcome.loaded, 1);
    EXPECT_NE(outcome.generated, -1);
}

// Dates the calendar cannot hold: the stored day numbers are replaced in the
// file, since the writer only takes real dates.
class DatesOutOfRange : public ::testing::TestWithParam<double> {};

TEST_P(DatesOutOfRange, AreReadWithoutHarm) {
    json d = sampleCut(6);
    const char* marker = "4321-05-06T00:00:00";
    setColumn(d, "orario", "ValidoDa", marker);
    setColumn(d, "Treni", "ValidoDa", marker);
    setColumn(d, "Transiti", "ValidoA", marker);
    const double stored = *jet::parseDateTime(marker);
    const double replacement = GetParam();
    const RunOutcome outcome = runOn(d, [&](std::string& bytes) {
        char from[8], to[8];
        std::memcpy(from, &stored, 8);
        std::memcpy(to, &replacement, 8);
        int replaced = 0;
        for (std::size_t at = 0; (at = bytes.find(std::string(from, 8), at)) != std::string::npos;
             at += 8, ++replaced)
            std::memcpy(bytes.data() + at, to, 8);
        ASSERT_GT(replaced, 6);
    });
    EXPECT_EQ(outcome.loaded, 1);
    EXPECT_EQ(outcome.generated, 1);
    for (const auto& m : outcome.messages) ADD_FAILURE() << m;
}

INSTANTIATE_TEST_SUITE_P(Values, DatesOutOfRange,
                         ::testing::Values(-1e12, 1e12, 2958466.0, -657435.0, 1e308, INFINITY,
                                           -INFINITY, std::nan("")));

struct NumberCase {
    const char* name;
    std::int64_t value;
};

class ExtremeNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ExtremeNumbers, InTimesDistancesAndProgr) {
    json d = sampleCut(6);
    const json v = GetParam().value;
    for (const char* table : {"Treni", "Transiti", "AssociazioniDr"}) {
        setColumn(d, table, "OraPartenza", v);
        setColumn(d, table, "OraArrivo", v);
        setColumn(d, table, "Metri", v);
    }
    setColumn(d, "Transiti", "Progr", v);
    setColumn(d, "CambiNumero", "Progr", v);
    setColumn(d, "CambiNumero", "NuovoNumero", v);
    const RunOutcome outcome = runOn(d);
    EXPECT_EQ(outcome.loaded, 1);
    EXPECT_EQ(outcome.generated, 1) << (outcome.messages.empty() ? "" : outcome.messages[0]);
    EXPECT_EQ(namesOf(outcome.files), communicationFileSet());
}

INSTANTIATE_TEST_SUITE_P(Values, ExtremeNumbers,
                         ::testing::Values(NumberCase{"MinusOne", -1},
                                           NumberCase{"Negative", -86400 * 3},
                                           NumberCase{"Lowest", INT32_MIN},
                                           NumberCase{"Huge", 86400 * 400},
                                           NumberCase{"Highest", INT32_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sarvello::testing
