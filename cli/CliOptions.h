#pragma once
// The batch program's command line:
//   sarvello-cli DATABASE OUTPUT_DIR [options]
//   sarvello-cli --list-categories DATABASE
//   sarvello-cli --check DIR
//   sarvello-cli --diff OLD_DIR NEW_DIR [--all] [--report FILE]
//   sarvello-cli --help | --version
// Each option is declared once, in CliOptions.cpp; the parser, the help and
// the modes that refuse it all follow from that declaration.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvello::cli {

// Given together, the later mode wins: --help over --version over --diff
// over --check over --list-categories over a conversion.
enum class Mode { Convert, ListCategories, Check, Diff, Version, Help };

struct CliOptions {
    Mode mode = Mode::Convert;
    std::string database;
    std::string outputDir;
    std::string checkDir;                          // the communication folder to check
    std::string oldDir;                            // --diff: the communication sent before
    std::string newDir;                            // and the one compared with it
    bool all = false;                              // --diff: every train of each kind listed
    std::vector<std::string> passengerCategories;  // UTF-8, as typed
    bool includeNonPassenger = false;
    bool handleNumberChanges = false;
    bool quiet = false;
    std::string reportFile;  // --report: where the JSON (left-out rows, or the comparison) goes
    std::optional<std::chrono::year_month_day> creationDate;
};

// The options, or the reason they are not usable (Italian, one line).
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    std::string error;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// YYYYMMDD naming a real day, or nothing.
std::optional<std::chrono::year_month_day> parseCompactDate(const std::string& text);

// The parts of the help, which the manual page shows too.
struct OptionHelp {
    std::string_view name;   // the first of its names
    std::string_view value;  // its value's name; empty for a flag
    std::string_view help;   // its lines
};
struct HelpParts {
    std::vector<std::string> usage;  // the command lines, one each
    std::string description;         // lines ended by '\n'
    std::vector<OptionHelp> options;  // in the order of the help
    std::string exitStatus;          // lines ended by '\n'
};
HelpParts helpParts();

// What --help prints.
std::string helpText();

}  // namespace sarvello::cli
