#pragma once
// Damaged copies of a sound database, one per kind of damage that would
// otherwise lose rows or multiply them without a word: each spoils the bytes
// the project's JET writer made and says how the reader must describe it.
// The robustness tests check each message; the fuzzer starts from them too.

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sarvello::testing {

inline constexpr std::size_t JET_PAGE = 4096;
inline constexpr std::size_t ROW_COUNT_AT = 16;  // in a table's definition
inline constexpr std::size_t PAGE_MAP_AT = 55;   // the definition's pointer to its page map
inline constexpr std::size_t SLOTS_AT = 14;      // a data page's row offsets

// The bytes of a database, read and patched as the format lays them out.
struct JetBytes {
    std::string data;

    std::uint32_t u16(std::size_t at) const {
        return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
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
    std::size_t pages() const { return data.size() / JET_PAGE; }
    // The definition page of the one table with columns of those names.
    std::size_t definitionWith(std::initializer_list<std::string_view> columns) const {
        std::size_t found = 0;
        for (std::size_t page = 3; page < pages(); ++page) {
            const std::string_view text = std::string_view(data).substr(page * JET_PAGE, JET_PAGE);
            bool all = data[page * JET_PAGE] == 0x02;
            for (std::string_view column : columns) {
                std::string wide;
                for (char c : column) wide += std::string{c, '\0'};
                all = all && text.find(wide) != std::string_view::npos;
            }
            if (!all) continue;
            if (found != 0) throw std::runtime_error("two tables have those columns");
            found = page;
        }
        if (found == 0) throw std::runtime_error("no table has those columns");
        return found;
    }
    std::size_t treni() const { return definitionWith({"OraPartenza", "Circola"}); }
    std::size_t firstDataPageOf(std::size_t definition) const {
        for (std::size_t page = 3; page < pages(); ++page)
            if (data[page * JET_PAGE] == 0x01 && u32(page * JET_PAGE + 4) == definition)
                return page;
        throw std::runtime_error("no data page for the definition on page " +
                                 std::to_string(definition));
    }
    // Where the offset of a row is kept, and where the row starts (file offsets).
    std::size_t slotAt(std::uint32_t pointer) const {
        return (pointer >> 8) * JET_PAGE + SLOTS_AT + 2 * (pointer & 0xFF);
    }
    std::size_t rowAt(std::uint32_t pointer) const {
        return (pointer >> 8) * JET_PAGE + (u16(slotAt(pointer)) & 0x1FFF);
    }
    std::size_t pageMapAt(std::size_t definition) const {
        return rowAt(u32(definition * JET_PAGE + PAGE_MAP_AT));
    }
};

// How the reader's messages end: damage seen on the pages, or a count of
// rows that no page explains.
inline const std::string DAMAGED = ": il file è danneggiato";
inline const std::string REPAIR_ADVICE =
    "Aprire il database con Access e usare Compatta e ripristina database, poi ripetere la "
    "generazione.";

struct JetDamage {
    const char* name;
    // Spoils the sound database's bytes; returns the description the message must end with.
    std::function<std::string(JetBytes&, const nlohmann::json& description)> spoil;
};

// Names a case in the test's output.
inline void PrintTo(const JetDamage& d, std::ostream* os) {
    *os << d.name;
}

inline std::string rowsOf(const nlohmann::json& description, const char* table) {
    return std::to_string(description["tables"][table]["rows"].size());
}

inline const std::vector<JetDamage>& jetDamages() {
    static const std::vector<JetDamage> cases = {
        {"RowCountAboveTheRows",
         [](JetBytes& b, const nlohmann::json& d) {
             // No page shows damage, yet the count says a row is missing.
             const std::size_t treni = b.treni() * JET_PAGE;
             b.put32(treni + ROW_COUNT_AT, b.u32(treni + ROW_COUNT_AT) + 1);
             return "la tabella Treni dichiara " +
                    std::to_string(d["tables"]["Treni"]["rows"].size() + 1) +
                    " righe, ne sono state lette " + rowsOf(d, "Treni") +
                    ": le altre potrebbero essere andate perse. " + REPAIR_ADVICE;
         }},
        {"ZeroedDataPage",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t page = b.firstDataPageOf(b.definitionWith({"Descrizione"}));
             std::memset(b.data.data() + page * JET_PAGE, 0, JET_PAGE);
             return "la pagina " + std::to_string(page) +
                    " della tabella Classifica non è una pagina della tabella (tipo 0)" + DAMAGED;
         }},
        {"DataPageOfFFBytes",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t page = b.firstDataPageOf(b.treni());
             std::memset(b.data.data() + page * JET_PAGE, 0xFF, JET_PAGE);
             return "la pagina " + std::to_string(page) +
                    " della tabella Treni non è una pagina della tabella (tipo 255)" + DAMAGED;
         }},
        {"IndexPageOfAnotherTable",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t page = b.firstDataPageOf(b.definitionWith({"Descrizione"}));
             b.data[page * JET_PAGE] = 0x04;
             b.put32(page * JET_PAGE + 4, static_cast<std::uint32_t>(b.treni()));
             return "la pagina " + std::to_string(page) +
                    " della tabella Classifica appartiene a un'altra tabella" + DAMAGED;
         }},
        {"PageMapOfAnotherTable",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t treni = b.treni();
             const std::size_t classifica = b.definitionWith({"Descrizione"});
             b.put32(treni * JET_PAGE + PAGE_MAP_AT, b.u32(classifica * JET_PAGE + PAGE_MAP_AT));
             return "la pagina " + std::to_string(b.firstDataPageOf(classifica)) +
                    " della tabella Treni appartiene a un'altra tabella" + DAMAGED;
         }},
        {"RowOutsideItsPage",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t page = b.firstDataPageOf(b.treni());
             b.put16(b.slotAt(page << 8 | 0), 10);
             return "la riga 0 della pagina " + std::to_string(page) +
                    " della tabella Treni è fuori dalla pagina" + DAMAGED;
         }},
        {"RowOverAnotherRow",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t page = b.firstDataPageOf(b.treni());
             b.put16(b.slotAt(page << 8 | 1), b.u16(b.slotAt(page << 8 | 0)) + 2);
             return "la riga 1 della pagina " + std::to_string(page) +
                    " della tabella Treni invade un'altra riga" + DAMAGED;
         }},
        {"MovedRowPointingAtItself",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t page = b.firstDataPageOf(b.treni());
             const auto self = static_cast<std::uint32_t>(page << 8 | 0);
             b.put32(b.rowAt(self), self);
             b.put16(b.slotAt(self), b.u16(b.slotAt(self)) | 0x4000);
             const std::string at = " della pagina " + std::to_string(page);
             return "la riga 0" + at + " della tabella Treni punta alla riga 0" + at +
                    ", che non è una riga spostata" + DAMAGED;
         }},
        {"LongValueChainThatLoops",
         [](JetBytes& b, const nlohmann::json&) {
             // Every running vector is 6,000 bytes (UCS-2) in a chain of
             // long-value rows; the first row of the first chain is made to
             // lead back to itself.
             std::string header(4, '\0');
             const std::uint32_t length = 6000;
             std::memcpy(header.data(), &length, 4);
             const std::size_t page = b.firstDataPageOf(b.definitionWith({"Vettore"}));
             const std::size_t at =
                 std::string_view(b.data).substr(page * JET_PAGE, JET_PAGE).find(header);
             if (at == std::string::npos) throw std::runtime_error("no chained vector");
             const std::uint32_t first = b.u32(page * JET_PAGE + at + 4);
             b.put32(b.rowAt(first), first);
             return "la riga " + std::to_string(first & 0xFF) + " della pagina " +
                    std::to_string(first >> 8) +
                    ", parte di un valore lungo della tabella VettoriCircola, è letta due volte" +
                    DAMAGED;
         }},
        {"TwoRowsLeadingToOneMovedRow",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t page = b.firstDataPageOf(b.treni());
             const auto first = static_cast<std::uint32_t>(page << 8 | 1);
             const auto second = static_cast<std::uint32_t>(page << 8 | 2);
             const std::uint32_t moved = b.u32(b.rowAt(first));
             b.put32(b.rowAt(second), moved);
             return "la riga 2 della pagina " + std::to_string(page) +
                    " della tabella Treni punta alla riga " + std::to_string(moved & 0xFF) +
                    " della pagina " + std::to_string(moved >> 8) +
                    ", già letta per un'altra riga" + DAMAGED;
         }},
        {"PageMapOfUnknownKind",
         [](JetBytes& b, const nlohmann::json&) {
             b.data[b.pageMapAt(b.treni())] = 7;
             return std::string(
                        "la mappa delle pagine della tabella Treni è di un tipo "
                        "sconosciuto (7)") +
                    DAMAGED;
         }},
        {"PageMapPastTheEnd",
         [](JetBytes& b, const nlohmann::json&) {
             const std::size_t treni = b.treni();
             const std::size_t map = b.pageMapAt(treni);
             if (b.data[map] != 0) throw std::runtime_error("not a map in the row");
             const std::uint32_t offset = b.firstDataPageOf(treni) - b.u32(map + 1);
             b.put32(map + 1, 0x00F00000);
             return "la mappa delle pagine della tabella Treni indica la pagina " +
                    std::to_string(0x00F00000 + offset) + ", oltre la fine del file" + DAMAGED;
         }},
    };
    return cases;
}

// The sound database the damage is made in, from a timetable: its running
// vectors long enough for a chain of long-value rows each, and two train rows
// moved to another page behind pointers.
inline nlohmann::json damageBase(nlohmann::json description) {
    description["tables"]["Treni"]["overflow"] = nlohmann::json::array({1, 2});
    const nlohmann::json& columns = description["tables"]["VettoriCircola"]["columns"];
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c]["name"] == "Vettore")
            for (auto& row : description["tables"]["VettoriCircola"]["rows"])
                row[c] = std::string(3000, '1');
    return description;
}

}  // namespace sarvello::testing
