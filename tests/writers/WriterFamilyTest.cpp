// What every writer of the family shares: its caption, its progress, CR LF
// line ends, and the two failures with their messages, after which the
// sequence stops. A writer run on its own puts its file in place only whole.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "support/CommunicationFileNames.h"
#include "support/FileSizeLimit.h"

using namespace sarvello;
using namespace sarvello::testing;

namespace {

// A timetable for which every file has records.
const Timetable& richTimetable() {
    // Built once, on first use, and shared by the tests as a constant. The example train goes in
    // twice, with the freight train between them. "Merci" is not registered as a passenger
    // category, so the timetable holds trains of both kinds.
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

// GoogleTest makes a new fixture object for each test and each table entry, so the folder starts
// empty and the feedback without messages every time.
class WriterFamily : public ::testing::TestWithParam<CommunicationFile> {
  protected:
    void expectOneWarning(const RecordingFeedback& feedback, const std::string& text) {
        // The assertion protects the index 0 below. It ends this helper only, so the calling test
        // goes on with its own checks after a failure here.
        ASSERT_EQ(feedback.messages.size(), 1u);
        EXPECT_EQ(feedback.messages[0].text, text);
        EXPECT_EQ(feedback.messages[0].caption, MessageCaption::Export);
        EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Warning);
    }
    TempFolder folder;
    RecordingFeedback feedback;
};

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so the dot has to
// go. "LV_ALTRO.TXT" would become "LVxALTROxTXT".
std::string memberName(const ::testing::TestParamInfo<CommunicationFile>& info) {
    std::string name(info.param.name);
    for (char& c : name)
        if (c == '.' || c == '_') c = 'x';
    return name;
}

}  // namespace

// Every TEST_P below runs once for each entry of the table, so a new entry is covered without
// another test.
INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterFamily, ::testing::ValuesIn(COMMUNICATION_FILES),
                         memberName);

TEST_P(WriterFamily, CaptionProgressAndCrLfLines) {
    const CommunicationFile& member = GetParam();
    ASSERT_EQ(runWriter(member.writer, folder.path(), richTimetable(), feedback), 1);
    EXPECT_EQ(feedback.captions,
              std::vector<std::string>{std::string("Generazione ").append(member.name)});
    EXPECT_TRUE(feedback.messages.empty());
    if (member.progress != ProgressUnit::None) {
        // At least two positions are required before front and back are read, so a single report
        // cannot stand for both 0 and 100. The order check allows repeated values but no step
        // back.
        ASSERT_GE(feedback.positions.size(), 2u);
        EXPECT_EQ(feedback.positions.front(), 0);
        EXPECT_EQ(feedback.positions.back(), 100);
        EXPECT_TRUE(std::is_sorted(feedback.positions.begin(), feedback.positions.end()));
    } else {
        EXPECT_TRUE(feedback.positions.empty());
    }
    EXPECT_EQ(feedback.progressBegun, 0);  // the driver owns the bar
    const std::string bytes = readBytes(folder / member.name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    // The check that matters is inside crlfLines, which fails the test on a lone CR or LF or on
    // bytes after the last line end.
    EXPECT_FALSE(crlfLines(bytes).empty());
}

TEST_P(WriterFamily, CannotCreateInAFolderThatIsAFile) {
    const CommunicationFile& member = GetParam();
    // The output folder's path names a regular file, so no file can be opened below it. Its
    // content is compared at the end to show that the attempt left it as it was.
    writeBytes(folder / "cartella", "un file, non una cartella");
    const std::filesystem::path unwritable = folder / "cartella";
    EXPECT_EQ(runWriter(member.writer, unwritable, richTimetable(), feedback), 0);
    expectOneWarning(feedback, "Impossibile creare\n\n" + (unwritable / member.name).string());
    EXPECT_EQ(readBytes(unwritable), "un file, non una cartella");
}

TEST_P(WriterFamily, CannotCreateOverADirectory) {
    const CommunicationFile& member = GetParam();
    // A directory already holds the output name. It must still be a directory afterwards, so a
    // writer may not clear the way by removing it.
    std::filesystem::create_directory(folder / member.name);
    EXPECT_EQ(runWriter(member.writer, folder.path(), richTimetable(), feedback), 0);
    expectOneWarning(feedback, "Impossibile creare\n\n" + (folder / member.name).string());
    EXPECT_TRUE(std::filesystem::is_directory(folder / member.name));
}

// A link in the file's place is neither followed nor replaced.
TEST_P(WriterFamily, ALinkInTheFilesPlaceIsRefused) {
    const CommunicationFile& member = GetParam();
    // The link's target lies in a second folder, so the test can tell the two harms apart: the
    // link being replaced, and the text behind it being overwritten.
    TempFolder elsewhere;
    writeBytes(elsewhere / "altrui.txt", "di un altro");
    std::filesystem::create_symlink(elsewhere / "altrui.txt", folder / member.name);
    EXPECT_EQ(runWriter(member.writer, folder.path(), richTimetable(), feedback), 0);
    expectOneWarning(feedback, "Impossibile creare\n\n" + (folder / member.name).string());
    EXPECT_TRUE(std::filesystem::is_symlink(folder / member.name));
    EXPECT_EQ(readBytes(elsewhere / "altrui.txt"), "di un altro");
}

// The sequence as the generation runs it, stopping at the first writer that fails.
TEST_P(WriterFamily, TheSequenceStopsAtItsFailureAndKeepsTheEarlierFiles) {
    const CommunicationFile& failing = GetParam();
    // A full run without obstacles gives the bytes that the files written before the failure must
    // match.
    TempFolder reference;
    for (const CommunicationFile& m : COMMUNICATION_FILES) {
        RecordingFeedback ignored;
        ASSERT_EQ(runWriter(m.writer, reference.path(), richTimetable(), ignored), 1);
    }
    // On Linux, writes to /dev/full fail for lack of space. The writer therefore cannot succeed,
    // whether it refuses the link or follows it.
    std::filesystem::create_symlink("/dev/full", folder / failing.name);
    bool failed = false;
    for (const CommunicationFile& file : COMMUNICATION_FILES) {
        if (file.writer(contextFor(folder.path(), richTimetable(), feedback)) == 0) {
            failed = true;
            break;
        }
    }
    EXPECT_TRUE(failed);
    // One message for the whole run: the writers before the failing one stay silent, and the
    // failure is reported once.
    EXPECT_EQ(feedback.messages.size(), 1u);
    bool before = true;
    for (const CommunicationFile& m : COMMUNICATION_FILES) {
        // The failing entry splits the table. Entries before it must equal the reference byte for
        // byte, and entries after it must not exist. For the first entry there is nothing before,
        // for the last nothing after.
        if (m.name == failing.name) {
            before = false;
            EXPECT_TRUE(std::filesystem::is_symlink(folder / m.name));
            continue;
        }
        if (before)
            EXPECT_EQ(readBytes(folder / m.name), readBytes(reference / m.name)) << m.name;
        else
            EXPECT_FALSE(std::filesystem::exists(folder / m.name)) << m.name;
    }
}

// Each entry's writer writes the file its entry names, and no other.
TEST(FileTable, EachWriterWritesTheFileOfItsEntry) {
    for (const CommunicationFile& file : COMMUNICATION_FILES) {
        TempFolder folder;
        RecordingFeedback feedback;
        ASSERT_EQ(file.writer(contextFor(folder.path(), richTimetable(), feedback)), 1);
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            written.push_back(entry.path().filename());
        // The whole listing is compared, so a temporary left beside the file fails the test as
        // much as a wrong name does.
        EXPECT_EQ(written, std::vector<std::string>{std::string(file.name)});
        // Addresses are compared, not values: both lookups must return this very element of the
        // table. Two entries sharing a writer or a name would fail here, since a lookup can return
        // only one of them.
        EXPECT_EQ(&communicationFile(file.writer), &file);
        EXPECT_EQ(findCommunicationFile(file.name), &file);
    }
    EXPECT_EQ(findCommunicationFile("LV_ALTRO.TXT"), nullptr);
}

// The README lists the files under "## The communication", one "- `NAME`" item each.
TEST(FileTable, TheReadmeListsTheFilesInTheirOrder) {
    std::ifstream readme(std::filesystem::path(SARVELLO_SOURCE_DIR) / "README.md");
    ASSERT_TRUE(readme) << "README.md";
    std::vector<std::string> listed;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        // Any other second-level heading ends the section. A "### " heading does not start with
        // "## ", so subsections stay inside it.
        if (line.starts_with("## ")) inSection = line == "## The communication";
        if (!inSection || !line.starts_with("- `")) continue;
        // The name starts at index 3, after the dash, the space and the backtick. In "- `ABC.TXT`"
        // the closing backtick is at 10, which gives 7 characters.
        const std::size_t end = line.find('`', 3);
        ASSERT_NE(end, std::string::npos) << line;
        listed.push_back(line.substr(3, end - 3));
    }
    EXPECT_EQ(listed, communicationFileNames());
}

// A disk that fills part-way through a file larger than the output buffer
// (here a file-size limit): nothing of the file is left, not even its
// temporary, and the old file of that name stays.
TEST(WriteFailure, AFileCutByTheDiskLeavesTheOldOne) {
    Timetable timetable;
    setExamplePeriod(timetable);
    // Three hundred trains, each valid from 1 January to 10 December 2011, make the file large
    // enough to pass the limit.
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
    constexpr std::size_t LIMIT = 1536 * 1024;
    // Proves that the limit falls well inside the file. If the format shrank below twice 1.5 MiB,
    // the test would stop here instead of passing without a cut.
    ASSERT_GT(readBytes(fileOf(writePeriodFile, reference.path())).size(), 2 * LIMIT);

    TempFolder folder;
    writeBytes(fileOf(writePeriodFile, folder.path()), "la versione precedente");
    RecordingFeedback feedback;
    // The limit object lives only inside this lambda, around the one write under test. The checks
    // that follow run after its destruction.
    const int result = [&] {
        const FileSizeLimit limited(LIMIT);
        EXPECT_TRUE(limited.set());
        return runWriter(writePeriodFile, folder.path(), timetable, feedback);
    }();

    EXPECT_EQ(result, 0);
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].text,
              "Errore scrittura\n\n" + fileOf(writePeriodFile, folder.path()).string());
    EXPECT_EQ(feedback.messages[0].details,
              "Causa: il file supera la dimensione massima consentita");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    // The old file must be the only entry left, which rules out a temporary under any name.
    EXPECT_EQ(left, std::vector<std::string>{fileOf(writePeriodFile, folder.path()).filename()});
    EXPECT_EQ(readBytes(fileOf(writePeriodFile, folder.path())), "la versione precedente");
}
