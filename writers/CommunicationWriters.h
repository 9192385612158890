#pragma once
// The eight writers of the Comvex communication, in the order they run. Each
// creates one file in the folder, reports its own failure with the caption
// "Esportazione comunicazione Comvex" and returns 1 or 0.

#include <array>
#include <chrono>
#include <filesystem>

#include "model/Timetable.h"
#include "platform/Feedback.h"

namespace sarvello {

struct WriterContext {
    std::filesystem::path folder;
    const Timetable& timetable;
    int numberChangeMode;
    int nonPassengerMode;
    std::chrono::year_month_day creationDate;  // written into LV_PROTO.TXT
    Feedback& feedback;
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

inline constexpr std::array<CommunicationWriter, 8> COMMUNICATION_WRITERS = {
    writeProtocolFile,    writeCadenceFile,        writeCalendarFile, writeTrainHeaderFile,
    writeTrainDetailFile, writeExtendedDetailFile, writePeriodFile,   writeSummarySheet,
};

}  // namespace sarvello
