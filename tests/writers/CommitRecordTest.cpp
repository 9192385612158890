// The record a run keeps in its lock file, read back as the next run finds
// it: whole, cut short at any byte by a power failure, followed by an
// earlier run's longer record, or not one of ours.

#include <gtest/gtest.h>

#include "writers/CommitRecord.h"

namespace sarvello::testing {
namespace {

const std::vector<std::string> FILES = {"LV_PROTO.TXT", "LV_CADEN.TXT"};

std::string committed() {
    const CommitRecord record{FILES, std::nullopt};
    const std::string files = record.filesText();
    const std::string commit = CommitRecord::commitText(FILES, {true, false});
    return CommitRecord::header(files.size() + commit.size()) + files.substr(22) + commit;
}

TEST(CommitRecord, AWholeCommitIsReadBack) {
    const auto record = CommitRecord::parse(committed());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->files, FILES);
    ASSERT_TRUE(record->replaces);
    EXPECT_EQ(*record->replaces, (std::vector<bool>{true, false}));
}

// Cut anywhere, a record is ours with no commit, or with the whole of it.
TEST(CommitRecord, CutShortItIsNeverTakenForAnotherCommit) {
    const std::string text = committed();
    for (std::size_t size = 0; size < text.size(); ++size) {
        const std::string cut = text.substr(0, size);
        const auto record = CommitRecord::parse(cut);
        ASSERT_TRUE(record) << size;
        EXPECT_FALSE(record->replaces) << size;
        // The same bytes zeroed past the cut, as a disk may leave them.
        const auto zeroed = CommitRecord::parse(cut + std::string(text.size() - size, '\0'));
        ASSERT_TRUE(zeroed) << size;
        EXPECT_FALSE(zeroed->replaces) << size;
    }
}

// A run's own record over an earlier, longer one: what lies past its length
// is not read.
TEST(CommitRecord, AnEarlierRecordPastTheLengthIsNotRead) {
    const CommitRecord shorter{{"LV_PROTO.TXT"}, std::nullopt};
    const std::string earlier = committed();
    const std::string text = shorter.filesText() + earlier.substr(shorter.filesText().size());
    const auto record = CommitRecord::parse(text);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->files, std::vector<std::string>{"LV_PROTO.TXT"});
    EXPECT_FALSE(record->replaces);
}

TEST(CommitRecord, AFileThatIsNotARecordOfOursIsNotRead) {
    for (const char* text : {"appunti\n", "sarvello 2 0000000022\n", "sarvello 1 00000000xx\n",
                             "sarvello 1 0000000005\n", "sarvello 1 \n"})
        EXPECT_FALSE(CommitRecord::parse(text)) << text;
}

}  // namespace
}  // namespace sarvello::testing
