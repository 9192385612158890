/*
 * Turns an SQLite error description into Italian by trying an ordered table of patterns.
 * engineErrorText takes the text from the connection and passes it to italianEngineText, which
 * returns the first entry that fits, with the name cut out of the English text put into the
 * Italian one. What no entry fits gets one of two general texts.
 */
#include "db/EngineMessages.h"

#include <sqlite3.h>

#include <array>

namespace sarvello {
namespace {

// An engine description: the English text around the name it carries, and
// the Italian text with %s where that name goes (none: the text is whole).
struct Translation {
    // With %s in italian, the description must start with before and end with after, and the name
    // is what lies between. Without it, only before is tested and after plays no part.
    std::string_view before;
    std::string_view after;
    std::string_view italian;
};

// The first fit wins, and whole texts fit by their beginning alone, so an entry that begins like a
// longer one must come after it.
constexpr std::array TRANSLATIONS = {
    // What a statement can meet when the database lacks what it names.
    Translation{"no such table: ", "", "la tabella %s non esiste"},
    Translation{"no such column: ", "", "la colonna %s non esiste"},
    Translation{"ambiguous column name: ", "", "il nome di colonna %s è ambiguo"},
    Translation{"no such function: ", "", "la funzione %s non esiste"},
    Translation{"no such collation sequence: ", "", "la regola di confronto %s non esiste"},
    Translation{"no such module: ", "", "il modulo %s non esiste"},
    Translation{"wrong number of arguments to function ", "",
                "numero di argomenti errato per la funzione %s"},
    Translation{"misuse of aggregate function ", "",
                "uso errato della funzione di aggregazione %s"},
    Translation{"misuse of aggregate: ", "", "uso errato della funzione di aggregazione %s"},
    Translation{"near ", ": syntax error", "errore di sintassi vicino a %s"},
    Translation{"unrecognized token: ", "", "simbolo non riconosciuto: %s"},
    Translation{"incomplete input", "", "istruzione SQL incompleta"},
    Translation{"parser stack overflow", "", "istruzione SQL troppo complessa"},
    Translation{"Expression tree is too large", "", "espressione SQL troppo complessa"},
    Translation{"too many columns", "", "troppe colonne"},
    Translation{"integer overflow", "", "numero intero fuori dai limiti"},
    Translation{"unable to close due to unfinalized statements", "",
                "istruzioni ancora aperte impediscono la chiusura"},
    // The engine's descriptions of its error codes.
    Translation{"not an error", "", "nessun errore"},
    Translation{"SQL logic error", "", "errore nell'istruzione SQL"},
    Translation{"access permission denied", "", "accesso negato"},
    Translation{"query aborted", "", "istruzione interrotta"},
    Translation{"database is locked", "", "il database è bloccato"},
    Translation{"database table is locked", "", "una tabella del database è bloccata"},
    Translation{"out of memory", "", "memoria insufficiente"},
    Translation{"attempt to write a readonly database", "",
                "scrittura in un database aperto in sola lettura"},
    Translation{"interrupted", "", "operazione interrotta"},
    Translation{"disk I/O error", "", "errore di lettura o scrittura su disco"},
    Translation{"database disk image is malformed", "", "il database è danneggiato"},
    Translation{"database or disk is full", "", "il database o il disco è pieno"},
    Translation{"unable to open database file", "", "impossibile aprire il database"},
    Translation{"database schema has changed", "", "lo schema del database è cambiato"},
    Translation{"string or blob too big", "", "testo o valore binario troppo grande"},
    Translation{"constraint failed", "", "vincolo non rispettato"},
    Translation{"datatype mismatch", "", "tipo di dato non corrispondente"},
    Translation{"bad parameter or other API misuse", "", "uso errato del motore SQL"},
    Translation{"authorization denied", "", "autorizzazione negata"},
    Translation{"column index out of range", "", "indice di colonna fuori dai limiti"},
    Translation{"file is not a database", "", "il file non è un database"},
};

}  // namespace

// The result is a string of its own, so description need not outlive the call.
std::string italianEngineText(std::string_view description) {
    for (const Translation& t : TRANSLATIONS) {
        const std::size_t marker = t.italian.find("%s");
        if (marker == std::string_view::npos) {
            // A whole text, perhaps followed by details in English ("(maximum depth 1000)").
            if (description.starts_with(t.before)) return std::string(t.italian);
            continue;
        }
        // The length test keeps before and after from overlapping, which would make the length of
        // name wrap around. For near "FORM": syntax error, 25 characters less 5 and 14 leave the 6
        // of "FORM", quotes included.
        if (description.size() < t.before.size() + t.after.size() ||
            !description.starts_with(t.before) || !description.ends_with(t.after))
            continue;
        const std::string_view name = description.substr(
            t.before.size(), description.size() - t.before.size() - t.after.size());
        std::string text(t.italian.substr(0, marker));
        text += name;
        // The 2 skips the %s itself. The text is joined piece by piece and not used as a format,
        // so a percent sign in the name is copied as it is.
        text += t.italian.substr(marker + 2);
        return text;
    }
    // An ORDER BY term counts its place in English ("1st ORDER BY term out of range").
    if (description.find("ORDER BY term") != std::string_view::npos)
        return "un termine di ORDER BY non corrisponde ad alcuna colonna";
    // The English text is dropped here, so a description missing from the table loses its details.
    return "errore del motore SQL";
}

// SQLite may overwrite its message at the next call on the same connection, so this must come
// right after the failure; the text is copied before returning. A null db, which SQLite leaves
// when it cannot allocate a connection, gives "memoria insufficiente".
std::string engineErrorText(sqlite3* db) {
    return italianEngineText(db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

}  // namespace sarvello
