// The record layouts: each file's record as its users count its columns, and
// the layout's own rules (field lookup, the checks made while it is built).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/CommunicationWriters.h"

using namespace sarvello;

namespace {

struct Columns {
    const RecordLayout& layout;
    const char* field;
    std::size_t first;  // 1-based, as the files' users count them
    std::size_t width;
};

}  // namespace

TEST(RecordLayout, RecordWidthsWhenNoFieldOverflows) {
    EXPECT_EQ(PROTOCOL_RECORD.width(), 74u);
    EXPECT_EQ(CADENCE_RECORD.width(), 74u);
    EXPECT_EQ(CALENDAR_RECORD.width(), 42u);
    EXPECT_EQ(TRAIN_HEADER_RECORD.width(), 229u);
    EXPECT_EQ(TRAIN_DETAIL_RECORD.width(), 139u);
    EXPECT_EQ(EXTENDED_DETAIL_RECORD.width(), 158u);
    EXPECT_EQ(PERIOD_RECORD.width(), 37u);
}

TEST(RecordLayout, FieldsStandInTheirColumns) {
    const std::vector<Columns> cases = {
        {PROTOCOL_RECORD, "creation date", 5, 8},
        {PROTOCOL_RECORD, "period end", 27, 8},
        {CALENDAR_RECORD, "cadence code", 33, 10},
        {TRAIN_HEADER_RECORD, "sequence", 5, 6},
        {TRAIN_HEADER_RECORD, "contract flag", 41, 4},
        {TRAIN_HEADER_RECORD, "category", 73, 10},
        {TRAIN_HEADER_RECORD, "stations", 110, 120},
        {TRAIN_DETAIL_RECORD, "station name", 41, 40},
        {TRAIN_DETAIL_RECORD, "arrival", 129, 4},
        {TRAIN_DETAIL_RECORD, "stop type", 139, 1},
        {EXTENDED_DETAIL_RECORD, "stretch", 140, 7},
        {EXTENDED_DETAIL_RECORD, "departing number", 153, 6},
        {PERIOD_RECORD, "last day", 29, 8},
    };
    for (const Columns& c : cases) {
        const RecordField& f = field(c.layout, c.field);
        EXPECT_EQ(f.offset + 1, c.first) << c.field;
        EXPECT_EQ(f.width, c.width) << c.field;
    }
}

TEST(RecordLayout, TheExtendedDetailContinuesTheDetail) {
    ASSERT_GT(EXTENDED_DETAIL_RECORD.fields().size(), TRAIN_DETAIL_RECORD.fields().size());
    EXPECT_TRUE(beginsWith(EXTENDED_DETAIL_RECORD, TRAIN_DETAIL_RECORD));
    // A head is its fields in their columns: a shorter layout, or other fields, do not begin so.
    EXPECT_FALSE(beginsWith(RECORD_HEAD, TRAIN_RECORD_HEAD));
    EXPECT_FALSE(beginsWith(CADENCE_RECORD, TRAIN_RECORD_HEAD));
    EXPECT_FALSE(beginsWith(PERIOD_RECORD, TRAIN_DETAIL_RECORD));
}

TEST(RecordLayout, EveryFixedWidthFileIsReadByItsLayoutAndTheSheetByItsColumns) {
    for (const CommunicationFile& file : COMMUNICATION_FILES) {
        if (file.name == "FoglioRiepilogo.TXT") {
            EXPECT_EQ(file.reading.form(), FileReading::Form::Sheet);
            EXPECT_EQ(file.reading.columns().data(), SUMMARY_COLUMNS.data());
            EXPECT_THROW(file.reading.layout(), std::logic_error);
            EXPECT_THROW(file.reading.role(), std::logic_error);
            continue;
        }
        ASSERT_EQ(file.reading.form(), FileReading::Form::Records) << file.name;
        // Every fixed-width record starts with the head, a train's with the train's head.
        const bool perTrain = file.progress == ProgressUnit::Trains ||
                              file.progress == ProgressUnit::Transits ||
                              file.progress == ProgressUnit::RunningDays;
        EXPECT_TRUE(beginsWith(file.reading.layout(), perTrain ? TRAIN_RECORD_HEAD : RECORD_HEAD))
            << file.name;
    }
}

TEST(RecordLayout, FieldLookupByName) {
    static_assert(field(TRAIN_HEADER_RECORD, "sequence").offset == 4);
    const RecordField& blank = field(TRAIN_HEADER_RECORD, "blank");
    EXPECT_EQ(blank.kind, RecordField::Kind::Fixed);
    EXPECT_EQ(blank.fixedText, " ");
    EXPECT_EQ(field(TRAIN_DETAIL_RECORD, "zeros").fixedText, "000000");
    EXPECT_EQ(field(PERIOD_RECORD, "sequence").in("0163000012UNICA     20110101201101010"),
              "000012");
    EXPECT_THROW(field(TRAIN_HEADER_RECORD, "sequenza"), std::invalid_argument);
}

// A layout is checked while it is built: these would not compile.
//   RecordLayout{RecordField::text("a", 1), RecordField::text("a", 2)};  // two fields of one name
//   RecordLayout{RecordField::text("", 1)};                              // a field without a name
//   RecordLayout{RecordField::digits("a", 0)};                           // a field of no width
//   RecordLayout{RecordField::blanks("a", 200)};  // more blanks than a fixed field is given
