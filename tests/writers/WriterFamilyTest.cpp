// What every writer of the family shares: its caption, its progress, CR LF
// line ends, and the two failures with their messages, after which the
// sequence stops and the earlier files stay as they were written.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "WriterTestSupport.h"

using namespace sarvello;
using namespace sarvello::testing;

namespace {

struct Member {
    CommunicationWriter writer;
    const char* fileName;
    bool showsProgress;
};

const std::vector<Member> MEMBERS = {
    {writeProtocolFile, "LV_PROTO.TXT", false},
    {writeCadenceFile, "LV_CADEN.TXT", false},
    {writeCalendarFile, "LV_CALEN.TXT", true},
    {writeTrainHeaderFile, "LV_HDORA.TXT", true},
    {writeTrainDetailFile, "LV_DTORA.TXT", true},
    {writeExtendedDetailFile, "LV_DTORA_DERVA.TXT", true},
    {writePeriodFile, "LV_PERIOD.TXT", true},
    {writeSummarySheet, "FoglioRiepilogo.TXT", true},
};

// A timetable for which every file has records.
const Timetable& richTimetable() {
    static const Timetable timetable = [] {
        Timetable t;
        setExamplePeriod(t);
        t.addPassengerCategory("Regionale");
        addExampleTrain(t);
        TrainSpec freight;
        freight.number = 50001;
        freight.category = "Merci";
        freight.fromMonth = 3;
        freight.toMonth = 4;
        TrainRecord& merci = addTrain(t, freight);
        addTransit(merci, 1, "A", "ALFA", 0, at(22, 0), 0);
        addTransit(merci, 2, "B", "Beta", at(23, 59), 0, 99000);
        addExampleTrain(t);
        return t;
    }();
    return timetable;
}

class WriterFamily : public ::testing::TestWithParam<Member> {
  protected:
    void expectOneWarning(const RecordingFeedback& feedback, const std::string& text) {
        ASSERT_EQ(feedback.messages.size(), 1u);
        EXPECT_EQ(feedback.messages[0].text, text);
        EXPECT_EQ(feedback.messages[0].caption, MessageCaption::Export);
        EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Warning);
    }
    TempFolder folder;
    RecordingFeedback feedback;
};

std::string memberName(const ::testing::TestParamInfo<Member>& info) {
    std::string name = info.param.fileName;
    for (char& c : name)
        if (c == '.' || c == '_') c = 'x';
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterFamily, ::testing::ValuesIn(MEMBERS), memberName);

TEST_P(WriterFamily, CaptionProgressAndCrLfLines) {
    const Member& member = GetParam();
    ASSERT_EQ(runWriter(member.writer, folder.path(), richTimetable(), feedback), 1);
    EXPECT_EQ(feedback.captions,
              std::vector<std::string>{std::string("Generazione ") + member.fileName});
    EXPECT_TRUE(feedback.messages.empty());
    if (member.showsProgress) {
        ASSERT_GE(feedback.positions.size(), 2u);
        EXPECT_EQ(feedback.positions.front(), 0);
        EXPECT_EQ(feedback.positions.back(), 100);
        EXPECT_TRUE(std::is_sorted(feedback.positions.begin(), feedback.positions.end()));
    } else {
        EXPECT_TRUE(feedback.positions.empty());
    }
    EXPECT_EQ(feedback.progressBegun, 0);  // the driver owns the bar
    const std::string bytes = readBytes(folder / member.fileName);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    EXPECT_FALSE(crlfLines(bytes).empty());
}

TEST_P(WriterFamily, CannotCreateInAFolderThatIsAFile) {
    const Member& member = GetParam();
    writeBytes(folder / "cartella", "un file, non una cartella");
    const std::filesystem::path unwritable = folder / "cartella";
    EXPECT_EQ(runWriter(member.writer, unwritable, richTimetable(), feedback), 0);
    expectOneWarning(feedback, "Impossibile creare\n\n" + (unwritable / member.fileName).string());
    EXPECT_EQ(readBytes(unwritable), "un file, non una cartella");
}

TEST_P(WriterFamily, CannotCreateOverADirectory) {
    const Member& member = GetParam();
    std::filesystem::create_directory(folder / member.fileName);
    EXPECT_EQ(runWriter(member.writer, folder.path(), richTimetable(), feedback), 0);
    expectOneWarning(feedback, "Impossibile creare\n\n" + (folder / member.fileName).string());
    EXPECT_TRUE(std::filesystem::is_directory(folder / member.fileName));
}

TEST_P(WriterFamily, AFullDiskIsAWriteError) {
    const Member& member = GetParam();
    std::filesystem::create_symlink("/dev/full", folder / member.fileName);
    EXPECT_EQ(runWriter(member.writer, folder.path(), richTimetable(), feedback), 0);
    expectOneWarning(feedback, "Errore scrittura\n\n" + (folder / member.fileName).string());
}

// The sequence as the generation runs it, stopping at the first writer that fails.
TEST_P(WriterFamily, TheSequenceStopsAtItsFailureAndKeepsTheEarlierFiles) {
    const Member& failing = GetParam();
    TempFolder reference;
    for (const Member& m : MEMBERS) {
        RecordingFeedback ignored;
        ASSERT_EQ(runWriter(m.writer, reference.path(), richTimetable(), ignored), 1);
    }
    std::filesystem::create_symlink("/dev/full", folder / failing.fileName);
    bool failed = false;
    for (CommunicationWriter writer : COMMUNICATION_WRITERS) {
        if (writer(contextFor(folder.path(), richTimetable(), feedback)) == 0) {
            failed = true;
            break;
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(feedback.messages.size(), 1u);
    bool before = true;
    for (const Member& m : MEMBERS) {
        if (m.fileName == failing.fileName) {
            before = false;
            EXPECT_TRUE(std::filesystem::is_symlink(folder / m.fileName));
            continue;
        }
        if (before)
            EXPECT_EQ(readBytes(folder / m.fileName), readBytes(reference / m.fileName))
                << m.fileName;
        else
            EXPECT_FALSE(std::filesystem::exists(folder / m.fileName)) << m.fileName;
    }
}

TEST(WriterOrder, TheListNamesTheEightWritersInTheirOrder) {
    ASSERT_EQ(COMMUNICATION_WRITERS.size(), MEMBERS.size());
    for (std::size_t i = 0; i < MEMBERS.size(); ++i) {
        TempFolder folder;
        RecordingFeedback feedback;
        ASSERT_EQ(COMMUNICATION_WRITERS[i](contextFor(folder.path(), richTimetable(), feedback)),
                  1);
        EXPECT_TRUE(std::filesystem::exists(folder / MEMBERS[i].fileName)) << i;
    }
}

// A disk that fills part-way through a file larger than the output buffer:
// the file keeps exactly the bytes that fitted.
TEST(WriteFailure, TheFileKeepsWhatReachedTheDisk) {
    Timetable timetable;
    setExamplePeriod(timetable);
    for (int i = 0; i < 300; ++i) {
        TrainSpec s;
        s.number = i;
        s.fromMonth = 1;
        s.fromDay = 1;
        s.toMonth = 12;
        s.toDay = 10;
        addTrain(timetable, s);
    }
    TempFolder reference;
    RecordingFeedback ignored;
    ASSERT_EQ(runWriter(writePeriodFile, reference.path(), timetable, ignored), 1);
    const std::string complete = readBytes(reference / "LV_PERIOD.TXT");
    constexpr std::size_t LIMIT = 1536 * 1024;
    ASSERT_GT(complete.size(), 2 * LIMIT);

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = LIMIT;
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    TempFolder folder;
    RecordingFeedback feedback;
    const int result = runWriter(writePeriodFile, folder.path(), timetable, feedback);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(result, 0);
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text,
              "Errore scrittura\n\n" + (folder / "LV_PERIOD.TXT").string());
    const std::string kept = readBytes(folder / "LV_PERIOD.TXT");
    EXPECT_EQ(kept.size(), LIMIT);
    EXPECT_EQ(kept, complete.substr(0, kept.size()));
}
