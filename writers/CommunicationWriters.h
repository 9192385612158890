#pragma once
// The Comvex communication: its files in the order they are written, each
// with its writer and how it is read back. Each writer creates its file in the folder, reports its own
// failure with the caption "Esportazione comunicazione Comvex" and returns 1
// or 0.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "model/Timetable.h"
#include "platform/Feedback.h"
#include "writers/ReadBack.h"
#include "writers/RecordLayouts.h"
#include "writers/SummarySheet.h"

namespace sarvello {

class OutputFolder;
class FileLane;

struct WriterContext {
    std::filesystem::path folder;
    const Timetable& timetable;
    int numberChangeMode;
    int nonPassengerMode;
    std::chrono::year_month_day creationDate;  // written into LV_PROTO.TXT
    Feedback& feedback;
    // The run's folder, holding the files until all are written; without it
    // a writer puts its one file in place itself.
    OutputFolder* output = nullptr;
    // Set when the file is written beside the others (SideBySide.h).
    FileLane* lane = nullptr;
};

int writeProtocolFile(const WriterContext& context);
int writeCadenceFile(const WriterContext& context);
int writeCalendarFile(const WriterContext& context);
int writeTrainHeaderFile(const WriterContext& context);
int writeTrainDetailFile(const WriterContext& context);
int writeExtendedDetailFile(const WriterContext& context);
int writePeriodFile(const WriterContext& context);
int writeSummarySheet(const WriterContext& context);

using CommunicationWriter = int (*)(const WriterContext&);

// What a writer's progress bar counts, in the whole Timetable.
enum class ProgressUnit { None, PeriodDays, Trains, Transits, RunningDays };

struct CommunicationFile {
    std::string_view name;
    CommunicationWriter writer;
    ProgressUnit progress;
    FileReading reading;
};

inline constexpr std::array COMMUNICATION_FILES = {
    CommunicationFile{"LV_PROTO.TXT", writeProtocolFile, ProgressUnit::None,
                      FileReading::records(PROTOCOL_RECORD, RecordRole::Protocol)},
    CommunicationFile{"LV_CADEN.TXT", writeCadenceFile, ProgressUnit::None,
                      FileReading::records(CADENCE_RECORD, RecordRole::Cadences)},
    CommunicationFile{"LV_CALEN.TXT", writeCalendarFile, ProgressUnit::PeriodDays,
                      FileReading::records(CALENDAR_RECORD, RecordRole::Calendar)},
    CommunicationFile{"LV_HDORA.TXT", writeTrainHeaderFile, ProgressUnit::Trains,
                      FileReading::records(TRAIN_HEADER_RECORD, RecordRole::TrainHeaders)},
    CommunicationFile{"LV_DTORA.TXT", writeTrainDetailFile, ProgressUnit::Transits,
                      FileReading::records(TRAIN_DETAIL_RECORD, RecordRole::Transits)},
    CommunicationFile{"LV_DTORA_DERVA.TXT", writeExtendedDetailFile, ProgressUnit::Transits,
                      FileReading::records(EXTENDED_DETAIL_RECORD, RecordRole::Transits)},
    CommunicationFile{"LV_PERIOD.TXT", writePeriodFile, ProgressUnit::RunningDays,
                      FileReading::records(PERIOD_RECORD, RecordRole::RunningDays)},
    CommunicationFile{"FoglioRiepilogo.TXT", writeSummarySheet, ProgressUnit::Trains,
                      FileReading::sheet(SUMMARY_COLUMNS, summarySheetHeader)},
};

// The names alone, in the same order.
inline constexpr auto COMMUNICATION_FILE_NAMES = [] {
    std::array<std::string_view, COMMUNICATION_FILES.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = COMMUNICATION_FILES[i].name;
    return names;
}();

// The entry of the file that writer writes; at compile time a writer
// outside the table stops the build.
constexpr const CommunicationFile& communicationFile(CommunicationWriter writer) {
    for (const CommunicationFile& file : COMMUNICATION_FILES)
        if (file.writer == writer) return file;
    throw std::invalid_argument("a writer outside the communication");
}

// The entry of the file of that name, or nullptr.
constexpr const CommunicationFile* findCommunicationFile(std::string_view name) {
    for (const CommunicationFile& file : COMMUNICATION_FILES)
        if (file.name == name) return &file;
    return nullptr;
}

// The first fixed-width file whose records stand for role; at compile time a
// role no file has stops the build.
constexpr const CommunicationFile& fileOfRole(RecordRole role) {
    for (const CommunicationFile& file : COMMUNICATION_FILES)
        if (file.reading.form() == FileReading::Form::Records && file.reading.role() == role)
            return file;
    throw std::invalid_argument("no file of the communication has that role");
}

// The number of units in the Timetable; -1 for ProgressUnit::None.
std::int64_t countProgressUnits(ProgressUnit unit, const Timetable& timetable);

}  // namespace sarvello
