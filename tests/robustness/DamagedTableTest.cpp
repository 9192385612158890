// Damage that would otherwise lose rows or multiply them without a word, made
// in a copy of a sound database: the batch program ends in the failed
// statement's message, naming the table and what is wrong with it, with exit
// status 1 and nothing written. And a join multiplied by repeated codes that
// needs more memory than there is ends in the out-of-memory message, not in
// an abort.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t PAGE = 4096;
constexpr std::size_t ROW_COUNT_AT = 16;  // in a table's definition
constexpr std::size_t PAGE_MAP_AT = 55;   // the definition's pointer to its page map
constexpr std::size_t SLOTS_AT = 14;      // a data page's row offsets

// The bytes of a database, read and patched as the format lays them out.
struct Bytes {
    std::string data;

    std::uint32_t u16(std::size_t at) const {
        return static_cast<unsigned char>(data[at]) |
               static_cast<unsigned char>(data[at + 1]) << 8;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    void put16(std::size_t at, std::uint32_t v) {
        data[at] = static_cast<char>(v);
        data[at + 1] = static_cast<char>(v >> 8);
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
    std::size_t pages() const { return data.size() / PAGE; }
    // The definition page of the one table with columns of those names.
    std::size_t definitionWith(std::initializer_list<std::string_view> columns) const {
        std::size_t found = 0;
        for (std::size_t page = 3; page < pages(); ++page) {
            const std::string_view text = std::string_view(data).substr(page * PAGE, PAGE);
            bool all = data[page * PAGE] == 0x02;
            for (std::string_view column : columns) {
                std::string wide;
                for (char c : column) wide += std::string{c, '\0'};
                all = all && text.find(wide) != std::string_view::npos;
            }
            if (!all) continue;
            EXPECT_EQ(found, 0u) << "two tables have those columns";
            found = page;
        }
        EXPECT_NE(found, 0u) << "no table has those columns";
        return found;
    }
    std::size_t treni() const { return definitionWith({"OraPartenza", "Circola"}); }
    std::size_t firstDataPageOf(std::size_t definition) const {
        for (std::size_t page = 3; page < pages(); ++page)
            if (data[page * PAGE] == 0x01 && u32(page * PAGE + 4) == definition) return page;
        ADD_FAILURE() << "no data page for the definition on page " << definition;
        return 0;
    }
    // Where the offset of a row is kept, and where the row starts (file offsets).
    std::size_t slotAt(std::uint32_t pointer) const {
        return (pointer >> 8) * PAGE + SLOTS_AT + 2 * (pointer & 0xFF);
    }
    std::size_t rowAt(std::uint32_t pointer) const {
        return (pointer >> 8) * PAGE + (u16(slotAt(pointer)) & 0x1FFF);
    }
    std::size_t pageMapAt(std::size_t definition) const {
        return rowAt(u32(definition * PAGE + PAGE_MAP_AT));
    }
};

struct CliRun {
    int status = -1;
    std::string stderrText;
};

// sarvello-cli on the database, converting into folder; with a limit, its
// address space is limited to that many bytes.
CliRun runCli(const fs::path& database, const fs::path& folder, rlim_t addressSpace = 0) {
    const fs::path errors = folder.parent_path() / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (addressSpace != 0) {
            const rlimit limit{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(SARVELLO_CLI, SARVELLO_CLI, database.c_str(), folder.c_str(),
                "--include-non-passenger", "--quiet", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    CliRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.stderrText = readBytes(errors);
    return run;
}

struct Damage {
    const char* name;
    // Spoils the sound database's bytes; returns the description the message must end with.
    std::function<std::string(Bytes&, const json& description)> spoil;
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

std::string rows(const json& description, const char* table) {
    return std::to_string(description["tables"][table]["rows"].size());
}

const std::vector<Damage>& damages() {
    static const std::vector<Damage> cases = {
        {"RowCountUnlikeTheDefinitions",
         [](Bytes& b, const json& d) {
             const std::size_t treni = b.treni() * PAGE;
             b.put32(treni + ROW_COUNT_AT, b.u32(treni + ROW_COUNT_AT) + 1);
             return "la tabella Treni dichiara " +
                    std::to_string(d["tables"]["Treni"]["rows"].size() + 1) +
                    " righe, ne sono state lette " + rows(d, "Treni");
         }},
        {"ZeroedDataPage",
         [](Bytes& b, const json& d) {
             const std::size_t page = b.firstDataPageOf(b.definitionWith({"Descrizione"}));
             std::memset(b.data.data() + page * PAGE, 0, PAGE);
             return "la tabella Classifica dichiara " + rows(d, "Classifica") +
                    " righe, ne sono state lette 0";
         }},
        {"PageMapOfAnotherTable",
         [](Bytes& b, const json&) {
             const std::size_t treni = b.treni();
             const std::size_t classifica = b.definitionWith({"Descrizione"});
             b.put32(treni * PAGE + PAGE_MAP_AT, b.u32(classifica * PAGE + PAGE_MAP_AT));
             return "la pagina " + std::to_string(b.firstDataPageOf(classifica)) +
                    " della tabella Treni appartiene a un'altra tabella";
         }},
        {"RowOutsideItsPage",
         [](Bytes& b, const json&) {
             const std::size_t page = b.firstDataPageOf(b.treni());
             b.put16(b.slotAt(page << 8 | 0), 10);
             return "la riga 0 della pagina " + std::to_string(page) +
                    " della tabella Treni è fuori dalla pagina";
         }},
        {"RowOverAnotherRow",
         [](Bytes& b, const json&) {
             const std::size_t page = b.firstDataPageOf(b.treni());
             b.put16(b.slotAt(page << 8 | 1), b.u16(b.slotAt(page << 8 | 0)) + 2);
             return "la riga 1 della pagina " + std::to_string(page) +
                    " della tabella Treni invade un'altra riga";
         }},
        {"MovedRowPointingAtItself",
         [](Bytes& b, const json&) {
             const std::size_t page = b.firstDataPageOf(b.treni());
             const auto self = static_cast<std::uint32_t>(page << 8 | 0);
             b.put32(b.rowAt(self), self);
             b.put16(b.slotAt(self), b.u16(b.slotAt(self)) | 0x4000);
             const std::string at = " della pagina " + std::to_string(page);
             return "la riga 0" + at + " della tabella Treni punta alla riga 0" + at +
                    ", che non è una riga spostata";
         }},
        {"LongValueChainThatLoops",
         [](Bytes& b, const json&) {
             // Every running vector is 6,000 bytes (UCS-2) in a chain of
             // long-value rows; the first row of the first chain is made to
             // lead back to itself.
             std::string header(4, '\0');
             const std::uint32_t length = 6000;
             std::memcpy(header.data(), &length, 4);
             const std::size_t page = b.firstDataPageOf(b.definitionWith({"Vettore"}));
             const std::size_t at = std::string_view(b.data).substr(page * PAGE, PAGE).find(header);
             EXPECT_NE(at, std::string::npos);
             const std::uint32_t first = b.u32(page * PAGE + at + 4);
             b.put32(b.rowAt(first), first);
             return "la riga " + std::to_string(first & 0xFF) + " della pagina " +
                    std::to_string(first >> 8) +
                    ", parte di un valore lungo della tabella VettoriCircola, è letta due volte";
         }},
        {"PageMapOfUnknownKind",
         [](Bytes& b, const json&) {
             b.data[b.pageMapAt(b.treni())] = 7;
             return std::string("la mappa delle pagine della tabella Treni è di un tipo "
                                "sconosciuto (7)");
         }},
        {"PageMapPastTheEnd",
         [](Bytes& b, const json&) {
             const std::size_t treni = b.treni();
             const std::size_t map = b.pageMapAt(treni);
             EXPECT_EQ(b.data[map], 0) << "a map in the row";
             const std::uint32_t offset = b.firstDataPageOf(treni) - b.u32(map + 1);
             b.put32(map + 1, 0x00F00000);
             return "la mappa delle pagine della tabella Treni indica la pagina " +
                    std::to_string(0x00F00000 + offset) + ", oltre la fine del file";
         }},
    };
    return cases;
}

class DamagedTable : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedTable, FailsItsStatementWithExitOneAndNothingWritten) {
    json description = sampleCut(6);
    const std::size_t vector = columnIndex(description, "VettoriCircola", "Vettore");
    for (json& row : description["tables"]["VettoriCircola"]["rows"])
        row[vector] = std::string(3000, '1');
    TempFolder folder;
    const fs::path database = folder.path() / "orario.mdb";
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    jet::writeDatabase(description, database);
    ASSERT_EQ(runCli(database, out).status, 0) << "the sound database does not convert";
    fs::remove_all(out);
    fs::create_directory(out);

    Bytes bytes{readBytes(database)};
    const std::string expected = GetParam().spoil(bytes, description);
    writeBytes(database, bytes.data);
    const CliRun run = runCli(database, out);

    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.stderrText.starts_with("Errore estrazione Select SQL\n\nSELECT "))
        << run.stderrText;
    EXPECT_TRUE(run.stderrText.ends_with("\n\n" + expected + ": il file è danneggiato\n"))
        << run.stderrText;
    EXPECT_TRUE(fs::is_empty(out));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedTable, ::testing::ValuesIn(damages()),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes repeated eight times in the three tables the train headers join
// multiply the trains by 4,096: far more than the memory allowed here.
TEST(RepeatedCodes, RunningOutOfMemoryIsAMessageAndExitOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space than the limit";
#else
    json description = generator::sampleTimetable();
    for (const char* table : {"Stazioni", "Classifica", "VettoriCircola"}) {
        json repeated = json::array();
        for (const json& row : description["tables"][table]["rows"])
            for (int i = 0; i < 8; ++i) repeated.push_back(row);
        description["tables"][table]["rows"] = std::move(repeated);
    }
    TempFolder folder;
    const fs::path database = folder.path() / "orario.mdb";
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    jet::writeDatabase(description, database);

    const CliRun run = runCli(database, out, rlim_t{256} << 20);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stderrText, "Memoria insufficiente in fase di estrazione intestazione treni\n");
    EXPECT_TRUE(fs::is_empty(out));
#endif
}

}  // namespace
}  // namespace sarvello::testing
