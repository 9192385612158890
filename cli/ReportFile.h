#pragma once
// The file --report writes: every row the conversion left out, as JSON.
// The path comes from the command line, so it is checked before the run and
// written under a temporary name, put in place only when whole.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/LeftOutReport.h"

namespace sarvello::cli {

// Takes the next piece of a report's text; false when it could not.
using ReportPieceWriter = std::function<bool(std::string_view)>;

// Hands the report's JSON to write a piece at a time, as it is made, so
// that a report of any size takes a small buffer; false when write failed.
bool writeReportJson(const LeftOutReport& report, const ReportPieceWriter& write);
// The same as one text.
std::string reportJsonText(const LeftOutReport& report);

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
// not, memory running out among them, and then path is as it was and no
// temporary is left. The temporary is the run's own from the moment it is
// made: a signal meanwhile removes it.
bool writeReportFile(const std::filesystem::path& path, const LeftOutReport& report,
                     std::string& error);

// The same for any report: produce hands its text to the writer it is given
// a piece at a time, and returns false when a piece could not be written.
using ReportProducer = std::function<bool(const ReportPieceWriter&)>;
bool writeReportFile(const std::filesystem::path& path, const ReportProducer& produce,
                     std::string& error);

// The words for a report that could not be written, after the communication was.
std::string reportNotWritten(const std::filesystem::path& path, std::string_view why);

}  // namespace sarvello::cli
