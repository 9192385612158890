// A writer that runs out of memory while it produces its records: the frame
// tells the user which file it was making, and leaves nothing in the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "WriterTestSupport.h"
#include "writers/WritingFrame.h"

namespace sarvello::testing {
namespace {

TEST(WriterOutOfMemory, IsAMessageNamingTheFileAndLeavesNothing) {
    TempFolder folder;
    RecordingFeedback feedback;
    Timetable timetable;
    const WriterContext context{folder.path(), timetable, 0, 0, CREATION_DATE, feedback};
    const int result = writeCommunicationFile(context, "LV_HDORA.TXT", NO_PROGRESS,
                                              [](RecordOutput&) { throw std::bad_alloc(); });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text,
              "Memoria insufficiente in fase di generazione LV_HDORA.TXT");
    EXPECT_EQ(feedback.messages[0].caption, MessageCaption::Export);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace sarvello::testing
