/*
 * Turns the command line into either a filled set of options or one Italian error text, and prints
 * the help. One constant table, OPTIONS, drives both: it gives each option's names, help lines,
 * the mode it selects, the modes that refuse it and how its value is stored. The parse first
 * screens out flags written with a value, lets CLI11 split the arguments, picks the mode, checks
 * the argument count and the refusals against that mode, and stores values last. Errors thrown by
 * the parser are recast in Italian by their type and by the option named in their text.
 */
#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <string_view>

#include "app/Conversion.h"
#include "model/Date.h"

namespace sarvello::cli {

// Reads exactly eight digits as year, month and day: "20240229" gives 2024, 2 and 29. Anything
// else, the empty text included, gives nullopt.
std::optional<std::chrono::year_month_day> parseCompactDate(const std::string& text) {
    // The length and digit test comes first so that the std::stoi calls below cannot throw: each
    // gets two or four decimal digits, and "08" is read in base ten as 8.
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

// A mode's bit in CliOption::refusedIn.
constexpr unsigned modeBit(Mode mode) {
    // Gives each mode a bit of its own, so a set of modes fits in one unsigned; this holds while
    // the enumerator values stay below the width of unsigned.
    return 1u << static_cast<unsigned>(mode);
}

// One option of sarvello-cli.
struct CliOption {
    // Spellings are separated by commas, the long one first, as in "--help,-h"; the help and the
    // check for flags with a value both split at the comma.
    std::string_view names = {};  // as the parser takes them; the help shows the first
    std::string_view value = {};  // the help's name for its value; empty for a flag
    std::string_view help = {};   // its lines in the help
    // When true, the values are gathered in a list and apply runs once for each; otherwise it runs
    // once, on the single value.
    bool repeatable = false;
    Mode selects = Mode::Convert;      // the mode it chooses; Convert: none
    unsigned refusedIn = 0;            // the modes that refuse it (modeBit)
    // A pointer to the bool member of CliOptions that becomes true when the flag is given; null
    // for an option that selects a mode or takes a value.
    bool CliOptions::*sets = nullptr;  // a flag's own option
    // Takes one value into the options: an error, or "".
    std::string (*apply)(CliOptions&, const std::string& value) = nullptr;
};

// Sets of modes for refusedIn. Help and Version need no bit, since the parse returns for them
// before any refusal is looked at.
constexpr unsigned READING_MODES = modeBit(Mode::ListCategories) | modeBit(Mode::Check);
constexpr unsigned CONVERSION_ONLY = READING_MODES | modeBit(Mode::Diff);

// Every option, in the order of the help.
constexpr CliOption OPTIONS[] = {
    {.names = "--passenger-category",
     .value = "TESTO",
     .help = "categoria con servizio Passeggeri (ripetibile),\n"
             "scritta come nel database",
     .repeatable = true,
     .refusedIn = CONVERSION_ONLY,
     .apply =
         [](CliOptions& o, const std::string& category) {
             // Repeats are kept here as typed; the conversion drops them once it can compare
             // categories ignoring case.
             o.passengerCategories.push_back(category);
             return std::string();
         }},
    {.names = "--include-non-passenger",
     .help = "includo anche i treni non Passeggeri; senza questa\n"
             "opzione serve almeno una --passenger-category",
     .refusedIn = CONVERSION_ONLY,
     .sets = &CliOptions::includeNonPassenger},
    {.names = "--handle-number-changes",
     .help = "gestisco i cambi numero (la presente versione\n"
             "ignora l'opzione e lo segnala)",
     .refusedIn = CONVERSION_ONLY,
     .sets = &CliOptions::handleNumberChanges},
    // An empty value is a value, and no date.
    {.names = "--creation-date",
     .value = "AAAAMMGG",
     .help = "data di creazione scritta in LV_PROTO.TXT\n"
             "(predefinita: la data di oggi)",
     .refusedIn = CONVERSION_ONLY,
     .apply =
         [](CliOptions& o, const std::string& date) {
             o.creationDate = parseCompactDate(date);
             return o.creationDate
                        ? std::string()
                        : "--creation-date vuole una data AAAAMMGG valida, non \"" + date + "\"";
         }},
    {.names = "--quiet",
     .help = "nessuna riga di avanzamento sul terminale, né\n"
             "l'elenco di quanto non è entrato nella comunicazione",
     .sets = &CliOptions::quiet},
    {.names = "--report",
     .value = "FILE",
     .help = "scrive in FILE (JSON) ogni riga del database non\n"
             "entrata nella comunicazione così com'è, e perché;\n"
             "con --diff, il confronto treno per treno",
     .refusedIn = READING_MODES,
     .apply =
         [](CliOptions& o, const std::string& file) {
             // An empty path is refused because an empty reportFile is how the rest of the run
             // knows that no report was asked for.
             o.reportFile = file;
             return file.empty() ? std::string("--report vuole il percorso del file del resoconto")
                                 : std::string();
         }},
    {.names = "--list-categories",
     .help = "elenca le categorie presenti nel database ed esce",
     .selects = Mode::ListCategories,
     .refusedIn = modeBit(Mode::Check) | modeBit(Mode::Diff)},
    {.names = "--check",
     .help = "controlla i file della comunicazione scritta nella\n"
             "CARTELLA: un problema per riga, FILE:RIGA:COLONNA,\n"
             "poi il conteggio; stato 0 se non ce n'è, 1 se ce\n"
             "ne sono",
     .selects = Mode::Check,
     .refusedIn = modeBit(Mode::Diff)},
    {.names = "--diff",
     .help = "confronta treno per treno la comunicazione della\n"
             "cartella NUOVA con quella della VECCHIA, dopo averle\n"
             "controllate; stato 0 se sono uguali, 1 se sono\n"
             "diverse, 2 se non si possono confrontare",
     .selects = Mode::Diff},
    {.names = "--all",
     .help = "con --diff, elenca tutti i treni cambiati, non solo\n"
             "i primi di ogni tipo di cambiamento",
     .refusedIn = READING_MODES | modeBit(Mode::Convert),
     .sets = &CliOptions::all},
    {.names = "--help,-h", .help = "mostra questo aiuto ed esce", .selects = Mode::Help},
    {.names = "--version", .help = "mostra la versione ed esce", .selects = Mode::Version},
};

// Why a mode refuses the command line: a refused option, or the wrong number
// of arguments.
std::string refusal(Mode mode, std::size_t arguments) {
    // One text per mode covers both causes. For a conversion only the wrong count gets here, since
    // a refused option has its own message: 0 or 1 arguments are too few, 3 or more too many.
    if (mode == Mode::ListCategories)
        return "--list-categories vuole soltanto il percorso del DATABASE";
    if (mode == Mode::Check) return "--check vuole soltanto la CARTELLA da controllare";
    if (mode == Mode::Diff) return "--diff vuole soltanto le due cartelle, la VECCHIA e la NUOVA";
    return arguments < 2 ? "occorrono il DATABASE e la CARTELLA di uscita" : "troppi argomenti";
}

std::size_t argumentsOf(Mode mode) {
    return mode == Mode::ListCategories || mode == Mode::Check ? 1 : 2;
}

// The option a parser's text names: its first word that begins with "--".
std::string optionNamedIn(const std::string& text) {
    // The name ends at the first blank, colon or equals sign, so "--report: 1 required" gives
    // "--report"; with none of them it runs to the end of the text, and without "--" the result is
    // empty.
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
        // This rests on the wording of CLI11's English message: were it to change, an option given
        // twice would be reported as lacking its value.
        if (text.find("At Most") != std::string::npos)
            return option + " può essere data una volta sola";
        return option + " vuole un valore";
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) && !option.empty())
        return option + " non vuole un valore";
    return option.empty() ? "argomenti non validi" : "argomenti non validi: " + option;
}

// A flag given a value ("--quiet=no", "--include-non-passenger=false"):
// flags take none, so the value is refused rather than read as a yes or a no.
std::string flagGivenAValue(int argc, const char* const* argv) {
    // Scans the raw arguments after the program name, up to a bare "--", past which everything is
    // positional. "--quiet=no" is cut at the equals sign and "--quiet" is found among the flags;
    // "--report=x" passes, as that option takes a value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        const std::size_t equals = argument.find('=');
        if (!argument.starts_with("--") || equals == std::string_view::npos) continue;
        const std::string_view name = argument.substr(0, equals);
        for (const CliOption& option : OPTIONS) {
            if (!option.value.empty()) continue;
            for (std::string_view names = option.names; !names.empty();) {
                // For "--help,-h" the first round compares "--help" and removes 7 characters, the
                // second compares "-h" and empties the view. The two std::min calls keep
                // remove_prefix within the view when no comma is left.
                const std::size_t comma = std::min(names.find(','), names.size());
                if (names.substr(0, comma) == name) return std::string(name) + " non vuole un valore";
                names.remove_prefix(std::min(comma + 1, names.size()));
            }
        }
    }
    return "";
}

}  // namespace

HelpParts helpParts() {
    // The number comes from the conversion itself, so the help follows it if the set of files
    // changes.
    const std::string files = std::to_string(communicationFileCount());
    HelpParts parts;
    parts.usage = {"sarvello-cli DATABASE CARTELLA [opzioni]",
                   "sarvello-cli --list-categories DATABASE", "sarvello-cli --check CARTELLA",
                   "sarvello-cli --diff VECCHIA NUOVA [--all] [--quiet] [--report FILE]",
                   "sarvello-cli --help | --version"};
    parts.description =
        "Converte l'orario programmato del database VIMO (file JET .mdb/.mde) nella\n"
        "comunicazione Comvex: " +
        files +
        " file scritti nella CARTELLA, che deve esistere.\n"
        "I file con lo stesso nome già presenti nella cartella vengono sostituiti.\n";
    for (const CliOption& option : OPTIONS)
        parts.options.push_back(
            {option.names.substr(0, option.names.find(',')), option.value, option.help});
    parts.exitStatus = "0 se gli " + files +
                       " file sono stati scritti, 1 se la conversione\n"
                       "non è riuscita (nessun file scritto se la lettura del database fallisce)\n"
                       "o non si è potuto scrivere quanto stampato, 2 per un uso errato o per\n"
                       "opzioni che darebbero una comunicazione vuota.\n"
                       "Con --diff: 0 se le due comunicazioni sono uguali treno per treno, 1 se\n"
                       "sono diverse, 2 se non si possono confrontare.\n";
    return parts;
}

std::string helpText() {
    const HelpParts parts = helpParts();
    std::string text = "Uso:\n";
    for (const std::string& usage : parts.usage) text += "  " + usage + "\n";
    text += "\n" + parts.description + "\nOpzioni:\n";
    constexpr std::size_t HELP_COLUMN = 30;
    for (const OptionHelp& option : parts.options) {
        std::string head = "  " + std::string(option.name);
        if (!option.value.empty()) head.append(" ").append(option.value);
        // The head stands only before the first line of the help; cleared after it, it becomes 30
        // blanks that align the others. "  --passenger-category TESTO" is 28 characters and just
        // fits with its two blanks; a longer head pushes its own first line to the right.
        for (std::string_view lines = option.help; !lines.empty(); head.clear()) {
            const std::size_t end = std::min(lines.find('\n'), lines.size());
            head.resize(std::max(HELP_COLUMN, head.size() + 2), ' ');
            text.append(head).append(lines.substr(0, end)).append("\n");
            lines.remove_prefix(std::min(end + 1, lines.size()));
        }
    }
    return text + "\nStato di uscita: " + parts.exitStatus;
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    CLI::App app{"sarvello-cli"};
    app.set_help_flag();  // our own, in Italian
    // What the parser found of each option.
    struct Given {
        CLI::Option* option = nullptr;
        // Only a place for the parser to write: whether a flag was given is read from the option's
        // count.
        bool flag = false;
        std::string value;
        std::vector<std::string> values;
    };
    // Entry i belongs to OPTIONS[i] in every loop below. The parser keeps references to these
    // members, so the array must neither move nor end before the parse.
    std::array<Given, std::size(OPTIONS)> given;
    // A list option would by default also swallow the arguments after its value;
    // allow_extra_args(false) makes "--passenger-category A DB OUT" take A alone and leave the
    // other two positional.
    for (std::size_t i = 0; i < given.size(); ++i) {
        const CliOption& declared = OPTIONS[i];
        const std::string names(declared.names);
        if (declared.value.empty())
            given[i].option = app.add_flag(names, given[i].flag);
        else if (declared.repeatable)
            given[i].option = app.add_option(names, given[i].values)->allow_extra_args(false);
        else
            given[i].option = app.add_option(names, given[i].value);
    }
    std::vector<std::string> positionals;
    // Takes any number of arguments, because the right number depends on the mode, known only
    // after the parse.
    app.add_option("arguments", positionals);

    ParsedCommandLine result;
    // Must precede the parse, where CLI11 would accept "--quiet=no" as a flag set to false.
    result.error = flagGivenAValue(argc, argv);
    if (!result.error.empty()) return result;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        result.error = italianParseError(app, e);
        return result;
    }

    // Filled apart from the result, which receives it only when nothing was refused.
    CliOptions options;
    // With several modes given, the one with the greatest enumerator value wins, so the order of
    // Mode is a precedence; reordering it would change which refusals in the table take effect.
    for (std::size_t i = 0; i < given.size(); ++i)
        if (given[i].option->count() > 0) options.mode = std::max(options.mode, OPTIONS[i].selects);
    // Returns before the count and the refusals are checked, so "--help" works without arguments
    // or beside options of another mode.
    if (options.mode == Mode::Help || options.mode == Mode::Version) {
        result.options = options;
        return result;
    }
    bool refused = positionals.size() != argumentsOf(options.mode);
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i].option->count() == 0 || !(OPTIONS[i].refusedIn & modeBit(options.mode)))
            continue;
        // A conversion refuses only what belongs to the comparison.
        if (options.mode == Mode::Convert) {
            // Returned ahead of a wrong count, so "--all" without "--diff" is named even when
            // arguments are also missing.
            result.error = std::string(OPTIONS[i].names) + " vale soltanto con --diff";
            return result;
        }
        refused = true;
    }
    if (refused) {
        result.error = refusal(options.mode, positionals.size());
        return result;
    }
    // The count checked above makes these indexes valid: one argument for Check and
    // ListCategories, two for the others.
    if (options.mode == Mode::Check) {
        options.checkDir = positionals[0];
    } else if (options.mode == Mode::Diff) {
        options.oldDir = positionals[0];
        options.newDir = positionals[1];
    } else
        options.database = positionals[0];
    if (options.mode == Mode::Convert) options.outputDir = positionals[1];

    // Values are applied in the table's order, not the command line's: with both a bad date and an
    // empty report path, the date's error is the one told.
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i].option->count() == 0) continue;
        if (OPTIONS[i].sets) options.*OPTIONS[i].sets = true;
        if (!OPTIONS[i].apply) continue;
        std::vector<std::string> values{given[i].value};
        if (OPTIONS[i].repeatable) values = given[i].values;
        for (const std::string& value : values)
            if (std::string error = OPTIONS[i].apply(options, value); !error.empty()) {
                result.error = error;
                return result;
            }
    }
    result.options = options;
    return result;
}

}  // namespace sarvello::cli
