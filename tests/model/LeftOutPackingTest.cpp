// The left-out rows come back from their packing as they were added: in the
// order of their reasons, each reason's in the order added, every kind of
// value whole, whatever the rows before them in the same reason held.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/LeftOutReport.h"

namespace sarvello {
namespace {

ReportValue empty() {
    return {};
}

// A row as text, names and values together, for comparing and for failures.
std::string described(const LeftOutRow& row) {
    auto value = [](const ReportValue& v) {
        switch (v.kind) {
            case ReportValue::Kind::Empty:
                return std::string("null");
            case ReportValue::Kind::Number:
                return std::to_string(v.number);
            case ReportValue::Kind::Text:
                break;
        }
        return "'" + v.text + "'";
    };
    std::string text = std::to_string(static_cast<int>(row.reason)) + " " + std::string(row.table);
    for (const auto& [column, v] : row.key) text += " " + std::string(column) + "=" + value(v);
    if (!row.column.empty()) text += " | " + std::string(row.column) + "=" + value(row.value);
    for (const auto& [name, figure] : row.figures)
        text += " " + std::string(name) + ":" + std::to_string(figure);
    return text;
}

LeftOutRow transit(std::int64_t train, std::string_view from, std::int64_t progr) {
    return {LeftOutReason::TransitWithoutTrain,
            "Transiti",
            {{"Treno", ReportValue::of(train)},
             {"ValidoDa", ReportValue::of(from)},
             {"ValidoA", ReportValue::of("2011/12/10")},
             {"Origine", ReportValue::of("S00420")},
             {"Destinazione", ReportValue::of("S00100")},
             {"Progr", ReportValue::of(progr)}},
            {},
            {},
            {}};
}

TEST(LeftOutPacking, RowsComeBackAsAdded) {
    const std::string longText(70'000, 'x');  // longer than a block
    const std::string withNul("a\0b\x81\xE9", 5);
    constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    std::vector<LeftOutRow> added = {
        transit(10003, "2011/06/12", 1),
        transit(10003, "2011/06/12", 2),  // the key as the row before, but Progr
        transit(10003, "2011/06/13", 2),  // one value in the middle differs
        {LeftOutReason::TextCut,
         "Stazioni",
         {{"Stazione", ReportValue::of("LG")}},
         "Nome",
         ReportValue::of(longText),
         {{"lunghezza", 70'000}, {"larghezza", 63}}},
        transit(-1, "", 0),
        {LeftOutReason::TransitWithoutTrain,  // another shape in the same reason
         "Transiti",
         {{"Treno", ReportValue::of(-1)}, {"ValidoDa", ReportValue::of("")}},
         "Stazione",
         empty(),
         {}},
        transit(-1, "", 0),  // as two rows before, with another shape between
        {LeftOutReason::TrainMultiplied,
         "Treni",
         {{"Treno", ReportValue::of(MIN)}, {"ValidoDa", empty()}, {"ValidoA", ReportValue::of(MAX)}},
         "Classifica",
         ReportValue::of(withNul),
         {{"righe", MAX}, {"meno", MIN}}},
        {LeftOutReason::TrainMultiplied,
         "Treni",
         {{"Treno", empty()}, {"ValidoDa", empty()}, {"ValidoA", ReportValue::of("")}},
         "Classifica",
         ReportValue::of(withNul),
         {{"righe", 0}, {"meno", -1}}},
        {LeftOutReason::TrainRepeated, "Treni", {}, {}, {}, {}},
        {LeftOutReason::TransitStationMissing,
         "Transiti",
         {{"Progr", ReportValue::of(1)}},
         "Stazione",
         ReportValue::of("ZZ"),
         {}},
    };
    // Many more of one reason, over several blocks.
    for (int i = 0; i < 5'000; ++i) added.push_back(transit(20000 + i / 25, "2011/06/12", i % 25));
    LeftOutReport report;
    for (const LeftOutRow& row : added) report.add(row);

    std::vector<std::string> expected;
    for (std::size_t r = 0; r < LEFT_OUT_REASONS; ++r)
        for (const LeftOutRow& row : added)
            if (static_cast<std::size_t>(row.reason) == r) expected.push_back(described(row));
    std::vector<std::string> read;
    report.forEach([&](const LeftOutRow& row) { read.push_back(described(row)); });
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], expected[i]) << "row " << i;

    EXPECT_EQ(report.count(LeftOutReason::TransitWithoutTrain), 5'006u);
    EXPECT_EQ(report.count(LeftOutReason::TrainMultiplied), 2u);
    EXPECT_EQ(report.count(LeftOutReason::TrainCategoryMissing), 0u);
    EXPECT_FALSE(report.empty());

    std::vector<std::string> firstTwo;
    report.forEach(
        LeftOutReason::TransitWithoutTrain,
        [&](const LeftOutRow& row) { firstTwo.push_back(described(row)); }, 2);
    EXPECT_EQ(firstTwo, (std::vector<std::string>{described(added[0]), described(added[1])}));
}

TEST(LeftOutPacking, AnEmptyReportHasNoRows) {
    const LeftOutReport report;
    EXPECT_TRUE(report.empty());
    int visited = 0;
    report.forEach([&](const LeftOutRow&) { ++visited; });
    EXPECT_EQ(visited, 0);
}

}  // namespace
}  // namespace sarvello
