#include "app/Conversion.h"

#include <algorithm>
#include <set>
#include <string>

#include "app/LeftOutSummary.h"
#include "app/Messages.h"
#include "db/DatabaseReader.h"
#include "writers/CommunicationWriters.h"
#include "writers/OutputFolder.h"
#include "writers/SideBySide.h"

namespace sarvello {
namespace {

// When the joins of the train query left out every train of Treni, why
// (how many trains, and the tables that left them out); else empty. The
// categories and the trains are then in the database, only no train reaches
// the Timetable: that is what the user must be told, not that a category is
// missing.
std::string everyTrainLeftOut(const Timetable& timetable, const LeftOutReport& leftOut) {
    if (!timetable.trains().empty()) return "";
    std::set<std::string> trains;  // a train may be left out by several tables
    std::string tables;
    for (const LeftOutReason reason :
         {LeftOutReason::TrainCategoryMissing, LeftOutReason::TrainRunningMissing,
          LeftOutReason::TrainStationMissing}) {
        leftOut.forEach(reason, [&](const LeftOutRow& row) {
            std::string key;
            for (const auto& [column, value] : row.key) key += value.plain() + '\0';
            trains.insert(std::move(key));
        });
        if (leftOut.count(reason) > 0)
            tables += "\n" + std::string(reasonText(reason).description);
    }
    if (trains.empty()) return "";
    const std::string count = std::to_string(trains.size());
    return "Nessun treno letto dal database: " +
           (trains.size() == 1 ? "l'unico treno della tabella Treni è escluso"
                               : "tutti i " + count + " treni della tabella Treni sono esclusi") +
           "\ndai collegamenti con le altre tabelle.\n" + tables;
}

}  // namespace

std::size_t communicationFileCount() {
    return COMMUNICATION_FILES.size();
}

bool isFileOfTheRun(std::string_view name) {
    const auto upper = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    };
    std::string key = upper(name);
    if (key == upper(LOCK_FILE_NAME)) return true;
    for (std::string_view suffix : {TEMPORARY_SUFFIX, OLD_COPY_SUFFIX})
        if (key.ends_with(upper(suffix))) key.resize(key.size() - suffix.size());
    return std::any_of(COMMUNICATION_FILES.begin(), COMMUNICATION_FILES.end(),
                       [&](const CommunicationFile& file) { return upper(file.name) == key; });
}

int loadTimetable(const std::filesystem::path& databasePath, Timetable& timetable,
                  Feedback& feedback, LeftOutReport* leftOut) {
    feedback.beginProgress();
    DatabaseReader reader(feedback);
    if (!reader.openDatabase(databasePath)) {
        feedback.endProgress();
        return 0;
    }
    if (leftOut) reader.noteLeftOutRowsIn(*leftOut);
    // A query without rows leaves its part of the Timetable empty, and the
    // later ones still run; a query that failed has said why, and ends the
    // load: what was read so far is not a whole timetable.
    bool failed = false;
    using Query = QueryResult (DatabaseReader::*)(Timetable&);
    for (Query query : {&DatabaseReader::loadPeriod, &DatabaseReader::loadTrainHeaders,
                        &DatabaseReader::loadContractParameters, &DatabaseReader::loadNumberChanges,
                        &DatabaseReader::loadTransits}) {
        if ((reader.*query)(timetable) == QueryResult::Failed) {
            failed = true;
            break;
        }
    }
    if (!failed && leftOut) reader.findLeftOutRows(timetable);
    feedback.endProgress();
    const bool closed = reader.closeDatabase();
    if (!closed || failed) return 0;
    if (leftOut)
        if (const std::string why = everyTrainLeftOut(timetable, *leftOut); !why.empty()) {
            feedback.showMessage(why, MessageCaption::Application, MessageIcon::Error);
            return 0;
        }
    return 1;
}

int finishInterruptedRun(const RunParameters& run) {
    OutputFolder output(run.folder, run.feedback);
    return output.open({}, run.database) ? 1 : 0;
}

int generateCommunication(const Timetable& timetable, const RunParameters& run) {
    Feedback& feedback = run.feedback;
    if (run.numberChangeMode == 1)
        feedback.showMessage(messages::NUMBER_CHANGES_IGNORED, MessageCaption::Application,
                             MessageIcon::Warning);
    feedback.beginProgress();
    OutputFolder output(run.folder, feedback);
    const WriterContext context{
        run.folder, timetable, run.numberChangeMode, run.nonPassengerMode, run.creationDate,
        feedback,   &output};
    const bool written = output.open(COMMUNICATION_FILE_NAMES, run.database) &&
                         writeFiles(COMMUNICATION_FILES, context, writingThreads()) &&
                         output.commit();
    feedback.endProgress();
    return written ? 1 : 0;
}

}  // namespace sarvello
