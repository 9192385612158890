#include "cli/BatchRun.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/CategoryOrder.h"
#include "app/Conversion.h"
#include "app/LeftOutSummary.h"
#include "app/Messages.h"
#include "check/FolderCheck.h"
#include "cli/DiffRun.h"
#include "cli/FindingLine.h"
#include "cli/IcuCategoryCollation.h"
#include "cli/LibraryOutput.h"
#include "cli/ReportFile.h"
#include "cli/TerminalText.h"
#include "platform/Clock.h"
#include "platform/PendingFiles.h"
#include "platform/FaultPoint.h"
#include "platform/SystemReason.h"
#include "platform/Text1252.h"

namespace sarvello::cli {
namespace {

// What an interrupted conversion says: what it has put in place so far.
constexpr const char* FOLDER_UNCHANGED =
    "sarvello-cli: interrotto; la cartella di uscita è come prima.\n";
constexpr const char* COMMUNICATION_WRITTEN =
    "sarvello-cli: interrotto; la comunicazione è stata scritta.\n";
constexpr const char* REPORT_NOT_WRITTEN =
    "sarvello-cli: interrotto; la comunicazione è stata scritta, il resoconto no.\n";
constexpr const char* BOTH_WRITTEN =
    "sarvello-cli: interrotto; la comunicazione e il resoconto sono stati scritti.\n";

// What a load fills: for a national timetable, memory in very many small pieces.
struct Loaded {
    Timetable timetable;
    LeftOutReport leftOut;
};

// Where a run that ends the process keeps what it loaded, reachable to the
// end (a leak checker then does not count it as lost).
Loaded* keptToTheEnd = nullptr;

// What a load fills, for one run. A run that returns normally in a process
// about to end leaves it standing: by then the communication is written and
// in place, the files closed and the folder's lock gone, and nothing else
// reads it. Unwinding frees it, since a failure may be memory running out.
class RunMemory {
  public:
    explicit RunMemory(AfterTheRun after) : loaded_(std::make_unique<Loaded>()), after_(after) {}
    ~RunMemory() {
        if (after_ == AfterTheRun::ProcessEnds && std::uncaught_exceptions() == 0) {
            delete keptToTheEnd;  // one run to a process: nothing there
            keptToTheEnd = loaded_.release();
        }
    }
    RunMemory(const RunMemory&) = delete;
    RunMemory& operator=(const RunMemory&) = delete;

    Timetable& timetable() { return loaded_->timetable; }
    LeftOutReport& leftOut() { return loaded_->leftOut; }

  private:
    std::unique_ptr<Loaded> loaded_;
    AfterTheRun after_;
};

bool isPresent(const Timetable& timetable, const std::string& category) {
    return std::any_of(timetable.presentCategories.begin(), timetable.presentCategories.end(),
                       [&](const CategoryEntry& e) { return e.categoryText == category; });
}

// The present category that equals text ignoring case, if any: what the user
// probably meant.
const CategoryEntry* likelyMeant(const CategoryCollation& order, const Timetable& timetable,
                                 const std::string& text) {
    for (const auto& entry : timetable.presentCategories)
        if (sameButForCase(order, entry.categoryText, text)) return &entry;
    return nullptr;
}

// The chosen categories as the parameters dialog leaves them: each once
// (letter case ignored), sorted ignoring case.
void choosePassengerCategories(const CliOptions& options, Timetable& timetable,
                               TerminalFeedback& feedback) {
    const IcuCategoryCollation order;
    std::vector<std::string> chosen;
    for (const std::string& typed : options.passengerCategories) {
        const std::string category = fromUtf8(typed);
        if (!isPresent(timetable, category)) {
            std::string warning = "sarvello-cli: attenzione: la categoria \"" + typed +
                                  "\" non è presente nel database";
            if (const CategoryEntry* meant = likelyMeant(order, timetable, category))
                warning += " (forse \"" + toUtf8(meant->categoryText) + "\"?)";
            feedback.note(warning);
        }
        const bool repeated = std::any_of(chosen.begin(), chosen.end(), [&](const std::string& c) {
            return sameButForCase(order, c, category);
        });
        if (!repeated) togglePassengerCategory(order, chosen, category);
    }
    timetable.clearPassengerCategories();
    for (const std::string& category : chosen) timetable.addPassengerCategory(category);
}

// The load, with libmdb's own prints kept off the terminal.
int load(const CliOptions& options, Timetable& timetable, TerminalFeedback& feedback,
         LeftOutReport* leftOut) {
    const LibraryOutputDropped dropped;
    faultPoint("reading-database");
    return loadTimetable(options.database, timetable, feedback, leftOut);
}

int listCategories(const CliOptions& options, TerminalFeedback& feedback, std::FILE* out,
                   AfterTheRun after) {
    RunMemory memory(after);
    const Timetable& timetable = memory.timetable();
    // Kept for the load to tell trains all left out from none in the database.
    if (load(options, memory.timetable(), feedback, &memory.leftOut()) != 1) return EXIT_FAILED;
    for (const auto& entry : timetable.presentCategories)
        std::fprintf(out, "%s\n",
                     visibleOnTerminal(toUtf8(entry.categoryText), LineBreaks::Shown).c_str());
    return EXIT_CONVERTED;
}

// The parameters of the run, as the command line gives them.
RunParameters runParametersOf(const CliOptions& options, Feedback& feedback) {
    return {.folder = options.outputDir,
            .database = options.database,
            .numberChangeMode = options.handleNumberChanges ? 1 : 0,
            .nonPassengerMode = options.includeNonPassenger ? 0 : 1,
            .creationDate = options.creationDate.value_or(localToday()),
            .feedback = feedback};
}

// After the commit the communication is whole and in place, whatever fails
// here: the words say so and name what is missing, with exit status 1.
int afterTheCommit(const CliOptions& options, const Timetable& timetable, int nonPassengerMode,
                   LeftOutReport& leftOut, TerminalFeedback& feedback) {
    const bool reported = !options.reportFile.empty();
    try {
        faultPoint("communication-placed");
        feedback.showMessage(messages::GENERATION_SUCCEEDED, MessageCaption::Application,
                             MessageIcon::Information);
        if (!options.quiet || reported)
            noteNonPassengerTrains(timetable, nonPassengerMode, leftOut);
        if (!options.quiet)
            for (const std::string& line : leftOutSummary(leftOut)) feedback.noteLine(line);
    } catch (const std::bad_alloc&) {
        std::string missing = options.quiet ? "" : "l'elenco delle righe escluse";
        if (reported)
            missing += (missing.empty() ? "il resoconto \"" : " e il resoconto \"") +
                       options.reportFile + "\"";
        feedback.note(missing.empty() ? "sarvello-cli: la comunicazione è stata scritta; "
                                        "memoria insufficiente"
                                      : "sarvello-cli: la comunicazione è stata scritta, ma " +
                                            missing + " no: memoria insufficiente");
        return EXIT_FAILED;
    }
    if (reported) {
        std::string error;
        if (!writeReportFile(options.reportFile, leftOut, error)) {
            feedback.note(reportNotWritten(options.reportFile, error));
            return EXIT_FAILED;
        }
        setInterruptNotices(FOLDER_UNCHANGED, BOTH_WRITTEN);
    }
    return EXIT_CONVERTED;
}

int convert(const CliOptions& options, TerminalFeedback& feedback, AfterTheRun after) {
    const RunParameters run = runParametersOf(options, feedback);
    const bool reported = !options.reportFile.empty();
    setInterruptNotices(FOLDER_UNCHANGED, reported ? REPORT_NOT_WRITTEN : COMMUNICATION_WRITTEN);
    if (run.nonPassengerMode == 1 && options.passengerCategories.empty()) {
        feedback.note(messages::EMPTY_COMMUNICATION_REFUSED);
        return EXIT_USAGE;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(options.outputDir, error)) {
        feedback.note("sarvello-cli: la cartella di uscita \"" + options.outputDir +
                      "\" non esiste o non è una cartella");
        return EXIT_FAILED;
    }

    if (!options.reportFile.empty()) {
        if (const auto problem =
                reportPathProblem(options.reportFile, options.database, options.outputDir)) {
            feedback.note("sarvello-cli: " + problem->text);
            return problem->usage ? EXIT_USAGE : EXIT_FAILED;
        }
    }
    // A killed run's commit is finished before anything else, even should the load fail.
    if (finishInterruptedRun(run) != 1) return EXIT_FAILED;

    RunMemory memory(after);
    Timetable& timetable = memory.timetable();
    LeftOutReport& leftOut = memory.leftOut();
    if (load(options, timetable, feedback, &leftOut) != 1) return EXIT_FAILED;
    choosePassengerCategories(options, timetable, feedback);
    // None of the named categories is in the database: the same empty
    // communication that the refusal above prevents.
    const auto& chosen = timetable.passengerCategories;
    if (run.nonPassengerMode == 1 &&
        std::none_of(chosen.begin(), chosen.end(), [&](const CategoryEntry& e) {
            return isPresent(timetable, e.categoryText);
        })) {
        feedback.note(messages::EMPTY_COMMUNICATION_REFUSED);
        return EXIT_USAGE;
    }

    if (generateCommunication(timetable, run) != 1) return EXIT_FAILED;
    return afterTheCommit(options, timetable, run.nonPassengerMode, leftOut, feedback);
}

// Prints every finding of the folder and their count.
int checkFolder(const CliOptions& options, TerminalFeedback& feedback, std::FILE* out) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.checkDir, error)) {
        feedback.note("sarvello-cli: la cartella da controllare \"" + options.checkDir +
                      "\" non esiste o non è una cartella");
        return EXIT_USAGE;
    }
    const std::int64_t count =
        checkCommunicationFolder(options.checkDir,
                                 [&](const Finding& finding) { printFinding(out, finding); });
    if (count == 0)
        std::fputs("Nessun problema trovato.\n", out);
    else
        std::fprintf(out, count == 1 ? "%lld problema trovato.\n" : "%lld problemi trovati.\n",
                     static_cast<long long>(count));
    return count == 0 ? EXIT_CONVERTED : EXIT_FINDINGS;
}

int runMode(const CliOptions& options, TerminalFeedback& feedback, std::FILE* out,
            AfterTheRun after) {
    switch (options.mode) {
        case Mode::Help:
            std::fputs(helpText().c_str(), out);
            return EXIT_CONVERTED;
        case Mode::Version:
            std::fprintf(out, "sarvello-cli %s\n", SARVELLO_VERSION);
            return EXIT_CONVERTED;
        case Mode::ListCategories:
            return listCategories(options, feedback, out, after);
        case Mode::Check:
            return checkFolder(options, feedback, out);
        case Mode::Diff:
            return compareFolders(options, feedback, out);
        case Mode::Convert:
            break;
    }
    return convert(options, feedback, after);
}

// The status of a run whose output did not all reach its reader: a failure,
// which a comparison tells apart from two communications that differ.
int outputFailed(const CliOptions& options) {
    return options.mode == Mode::Diff ? EXIT_NOT_COMPARED : EXIT_FAILED;
}

}  // namespace

int runBatch(const CliOptions& options, TerminalFeedback& feedback, std::FILE* out,
             AfterTheRun after) {
    const int status = runMode(options, feedback, out, after);
    // What was printed must have reached its reader: a full disk or a
    // reader that went away fails the run, as any other write does.
    const bool flushed = std::fflush(out) == 0;
    const int cause = errno;
    if (!flushed || std::ferror(out)) {
        feedback.note("sarvello-cli: impossibile scrivere l'uscita" +
                      (flushed ? std::string() : ": " + systemReason(cause)));
        return outputFailed(options);
    }
    return feedback.writeFailed() ? outputFailed(options) : status;
}

}  // namespace sarvello::cli
