#pragma once
// The two drivers of a run: load the database into the Timetable, then write
// the communication files. Both return 1 or 0 and report their failures
// through the feedback, as every query and writer does.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "model/LeftOutReport.h"
#include "model/Timetable.h"
#include "platform/Feedback.h"

namespace sarvello {

// Opens the database read-only, runs the five queries in order and closes it.
// 1 when every query loaded its rows or found none; 0 when opening, a query
// or closing failed (each has said why), and the Timetable is then not whole.
// With leftOut, a whole load also lists there the rows it could not take as
// they stand (in the order of their reasons), and fails, saying which
// tables did it, when the joins left out every train.
int loadTimetable(const std::filesystem::path& databasePath, Timetable& timetable,
                  Feedback& feedback, LeftOutReport* leftOut = nullptr);

// The parameters of one writing of the communication, built once by each
// program: the desktop from its dialogs, the batch program from its
// command line.
struct RunParameters {
    std::filesystem::path folder = {};    // where the files go
    std::filesystem::path database = {};  // the file converted, never overwritten
    int numberChangeMode = 0;             // 1: asked for, and told that it is ignored
    int nonPassengerMode = 1;             // 1: trains of non-passenger categories left out
    std::chrono::year_month_day creationDate = {};  // written into LV_PROTO.TXT
    Feedback& feedback;
};

// Writes every communication file into run.folder; they replace the old
// ones together, once all are whole, or the folder stays as it was (the
// first writer that fails ends the run). With numberChangeMode 1 it first
// shows the warning that the option is ignored.
int generateCommunication(const Timetable& timetable, const RunParameters& run);

// Finishes in run.folder what a killed run left there (its commit, or its
// temporaries), as generateCommunication does before it writes: for a
// program that knows the folder before it reads the database. 1, or 0 after
// the message (the folder in use by another run, say).
int finishInterruptedRun(const RunParameters& run);

// The number of files in a communication.
std::size_t communicationFileCount();

// Whether a file of that name in the output folder is one a run writes (a
// communication file, its temporary or old copy, the folder's lock), ignoring
// letter case.
bool isFileOfTheRun(std::string_view name);

}  // namespace sarvello
