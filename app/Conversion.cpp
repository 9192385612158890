#include "app/Conversion.h"

#include "app/Messages.h"
#include "db/DatabaseReader.h"
#include "writers/CommunicationWriters.h"

namespace sarvello {

int loadTimetable(const std::filesystem::path& databasePath, Timetable& timetable,
                  Feedback& feedback) {
    feedback.beginProgress();
    DatabaseReader reader(feedback);
    if (!reader.openDatabase(databasePath)) {
        feedback.endProgress();
        return 0;
    }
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
    feedback.endProgress();
    const bool closed = reader.closeDatabase();
    return closed && !failed ? 1 : 0;
}

int generateCommunication(const Timetable& timetable, const std::filesystem::path& folder,
                          int numberChangeMode, int nonPassengerMode,
                          std::chrono::year_month_day creationDate, Feedback& feedback) {
    if (numberChangeMode == 1)
        feedback.showMessage(messages::NUMBER_CHANGES_IGNORED, MessageCaption::Application,
                             MessageIcon::Warning);
    feedback.beginProgress();
    const WriterContext context{folder,           timetable,    numberChangeMode,
                                nonPassengerMode, creationDate, feedback};
    int result = 1;
    for (const CommunicationFile& file : COMMUNICATION_FILES) {
        if (file.writer(context) != 1) {
            result = 0;
            break;
        }
    }
    feedback.endProgress();
    return result;
}

}  // namespace sarvello
