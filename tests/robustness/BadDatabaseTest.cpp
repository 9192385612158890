// Files that are not a sound timetable database: each must end in the open
// failure message with its own cause, or in a query's failure message, and
// the file must be left exactly as it was (bytes and modification time), with
// nothing written beside it.

#include <gtest/gtest.h>

#include <cstring>

#include "app/Conversion.h"
#include "support/RecordingFeedback.h"
#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t PAGE = 4096;
const std::string OPEN_FAILED = "Errore in fase di apertura del database\n\n";

std::string goodDatabaseBytes(const fs::path& folder) {
    const fs::path path = folder / "good.mdb";
    jet::writeDatabase(sampleCut(6), path);
    std::string bytes = readBytes(path);
    fs::remove(path);
    return bytes;
}

// The first data page (type 1) that belongs to the table whose definition lies
// on page tdef.
std::size_t firstDataPageOf(const std::string& bytes, std::uint32_t tdef) {
    for (std::size_t page = 1; page < bytes.size() / PAGE; ++page) {
        const char* p = bytes.data() + page * PAGE;
        std::uint32_t owner;
        std::memcpy(&owner, p + 4, 4);
        if (p[0] == 0x01 && owner == tdef) return page;
    }
    return 0;
}

struct BadFile {
    const char* name;
    // Makes the database at path (inside folder); may make a folder instead.
    std::function<void(const fs::path& folder, const fs::path& path)> make;
    std::string expected;  // the first message shown, whole
};

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<BadFile>& badFiles() {
    static const std::vector<BadFile> cases = {
        {"EmptyFile", [](const fs::path&, const fs::path& p) { writeBytes(p, ""); },
         OPEN_FAILED + "il file è vuoto."},
        {"TextFile",
         [](const fs::path&, const fs::path& p) {
             writeBytes(p, "Treno;Origine;Destinazione\n2001;MI;BG\n");
         },
         OPEN_FAILED + "il file non è un database Microsoft Access (formato JET)."},
        {"TruncatedMidPage",
         [](const fs::path& f, const fs::path& p) {
             const std::string bytes = goodDatabaseBytes(f);
             writeBytes(p, bytes.substr(0, bytes.size() / 2 + 100));
         },
         OPEN_FAILED +
             "il file è incompleto o danneggiato (dimensione non valida per un database JET)."},
        {"OnlyTheHeaderPage",
         [](const fs::path& f, const fs::path& p) {
             writeBytes(p, goodDatabaseBytes(f).substr(0, PAGE));
         },
         OPEN_FAILED +
             "il file è incompleto o danneggiato (dimensione non valida per un database JET)."},
        {"TruncatedAtAPageBoundary",
         [](const fs::path& f, const fs::path& p) {
             // The catalog's rows are written last: without them no table is known.
             const std::string bytes = goodDatabaseBytes(f);
             writeBytes(p, bytes.substr(0, bytes.size() - 2 * PAGE));
         },
         OPEN_FAILED + "il catalogo delle tabelle non è leggibile: il file è danneggiato."},
        {"CatalogDefinitionOverwritten",
         [](const fs::path& f, const fs::path& p) {
             std::string bytes = goodDatabaseBytes(f);
             std::memset(bytes.data() + 2 * PAGE, 0x5A, PAGE);
             writeBytes(p, bytes);
         },
         OPEN_FAILED + "il catalogo delle tabelle non è leggibile: il file è danneggiato."},
        {"CatalogUsageMapMissing",
         [](const fs::path& f, const fs::path& p) {
             // The usage map's row is emptied: libmdb would follow a null map.
             std::string bytes = goodDatabaseBytes(f);
             std::uint32_t pointer;
             std::memcpy(&pointer, bytes.data() + 2 * PAGE + 55, 4);
             char* mapPage = bytes.data() + (pointer >> 8) * PAGE;
             const int row = static_cast<int>(pointer & 0xFF);
             // A row ends where the one before it starts (row 0 at the page's end):
             // starting it there too leaves it no bytes.
             const std::uint16_t previousStart = PAGE;
             if (row > 0)
                 std::memcpy(mapPage + 14 + 2 * row, mapPage + 14 + 2 * (row - 1), 2);
             else
                 std::memcpy(mapPage + 14, &previousStart, 2);
             writeBytes(p, bytes);
         },
         OPEN_FAILED + "il catalogo delle tabelle non è leggibile: il file è danneggiato."},
        {"CatalogUsageMapOfUnknownKind",
         [](const fs::path& f, const fs::path& p) {
             // libmdb would walk every page of the file looking for the catalog's rows.
             std::string bytes = goodDatabaseBytes(f);
             std::uint32_t pointer;
             std::memcpy(&pointer, bytes.data() + 2 * PAGE + 55, 4);
             const char* mapPage = bytes.data() + (pointer >> 8) * PAGE;
             std::uint16_t start;
             std::memcpy(&start, mapPage + 14 + 2 * (pointer & 0xFF), 2);
             bytes[(pointer >> 8) * PAGE + (start & 0x1FFF)] = 7;
             writeBytes(p, bytes);
         },
         OPEN_FAILED + "il catalogo delle tabelle non è leggibile: il file è danneggiato."},
        {"PasswordProtected",
         [](const fs::path&, const fs::path& p) {
             json d = sampleCut(2);
             d["password"] = "segreta";
             jet::writeDatabase(d, p);
         },
         OPEN_FAILED + "il database è protetto da una password di database; aprirlo senza "
                       "password non è possibile."},
        {"FolderGiven", [](const fs::path&, const fs::path& p) { fs::create_directory(p); },
         OPEN_FAILED + "il percorso indicato è una cartella, non un file di database."},
        {"FifoGiven",
         // Opening a pipe for reading would wait for a writer forever.
         [](const fs::path&, const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         OPEN_FAILED + "il percorso indicato non è un file ordinario."},
        {"MissingFile", [](const fs::path&, const fs::path&) {},
         OPEN_FAILED + "il file indicato non esiste."},
    };
    return cases;
}

class BadDatabase : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadDatabase, EndsInItsMessageAndLeavesTheFileAlone) {
    TempFolder folder;
    const fs::path path = folder.path() / "orario.mdb";
    GetParam().make(folder.path(), path);
    const bool isFile = fs::is_regular_file(path);
    const FileFingerprint before = isFile ? FileFingerprint::of(path) : FileFingerprint{};
    const auto entriesBefore = filesUnder(folder.path());

    Timetable timetable;
    RecordingFeedback feedback;
    const int result = loadTimetable(path, timetable, feedback);

    ASSERT_FALSE(feedback.messages.empty()) << "no message for a bad file";
    EXPECT_EQ(feedback.messages[0].text, GetParam().expected);
    EXPECT_EQ(feedback.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(feedback.messages.size(), 1u);
    if (GetParam().expected.starts_with(OPEN_FAILED)) {
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(feedback.progressBegun, feedback.progressEnded);
    if (isFile) {
        EXPECT_TRUE(FileFingerprint::of(path) == before) << "the database was changed";
    }
    EXPECT_EQ(filesUnder(folder.path()), entriesBefore) << "something was written beside it";
}

INSTANTIATE_TEST_SUITE_P(Files, BadDatabase, ::testing::ValuesIn(badFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// One damaged data page in the middle of a table: the query that reads it
// fails with its message, nothing crashes, the file stays as it was.
TEST(BadDatabase, CorruptedDataPageFailsItsQuery) {
    TempFolder folder;
    std::string bytes = goodDatabaseBytes(folder.path());
    // Tables are written in name order after the catalog's definition on page
    // 2; the first data page of the fifth, Transiti, keeps its page header
    // and loses its rows to noise.
    const fs::path probe = folder.path() / "probe.mdb";
    writeBytes(probe, bytes);
    std::size_t page = 0;
    for (std::uint32_t tdef = 3; tdef < bytes.size() / PAGE && page == 0; ++tdef) {
        const char* p = bytes.data() + tdef * PAGE;
        if (p[0] != 0x02) continue;
        // The definition page whose column names include "TipoFermata" is Transiti's.
        const std::string text(p, PAGE);
        const std::string wide = std::string("T\0i\0p\0o\0F\0e\0r\0m\0a\0t\0a\0", 22);
        if (text.find(wide) != std::string::npos) page = firstDataPageOf(bytes, tdef);
    }
    fs::remove(probe);
    ASSERT_NE(page, 0u);
    std::uint32_t noise = 12345;
    for (std::size_t i = 14; i < PAGE; ++i) {
        noise = noise * 1103515245 + 12345;
        bytes[page * PAGE + i] = static_cast<char>(noise >> 16);
    }
    const fs::path path = folder.path() / "orario.mdb";
    writeBytes(path, bytes);

    const std::vector<std::string> messages = messagesOfLoad(path);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Errore estrazione Select SQL\n\nSELECT Transiti.Treno"))
        << messages[0];
}

// A table whose page map pointer names a row its page lacks: libmdb gives
// the table no map, which it would follow into a crash; the query fails.
TEST(BadDatabase, TableWithoutPageMapFailsItsQuery) {
    TempFolder folder;
    std::string bytes = goodDatabaseBytes(folder.path());
    const std::string wide = std::string("C\0i\0r\0c\0o\0l\0a\0", 14);
    std::size_t treni = 0;
    for (std::size_t page = 3; page < bytes.size() / PAGE && treni == 0; ++page) {
        const char* p = bytes.data() + page * PAGE;
        // Treni's definition: the one with both Circola and OraPartenza.
        const std::string text(p, PAGE);
        if (p[0] == 0x02 && text.find(wide) != std::string::npos &&
            text.find(std::string("O\0r\0a\0P\0", 8)) != std::string::npos)
            treni = page;
    }
    ASSERT_NE(treni, 0u);
    bytes[treni * PAGE + 55] = static_cast<char>(0xFA);  // the map's row number
    const fs::path path = folder.path() / "orario.mdb";
    writeBytes(path, bytes);

    const std::vector<std::string> messages = messagesOfLoad(path);
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0];
    EXPECT_TRUE(text.starts_with("Errore estrazione Select SQL\n\nSELECT Treni.Treno")) << text;
    EXPECT_TRUE(
        text.ends_with("la mappa delle pagine della tabella Treni manca: il file è danneggiato"))
        << text;
}

// Running vectors long enough to live on long-value pages, their pointers
// naming a row those pages do not have: the query that reads them fails,
// instead of taking whatever bytes lie where the row would be.
TEST(BadDatabase, MemoPointingToAMissingRowFailsItsQuery) {
    json d = sampleCut(4);
    const std::size_t vector = columnIndex(d, "VettoriCircola", "Vettore");
    for (json& row : d["tables"]["VettoriCircola"]["rows"]) row[vector] = std::string(1500, '1');
    TempFolder folder;
    const fs::path path = folder.path() / "orario.mdb";
    jet::writeDatabase(d, path);
    std::string bytes = readBytes(path);
    // The value's header: its length in bytes (UCS-2) flagged as lying in one
    // long-value row, then that row's pointer.
    const std::uint32_t word0 = 3000u | 0x40000000u;
    const std::string header(reinterpret_cast<const char*>(&word0), 4);
    int pointers = 0;
    for (std::size_t at = 0; (at = bytes.find(header, at)) != std::string::npos; at += 12) {
        bytes[at + 4] = static_cast<char>(0x60);  // row 96
        ++pointers;
    }
    ASSERT_GT(pointers, 0);
    writeBytes(path, bytes);

    const std::vector<std::string> messages = messagesOfLoad(path);
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0];
    EXPECT_TRUE(text.starts_with("Errore estrazione Select SQL\n\nSELECT Treni.Treno")) << text;
    EXPECT_TRUE(text.ends_with("valore lungo non leggibile nella tabella VettoriCircola")) << text;
}

// An encoded database (every page after the first RC4-encrypted under the
// database key) needs no password: it reads exactly as the same database
// stored in the clear.
TEST(BadDatabase, EncodedDatabaseReadsAsThePlainOne) {
    TempFolder folder;
    const json description = sampleCut(8);
    json encoded = description;
    encoded["databaseKey"] = 0x5EC2E7A1u;
    jet::writeDatabase(description, folder.path() / "plain.mdb");
    jet::writeDatabase(encoded, folder.path() / "encoded.mdb");
    ASSERT_NE(readBytes(folder.path() / "plain.mdb"), readBytes(folder.path() / "encoded.mdb"));

    std::map<std::string, std::string> outputs[2];
    int index = 0;
    for (const char* name : {"plain", "encoded"}) {
        const fs::path database = folder.path() / (std::string(name) + ".mdb");
        const FileFingerprint before = FileFingerprint::of(database);
        Timetable timetable;
        RecordingFeedback feedback;
        ASSERT_EQ(loadTimetable(database, timetable, feedback), 1);
        EXPECT_TRUE(feedback.messages.empty()) << name << ": " << feedback.messages[0].text;
        const fs::path out = folder.path() / name;
        fs::create_directory(out);
        using namespace std::chrono;
        ASSERT_EQ(generateCommunication(timetable, {.folder = out,
                                                    .database = database,
                                                    .nonPassengerMode = 0,
                                                    .creationDate = {year{2026}, month{1}, day{15}},
                                                    .feedback = feedback}),
                  1);
        outputs[index++] = filesUnder(out);
        EXPECT_TRUE(FileFingerprint::of(database) == before);
    }
    EXPECT_EQ(namesOf(outputs[0]), communicationFileSet());
    EXPECT_EQ(outputs[0], outputs[1]);
}

// Without read permission: as root permission bits stop nothing, so the read
// runs as an ordinary user.
TEST(BadDatabase, UnreadableFileIsRefused) {
    TempFolder folder;
    const fs::path path = folder.path() / "orario.mdb";
    jet::writeDatabase(sampleCut(2), path);
    fs::permissions(folder.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(path, fs::perms::owner_write);
    const FileFingerprint before = FileFingerprint::of(path);
    const std::string message = runUnprivileged([&] {
        Timetable timetable;
        RecordingFeedback feedback;
        loadTimetable(path, timetable, feedback);
        return feedback.messages.empty() ? std::string("no message") : feedback.messages[0].text;
    });
    // Where the temporary folder lies inside one the user cannot enter, the
    // file cannot even be reached: the other permission message.
    EXPECT_TRUE(message == OPEN_FAILED + "non si hanno i permessi per leggere il file." ||
                message == OPEN_FAILED + "non si hanno i permessi per raggiungere il file.")
        << message;
    EXPECT_TRUE(FileFingerprint::of(path) == before);
}

}  // namespace
}  // namespace sarvello::testing
