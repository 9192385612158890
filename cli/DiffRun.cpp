// sarvello-cli --diff: the two folders checked first, each finding printed;
// then compared, told on the terminal and, with --report, written as JSON.

#include "cli/DiffRun.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "check/CommunicationDiff.h"
#include "check/FolderCheck.h"
#include "cli/DiffOutput.h"
#include "cli/FindingLine.h"
#include "cli/ReportFile.h"
#include "cli/TerminalText.h"

namespace sarvello::cli {
namespace {

namespace fs = std::filesystem;

// For messages: a path can hold control characters, which must not reach the terminal as they are.
std::string quoted(const std::string& path) {
    return "\"" + visibleOnTerminal(path, LineBreaks::Shown) + "\"";
}

// Checks a folder, printing its findings; whether it has none.
bool checkedClean(const std::string& folder, std::FILE* out) {
    // The findings are printed as the check hands them over, each with the folder before its file
    // name, since two folders are checked in one run and their files bear the same names.
    const std::int64_t count = checkCommunicationFolder(
        folder, [&](const Finding& finding) { printFinding(out, finding, folder); });
    if (count > 0)
        std::fprintf(
            out, count == 1 ? "%s: %lld problema trovato.\n" : "%s: %lld problemi trovati.\n",
            visibleOnTerminal(folder, LineBreaks::Shown).c_str(), static_cast<long long>(count));
    return count == 0;
}

// The cheap refusals come first: folders that exist, then a usable report path, and only then the
// two checks, the comparison, the printing and the report. Each failure on the way gives
// EXIT_NOT_COMPARED, so that 0 and 1 keep their meaning for scripts.
int compareChecked(const CliOptions& options, TerminalFeedback& feedback, std::FILE* out) {
    for (const std::string& folder : {options.oldDir, options.newDir}) {
        // With an error_code the test does not throw: a folder that cannot be looked up counts as
        // not being one.
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            feedback.note("sarvello-cli: la cartella " + quoted(folder) +
                          " non esiste o non è una cartella");
            return EXIT_NOT_COMPARED;
        }
    }
    // Tested against both folders, so that the report replaces no file of either communication.
    // There is no database in this mode, hence the empty path.
    if (!options.reportFile.empty())
        for (const std::string& folder : {options.oldDir, options.newDir})
            if (const auto problem = reportPathProblem(options.reportFile, {}, folder)) {
                feedback.note("sarvello-cli: " + problem->text);
                return EXIT_NOT_COMPARED;
            }
    // Both checks run before either result is looked at, so the user sees the findings of both
    // folders in one go; joining the calls with && would skip the second.
    const bool oldClean = checkedClean(options.oldDir, out);
    const bool newClean = checkedClean(options.newDir, out);
    if (!oldClean || !newClean) {
        // At least one folder has findings here, so if either is clean exactly one is at fault and
        // the singular is right.
        feedback.note("sarvello-cli: le comunicazioni non si possono confrontare: " +
                      std::string(oldClean || newClean ? "una cartella ha" : "le cartelle hanno") +
                      " problemi (sopra)");
        return EXIT_NOT_COMPARED;
    }
    CommunicationDifference difference;
    try {
        difference = compareCommunications(options.oldDir, options.newDir);
    } catch (const std::runtime_error& e) {
        feedback.note(std::string("sarvello-cli: ") + e.what());
        return EXIT_NOT_COMPARED;
    }
    printDifference(difference, {.quiet = options.quiet, .all = options.all}, out);
    if (!options.reportFile.empty()) {
        std::string error;
        const bool written = writeReportFile(
            options.reportFile,
            [&](const ReportPieceWriter& write) {
                // writeDifferenceJson takes a writer that returns nothing and cannot be stopped,
                // so a failure is remembered in ok. Later pieces are then produced but no longer
                // written.
                bool ok = true;
                writeDifferenceJson(difference,
                                    [&](std::string_view piece) { ok = ok && write(piece); });
                return ok;
            },
            error);
        // The comparison is already on the terminal by now, yet a report that was asked for and
        // not written still makes the run a failure.
        if (!written) {
            feedback.note("sarvello-cli: il resoconto " + quoted(options.reportFile) +
                          " non è stato scritto: " + error);
            return EXIT_NOT_COMPARED;
        }
    }
    return difference.same() ? EXIT_SAME : EXIT_DIFFERENT;
}

}  // namespace

// Catches just the lack of memory, wherever it happens in compareChecked; other exceptions go on
// to the caller.
int compareFolders(const CliOptions& options, TerminalFeedback& feedback, std::FILE* out) {
    try {
        return compareChecked(options, feedback, out);
    } catch (const std::bad_alloc&) {
        // Never the status of two communications found different.
        feedback.note("sarvello-cli: memoria insufficiente per il confronto");
        return EXIT_NOT_COMPARED;
    }
}

}  // namespace sarvello::cli
