#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>

#include "model/Date.h"

namespace sarvello::cli {

const char* const HELP_TEXT =
    "Uso:\n"
    "  sarvello-cli DATABASE CARTELLA [opzioni]\n"
    "  sarvello-cli --list-categories DATABASE\n"
    "  sarvello-cli --help | --version\n"
    "\n"
    "Converte l'orario programmato del database VIMO (file JET .mdb/.mde) nella\n"
    "comunicazione Comvex: otto file scritti nella CARTELLA, che deve esistere.\n"
    "I file con lo stesso nome già presenti nella cartella vengono sostituiti.\n"
    "\n"
    "Opzioni:\n"
    "  --passenger-category TESTO  categoria con servizio Passeggeri (ripetibile),\n"
    "                              scritta come nel database\n"
    "  --include-non-passenger     includo anche i treni non Passeggeri; senza questa\n"
    "                              opzione serve almeno una --passenger-category\n"
    "  --handle-number-changes     gestisco i cambi numero (la presente versione\n"
    "                              ignora l'opzione e lo segnala)\n"
    "  --creation-date AAAAMMGG    data di creazione scritta in LV_PROTO.TXT\n"
    "                              (predefinita: la data di oggi)\n"
    "  --quiet                     nessuna riga di avanzamento sul terminale\n"
    "  --list-categories           elenca le categorie presenti nel database ed esce\n"
    "  --help                      mostra questo aiuto ed esce\n"
    "  --version                   mostra la versione ed esce\n"
    "\n"
    "Stato di uscita: 0 se gli otto file sono stati scritti, 1 se la conversione\n"
    "non è riuscita (nessun file scritto se la lettura del database fallisce),\n"
    "2 per un uso errato o per opzioni che darebbero una comunicazione vuota.\n";

std::optional<std::chrono::year_month_day> parseCompactDate(const std::string& text) {
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(4, 2));
    const int day = std::stoi(text.substr(6, 2));
    if (!Date::fromFields(year, month, day).isValid()) return std::nullopt;
    return std::chrono::year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}};
}

namespace {

// The option a parser's text names: its first word that begins with "--".
std::string optionNamedIn(const std::string& text) {
    const std::size_t start = text.find("--");
    if (start == std::string::npos) return "";
    const std::size_t end = text.find_first_of(" :=", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The parser's own texts are English: each of its errors told in Italian, by
// its kind and the option it names.
std::string italianParseError(const CLI::App& app, const CLI::ParseError& error) {
    const std::string text = error.what();
    const std::string option = optionNamedIn(text);
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<std::string> extras = app.remaining();
        std::string list;
        for (const std::string& extra : extras) list += (list.empty() ? "" : " ") + extra;
        return (extras.size() > 1 ? "argomenti non previsti: " : "argomento non previsto: ") + list;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && !option.empty()) {
        if (text.find("At Most") != std::string::npos)
            return option + " può essere data una volta sola";
        return option + " vuole un valore";
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) && !option.empty())
        return option + " non vuole un valore";
    return option.empty() ? "argomenti non validi" : "argomenti non validi: " + option;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    CLI::App app{"sarvello-cli"};
    app.set_help_flag();  // our own, in Italian
    CliOptions options;
    bool help = false, version = false, list = false;
    std::vector<std::string> positionals;
    std::string creationDate;
    app.add_flag("--help,-h", help);
    app.add_flag("--version", version);
    app.add_flag("--list-categories", list);
    app.add_option("--passenger-category", options.passengerCategories)->allow_extra_args(false);
    app.add_flag("--include-non-passenger", options.includeNonPassenger);
    app.add_flag("--handle-number-changes", options.handleNumberChanges);
    // An empty value is a value, and no date.
    const CLI::Option* creationDateGiven = app.add_option("--creation-date", creationDate);
    app.add_flag("--quiet", options.quiet);
    app.add_option("arguments", positionals);

    ParsedCommandLine result;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        result.error = italianParseError(app, e);
        return result;
    }

    if (help || version) {
        options.mode = help ? Mode::Help : Mode::Version;
        result.options = options;
        return result;
    }
    if (list) {
        const bool conversionOptions = !options.passengerCategories.empty() ||
                                       options.includeNonPassenger || options.handleNumberChanges ||
                                       creationDateGiven->count() > 0;
        if (positionals.size() != 1 || conversionOptions) {
            result.error = "--list-categories vuole soltanto il percorso del DATABASE";
            return result;
        }
        options.mode = Mode::ListCategories;
        options.database = positionals[0];
        result.options = options;
        return result;
    }
    if (positionals.size() != 2) {
        result.error = positionals.size() < 2 ? "occorrono il DATABASE e la CARTELLA di uscita"
                                              : "troppi argomenti";
        return result;
    }
    options.database = positionals[0];
    options.outputDir = positionals[1];
    if (creationDateGiven->count() > 0) {
        options.creationDate = parseCompactDate(creationDate);
        if (!options.creationDate) {
            result.error =
                "--creation-date vuole una data AAAAMMGG valida, non \"" + creationDate + "\"";
            return result;
        }
    }
    result.options = options;
    return result;
}

}  // namespace sarvello::cli
