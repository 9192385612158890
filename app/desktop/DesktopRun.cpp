/*
 * Drives one conversion in sequence: choose the database, load it, confirm the parameters, choose
 * the output, write the files, then report. A step that fails or is cancelled skips the later
 * ones, and control still reaches the closing of the window. The Timetable and the report of
 * left-out rows live for the whole run: loading fills both, and the passenger option adds its
 * trains to the report only after the files are written.
 */
#include "app/desktop/DesktopRun.h"

#include <new>

#include "app/Conversion.h"
#include "app/LeftOutSummary.h"
#include "app/Messages.h"
#include "app/desktop/FileDialogs.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/ModalDialogs.h"
#include "app/desktop/ParametersDialog.h"
#include "platform/Clock.h"

namespace sarvello::desktop {
namespace {

constexpr const char* LEFT_OUT_LIST_OUT_OF_MEMORY =
    "L'elenco delle righe escluse non è disponibile: memoria insufficiente";

}  // namespace

int generateCommunication(MainWindow& window, const Timetable& timetable,
                          const std::filesystem::path& database, int numberChangeMode,
                          int nonPassengerMode) {
    const auto chosen = chooseOutputFile(&window);
    if (!chosen) return 0;
    const std::filesystem::path folder = outputFolderOf(*chosen);
    // Repaints the window once the file dialog is gone, before the long work of writing starts.
    window.redrawNow();
    const RunParameters run{.folder = folder,
                            .database = database,
                            .numberChangeMode = numberChangeMode,
                            .nonPassengerMode = nonPassengerMode,
                            .creationDate = localToday(),
                            .feedback = window};
    // The qualified name picks the driver shared with the batch program, not this function's own
    // overload.
    return sarvello::generateCommunication(timetable, run);
}

void runConversion(MainWindow& window) {
    Timetable timetable;
    LeftOutReport leftOut;
    const auto database = chooseDatabaseFile(&window);
    if (!database) {
        window.showMessage(messages::NO_DATABASE_CHOSEN, MessageCaption::Application,
                           MessageIcon::Error);
    } else {
        window.redrawNow();
        if (loadTimetable(*database, timetable, window, &leftOut) == 1) {
            int numberChangeMode = 0, nonPassengerMode = 1;
            bool confirmed = false;
            {
                // The inner block destroys the dialog before the writing starts. Both modes are
                // copied out first, and they are used only if the dialog was accepted.
                ParametersDialog dialog(&window, timetable);
                confirmed = execModal(dialog) == QDialog::Accepted;
                numberChangeMode = dialog.numberChangeMode();
                nonPassengerMode = dialog.nonPassengerMode();
            }
            if (confirmed && generateCommunication(window, timetable, *database, numberChangeMode,
                                                   nonPassengerMode) == 1) {
                // What was left out, if anything, behind the box's details.
                // The communication is in place by now: memory running out
                // here costs only the details, and they say so.
                std::string details;
                try {
                    // Must come before leftOutSummary, which would otherwise lack the line on
                    // non-passenger trains.
                    noteNonPassengerTrains(timetable, nonPassengerMode, leftOut);
                    for (const std::string& line : leftOutSummary(leftOut))
                        details += (details.empty() ? "" : "\n") + line;
                } catch (const std::bad_alloc&) {
                    // Replaces whatever lines were already joined, so a partial list is not shown
                    // as the whole.
                    details = LEFT_OUT_LIST_OUT_OF_MEMORY;
                }
                window.showDetailedMessage(messages::GENERATION_SUCCEEDED, details,
                                           MessageCaption::Application, MessageIcon::Information);
            }
        }
    }
    window.close();
}

}  // namespace sarvello::desktop
