#pragma once
// The batch program's command line:
//   sarvello-cli DATABASE OUTPUT_DIR [--passenger-category TEXT]... [--include-non-passenger]
//                [--handle-number-changes] [--creation-date YYYYMMDD] [--quiet]
//   sarvello-cli --list-categories DATABASE
//   sarvello-cli --help | --version

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sarvello::cli {

enum class Mode { Convert, ListCategories, Help, Version };

struct CliOptions {
    Mode mode = Mode::Convert;
    std::string database;
    std::string outputDir;
    std::vector<std::string> passengerCategories;  // UTF-8, as typed
    bool includeNonPassenger = false;
    bool handleNumberChanges = false;
    bool quiet = false;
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

extern const char* const HELP_TEXT;

}  // namespace sarvello::cli
