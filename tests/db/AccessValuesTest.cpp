// The kinds of value only later Access versions write, in files the JET
// writer makes as Access does: GUIDs, large numbers (Access 2016), extended
// dates (Access 2019), calculated columns of every result type (Access 2010),
// and a column the reader cannot decode, which a statement may not read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "TimetableDatabase.h"
#include "db/JetValues.h"
#include "db/QueryRunner.h"
#include "db/SqlEngine.h"
#include "support/RecordingFeedback.h"

namespace sarvello {
namespace {

using nlohmann::json;
using testing::RecordingFeedback;
using testing::TempFolder;

json col(const char* name, const char* type, bool calculated = false, int size = 0) {
    json c = {{"name", name}, {"type", type}};
    if (calculated) c["calculated"] = true;
    if (size) c["size"] = size;
    return c;
}

class AccessValues : public ::testing::Test {
  protected:
    void open(const json& table, int version = 6) {
        path = folder.path() / "access.mdb";
        jet::writeDatabase(json{{"version", version}, {"tables", {{"Valori", table}}}}, path);
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        engine = std::make_unique<SqlEngine>(file);
    }
    TempFolder folder;
    std::filesystem::path path;
    JetFile file;
    std::unique_ptr<SqlEngine> engine;
};

const std::string GUID = "{8E39276A-BCA8-4AC4-891E-49911D8438DD}";
const std::string LONG_TEXT(3000, 'w');  // a calculated memo on a long-value page

// Each column's value as the statements get it: kind and value.
TEST_F(AccessValues, EachKindReadsAsAccessMeansIt) {
    open({{"columns",
           {col("g", "GUID"), col("b", "BIGINT"), col("x", "DATETIMEEXT"),
            col("ct", "TEXT", true, 40), col("cm", "MEMO", true), col("cd", "DOUBLE", true),
            col("cl", "LONG", true), col("co", "BOOLEAN", true), col("cw", "DATETIME", true),
            col("cg", "GUID", true), col("cb", "BIGINT", true), col("ci", "INT", true),
            col("cy", "BYTE", true), col("cf", "FLOAT", true)}},
          {"rows",
           {{GUID, 9007199254740993LL, "2011-06-12T08:30:00.5000000", "Wayne, Bruce", LONG_TEXT,
             50.325, -7, true, "2011-12-10T23:59:59", GUID, -9007199254740993LL, -300, 200, 1.5},
            {nullptr, nullptr, "1899-12-29T06:00:00", "", "Città", -0.5, 0, false,
             "1899-12-30T00:00:00", nullptr, 0, 0, 0, 0},
            {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr}}}});
    auto s =
        engine->define("SELECT g, b, x, ct, cm, cd, cl, co, cw, cg, cb, ci, cy, cf FROM Valori");
    ASSERT_TRUE(s->open());
    const VariantType kinds[] = {
        VariantType::Bstr, VariantType::I8, VariantType::Date, VariantType::Bstr, VariantType::Bstr,
        VariantType::R8,   VariantType::I4, VariantType::Bool, VariantType::Date, VariantType::Bstr,
        VariantType::I8,   VariantType::I2, VariantType::UI1,  VariantType::R4};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(s->type(i), kinds[i]) << "field " << i;
    EXPECT_EQ(s->bytes(0), GUID);
    EXPECT_EQ(s->integer(1), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(s->real(2), 40706 + 8.5 / 24 + 0.5 / 86400);
    EXPECT_EQ(s->bytes(3), "Wayne, Bruce");
    EXPECT_EQ(s->bytes(4), LONG_TEXT);
    EXPECT_EQ(s->real(5), 50.325);
    EXPECT_EQ(s->integer(6), -7);
    EXPECT_EQ(s->integer(7), 1);
    EXPECT_DOUBLE_EQ(s->real(8), 40887 + 86399.0 / 86400);
    EXPECT_EQ(s->bytes(9), GUID);
    EXPECT_EQ(s->integer(10), -9007199254740993LL);
    EXPECT_EQ(s->integer(11), -300);
    EXPECT_EQ(s->integer(12), 200);
    EXPECT_EQ(s->real(13), 1.5);

    ASSERT_TRUE(s->next());
    // Before 1899-12-30 the day counts down and the time of day away from zero.
    EXPECT_DOUBLE_EQ(s->real(2), -1.25);
    EXPECT_EQ(s->type(3), VariantType::Bstr);
    EXPECT_EQ(s->bytes(3), "");
    EXPECT_EQ(s->bytes(4), "Citt\xE0");
    EXPECT_EQ(s->real(5), -0.5);
    EXPECT_EQ(s->type(7), VariantType::Bool);
    EXPECT_EQ(s->integer(7), 0);
    EXPECT_EQ(s->real(8), 0);

    ASSERT_TRUE(s->next());
    // A calculated Boolean has a null of its own, unlike a stored one.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(s->type(i), VariantType::Null) << "field " << i;
    EXPECT_FALSE(s->next());
}

// The same file under the JET 4 header reads the same: the kinds are told by
// the columns, not by the version that wrote them.
TEST_F(AccessValues, TheHeadersVersionChangesNothing) {
    open({{"columns", {col("g", "GUID"), col("ct", "TEXT", true, 10)}},
          {"rows", json::array({json::array({GUID, "abc"})})}},
         1);
    auto s = engine->define("SELECT g, ct FROM Valori");
    ASSERT_TRUE(s->open());
    EXPECT_EQ(s->bytes(0), GUID);
    EXPECT_EQ(s->bytes(1), "abc");
}

// A column the reader cannot decode refuses the statements that read it,
// naming it; the other columns and tables read as before.
TEST_F(AccessValues, AnUndecodableColumnRefusesOnlyTheStatementsThatReadIt) {
    open({{"columns", {col("n", "LONG"), col("Allegati", "COMPLEX")}}, {"rows", {{1, 7}, {2, 8}}}});
    RecordingFeedback feedback;
    QueryRunner runner(*engine, feedback);
    auto run = [&](std::string_view sql) {
        feedback.messages.clear();
        int rows = 0;
        const QueryResult result = runner.run(
            {"Prova", {sql}, {{FieldKind::Long}}, {}, [&](const RowFields&) { ++rows; }, {}});
        return result == QueryResult::Loaded ? rows : -1;
    };
    EXPECT_EQ(run("SELECT n FROM Valori"), 2);
    EXPECT_EQ(run("SELECT n FROM Valori WHERE n > 1"), 1);
    const std::string refusal =
        "la colonna Allegati della tabella Valori non può essere letta: campo a valori multipli "
        "o allegato";
    for (const char* sql : {"SELECT Allegati FROM Valori",
                            "SELECT n FROM Valori WHERE Allegati = 7", "SELECT * FROM Valori"}) {
        EXPECT_EQ(run(sql), -1) << sql;
        ASSERT_EQ(feedback.messages.size(), 1u) << sql;
        EXPECT_EQ(feedback.messages[0].text,
                  "Errore sintassi SQL\n\n" + std::string(sql) + "\n\n" + refusal);
    }
}

// The stored forms decoded from their bytes, each case as a row.
TEST(StoredValues, CalculatedDecimalsAndExtendedDates) {
    using jetvalue::Stored;
    struct Decimal {
        std::vector<unsigned char> bytes;
        double value;
    };
    const Decimal decimals[] = {
        // length 6 (scale, sign, 4 digit bytes), scale 3, positive: 50325
        {{6, 0, 3, 0, 0x95, 0xC4, 0, 0}, 50.325},
        {{6, 0, 2, 1, 0x39, 0x30, 0, 0}, -123.45},
        // 12 digit bytes: a 4-byte group, then an 8-byte one, most significant first
        {{14, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 18446744073709551616.0},
        {{18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, 2},
    };
    for (const Decimal& d : decimals)
        EXPECT_DOUBLE_EQ(jetvalue::calculatedDecimal(Stored(d.bytes)), d.value);
    EXPECT_TRUE(std::isnan(jetvalue::calculatedDecimal(Stored(decimals[0].bytes).first(3))));

    auto date = [](const std::string& text) {
        std::vector<unsigned char> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return jetvalue::extendedDate(Stored(bytes));
    };
    // 693593 days from 0001-01-01 to 1899-12-30.
    EXPECT_EQ(date("0000000000000693593:000000000000"
                   "0000000:7"),
              0);
    EXPECT_DOUBLE_EQ(date("0000000000000693594:000000043200"
                          "0000000:7"),
                     1.5);
    EXPECT_DOUBLE_EQ(date("0000000000000000000:000000000000"
                          "0000000:7"),
                     -693593);
    for (const char* bad : {"",
                            "0000000000000693593-000000000000"
                            "0000000:7",
                            "00000000000006935x3:000000000000"
                            "0000000:7"})
        EXPECT_TRUE(std::isnan(date(bad))) << bad;

    const std::vector<unsigned char> wrapped = {0, 0, 0, 0, 0, 0, 0, 0,   0,   0, 0, 0, 0,
                                                0, 0, 0, 2, 0, 0, 0, 'o', 'k', 0, 0, 0};
    const Stored inside = jetvalue::unwrapCalculated(Stored(wrapped));
    EXPECT_EQ(std::string(inside.begin(), inside.end()), "ok");
}

}  // namespace
}  // namespace sarvello
