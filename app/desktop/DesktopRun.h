#pragma once
// One conversion, from the choice of the database to the final message, run
// over the main window; the window is closed at its end.

#include <filesystem>

#include "model/Timetable.h"

namespace sarvello::desktop {

class MainWindow;

// Asks for the output folder, then writes the communication there: 1 when
// every communication file was written, 0 when the user cancelled (no message) or a
// writer failed (it has said why).
int generateCommunication(MainWindow& window, const Timetable& timetable,
                          const std::filesystem::path& database, int numberChangeMode,
                          int nonPassengerMode);

void runConversion(MainWindow& window);

}  // namespace sarvello::desktop
