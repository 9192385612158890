// Opening and closing the database: every cause of an open failure gets its
// message, and a whole load leaves the file exactly as it was.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "TimetableDatabase.h"
#include "app/Conversion.h"
#include "db/DatabaseReader.h"
#include "db/JetHeader.h"
#include "support/RecordingFeedback.h"

namespace sarvello {
namespace {

using testing::RecordingFeedback;
using testing::TempFolder;
using testing::TimetableDatabase;

// Both helpers that check messages require this exact prefix, blank line included.
// expectOpenFailure looks for the cause after it, so a word of the prefix itself can't pass for
// the cause.
constexpr std::string_view OPEN_FAILED = "Errore in fase di apertura del database\n\n";

// Binary mode keeps the bytes exact for comparing and patching. A file that can't be opened gives
// an empty vector, not an error.
std::vector<char> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation matters when a file is written again: without it, shorter content would leave the old
// tail behind.
void writeBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ConnectionTest : public ::testing::Test {
  protected:
    std::filesystem::path goodDatabase() {
        TimetableDatabase db;
        db.withBasics();
        return db.write(folder.path());
    }
    // Expects one open failure whose cause mentions `cause`.
    void expectOpenFailure(const std::filesystem::path& path, const std::string& cause) {
        // A new feedback and reader for each call, so the count of one message below belongs to
        // this open alone.
        RecordingFeedback feedback;
        DatabaseReader reader(feedback);
        EXPECT_FALSE(reader.openDatabase(path));
        // Must be an ASSERT because messages[0] is read next. It leaves this helper but not the
        // calling test, which goes on to its next case.
        ASSERT_EQ(feedback.messages.size(), 1u);
        const auto& m = feedback.messages[0];
        ASSERT_TRUE(m.text.starts_with(OPEN_FAILED)) << m.text;
        EXPECT_NE(m.text.find(cause, OPEN_FAILED.size()), std::string::npos) << m.text;
        EXPECT_EQ(m.icon, MessageIcon::Error);
        EXPECT_EQ(m.caption, MessageCaption::Application);
        // No query runs on a database that did not open.
        Timetable timetable;
        EXPECT_EQ(reader.loadPeriod(timetable), QueryResult::Failed);
        EXPECT_TRUE(feedback.captions.empty());
        // Closing reports success even though nothing was opened, so a caller may close without
        // checking how the open ended.
        EXPECT_TRUE(reader.closeDatabase());
    }

    TempFolder folder;
};

TEST_F(ConnectionTest, OpensAndClosesAGoodDatabase) {
    RecordingFeedback feedback;
    DatabaseReader reader(feedback);
    EXPECT_TRUE(reader.openDatabase(goodDatabase()));
    EXPECT_TRUE(reader.closeDatabase());
    EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(ConnectionTest, EachOpenFailureNamesItsCause) {
    const auto good = bytesOf(goodDatabase());
    const auto dir = folder.path();
    writeBytes(dir / "empty.mdb", {});
    // In a file of whole 4096-byte pages, half the size is a multiple of 2048, so the 100 extra
    // bytes make the copy end inside a page.
    writeBytes(dir / "half.mdb",
               std::vector<char>(good.begin(), good.begin() + good.size() / 2 + 100));
    // Sixty bytes are a true beginning of a database but far less than its first page. The
    // expected cause is therefore the one for a foreign file, not the one for an incomplete file.
    writeBytes(dir / "short.mdb", std::vector<char>(good.begin(), good.begin() + 60));
    std::ofstream(dir / "notes.mdb") << "Questo non è un database, solo un file di testo.\n";
    std::filesystem::create_directory(dir / "folder.mdb");

    expectOpenFailure(dir / "missing.mdb", "non esiste");
    expectOpenFailure(dir / "folder.mdb", "cartella");
    expectOpenFailure(dir / "empty.mdb", "vuoto");
    expectOpenFailure(dir / "half.mdb", "incompleto");
    expectOpenFailure(dir / "short.mdb", "non è un database");
    expectOpenFailure(dir / "notes.mdb", "non è un database");
}

TEST_F(ConnectionTest, UnreadableFileIsRefused) {
    const auto path = goodDatabase();
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // Permission bits don't hold root back, so the plain check works only for other users.
    if (geteuid() != 0) {
        expectOpenFailure(path, "permessi");
        return;
    }
    // Root reads whatever the permissions say: try as an ordinary user, in a
    // child process of its own.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    // The child works on a copy of this process's memory. Its feedback can't be seen here, so the
    // verdict has to travel back as an exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process would no longer have the
        // right to change it. Status 3 is kept for a failed switch, apart from 0 for a pass and 1
        // for a wrong result.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        RecordingFeedback feedback;
        DatabaseReader reader(feedback);
        const bool opened = reader.openDatabase(path);
        // Assertions made in the child would not reach the parent's test result, so the checks are
        // folded into one flag.
        const bool named = feedback.messages.size() == 1 &&
                           feedback.messages[0].text.starts_with(OPEN_FAILED) &&
                           feedback.messages[0].text.find("permessi") != std::string::npos;
        // _exit runs no destructors or exit handlers, so the fixture is torn down by the parent
        // alone.
        _exit(!opened && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read, so this must hold before WEXITSTATUS
    // is used.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot switch to an ordinary user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ConnectionTest, DatabasePasswordIsRefused) {
    const auto path = goodDatabase();
    auto bytes = bytesOf(path);
    // The span looks into bytes itself: each change made through page0 is what writeBytes later
    // stores.
    std::span<unsigned char> page0(reinterpret_cast<unsigned char*>(bytes.data()), 4096);
    // Set the password "orario" as the engine stores it: UCS-2 under the date
    // mask, inside the masked header.
    jetheader::toggleHeaderMask(page0);
    // Read while the header is unmasked, between the two toggles. The value is used again below
    // for the empty password.
    const std::uint32_t mask = jetheader::passwordDateMask(page0);
    const std::u16string password = u"orario";
    // Byte i is half of character i / 2, low byte first, and takes mask byte i % 4. Byte 5, for
    // example, is the high byte of the third character, combined with the mask shifted by 8. From
    // byte 12 on, past the six letters, the plain byte is zero.
    for (std::size_t i = 0; i < jetheader::passwordSize(page0); ++i) {
        const std::size_t ch = i / 2;
        const unsigned char plain =
            ch < password.size() ? static_cast<unsigned char>(password[ch] >> (8 * (i % 2))) : 0;
        page0[jetheader::PASSWORD_OFFSET + i] =
            plain ^ static_cast<unsigned char>(mask >> (8 * (i % 4)));
    }
    jetheader::toggleHeaderMask(page0);
    writeBytes(path, bytes);
    expectOpenFailure(path, "password");

    // The same file with the empty password as the engine stores it opens.
    jetheader::toggleHeaderMask(page0);
    // An empty password is all zero bytes, and zero XOR the mask is the mask, so the mask bytes
    // are written as they are.
    for (std::size_t i = 0; i < jetheader::passwordSize(page0); ++i)
        page0[jetheader::PASSWORD_OFFSET + i] = static_cast<unsigned char>(mask >> (8 * (i % 4)));
    jetheader::toggleHeaderMask(page0);
    writeBytes(path, bytes);
    RecordingFeedback feedback;
    DatabaseReader reader(feedback);
    EXPECT_TRUE(reader.openDatabase(path));
}

TEST(JetHeaderTest, Rc4MatchesTheKnownVector) {
    const std::string key = "Key";
    std::string data = "Plaintext";
    // The cipher works in place: data goes in as plain text and holds the result afterwards. The
    // spans carry explicit sizes, so the strings' closing zeros take no part.
    jetheader::rc4(std::span(reinterpret_cast<const unsigned char*>(key.data()), key.size()),
                   std::span(reinterpret_cast<unsigned char*>(data.data()), data.size()));
    EXPECT_EQ(data, "\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3");
}

TEST_F(ConnectionTest, WholeLoadLeavesTheFileUntouched) {
    TimetableDatabase db;
    db.withBasics();
    // The contract, the number change and the transit below all name train 100 from MI to BG in
    // January 2011, which gives the transit a train to be attached to.
    db.train(100, "MI", "BG");
    db.row("AssociazioniDr", {"BV", 100, "2011-01-01T00:00:00", "2011-01-31T00:00:00", "MI", "BG",
                              1, 0, 60, "MI", "BG"});
    db.row("CambiNumero",
           {100, "2011-01-01T00:00:00", "2011-01-31T00:00:00", "MI", "BG", 1, "MI", 1001});
    db.row("Transiti",
           {100, "2011-01-01T00:00:00", "2011-01-31T00:00:00", "MI", "BG", 1, "MI", 0, 0, 0, "T"});
    const auto path = db.write(folder.path());
    // An old modification time, so that a write within the same second shows.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(path, old);
    const auto before = bytesOf(path);

    RecordingFeedback feedback;
    Timetable timetable;
    EXPECT_EQ(loadTimetable(path, timetable, feedback), 1);
    ASSERT_FALSE(timetable.trains().empty());
    EXPECT_EQ(timetable.trains()[0].transits.size(), 1u);
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_EQ(bytesOf(path), before);
    // Equal bytes alone would not reveal a rewrite with the same content; the unchanged time does.
    EXPECT_EQ(std::filesystem::last_write_time(path), old);
}

}  // namespace
}  // namespace sarvello
