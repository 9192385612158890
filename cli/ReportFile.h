#pragma once
// The file --report writes: every row the conversion left out, as JSON.
// The path comes from the command line, so it is checked before the run and
// written under a temporary name, put in place only when whole.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "model/LeftOutReport.h"

namespace sarvello::cli {

nlohmann::ordered_json reportJson(const LeftOutReport& report);

// Why the report may not go to path (Italian), or nothing: it must not be
// the database, a file the run writes in the output folder, a
// folder, a link or a special file, and its folder must exist.
struct ReportPathProblem {
    std::string text;
    bool usage;  // a bad argument, not a failure of the system
};
std::optional<ReportPathProblem> reportPathProblem(const std::filesystem::path& path,
                                                   const std::filesystem::path& database,
                                                   const std::filesystem::path& outputDir);

// Writes the report to path; false with the reason (Italian) when it could
// not, and then path is as it was.
bool writeReportFile(const std::filesystem::path& path, const LeftOutReport& report,
                     std::string& error);

}  // namespace sarvello::cli
