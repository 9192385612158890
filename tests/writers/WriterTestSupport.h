#pragma once
// What the writer tests share: a temporary output folder, reading files back,
// and Timetables built through the model's own operations.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model/Timetable.h"
#include "support/RecordingFeedback.h"
#include "support/TempFolder.h"
#include "writers/CommunicationWriters.h"

namespace sarvello::testing {

inline constexpr std::chrono::year_month_day CREATION_DATE{
    std::chrono::year{2010}, std::chrono::month{12}, std::chrono::day{29}};

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The lines of a file whose every line ends with CR LF; a byte sequence that
// breaks that rule fails the test.
inline std::vector<std::string> crlfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "bytes after the last CR LF: " << bytes.substr(start);
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    for (const auto& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone CR or LF in " << line;
    return lines;
}

struct TrainSpec {
    std::int32_t number = 2345;
    std::string category = "Regionale";
    int fromYear = 2011, fromMonth = 1, fromDay = 10;
    int toYear = 2011, toMonth = 1, toDay = 12;
    std::string vector = std::string(364, '1');
    std::string originCode = "17001";
    std::string destinationCode = "17010";
    std::int32_t metres = 78500;
    std::int32_t departureSeconds = 6 * 3600 + 42 * 60;
    std::int32_t arrivalSeconds = 7 * 3600 + 57 * 60;
    std::string originName = "PORTO DI LEVANTE";
    std::string destinationName = "SAN LORENZO";
};

inline TrainRecord& addTrain(Timetable& timetable, const TrainSpec& s) {
    TrainHeaderValues v;
    v.trainNumber = s.number;
    v.category = s.category;
    v.validFromDay = s.fromDay;
    v.validFromMonth = s.fromMonth;
    v.validFromYear = s.fromYear;
    v.validToDay = s.toDay;
    v.validToMonth = s.toMonth;
    v.validToYear = s.toYear;
    v.runningVector = s.vector;
    v.originCode = s.originCode;
    v.destinationCode = s.destinationCode;
    v.metres = s.metres;
    v.departureSeconds = s.departureSeconds;
    v.arrivalSeconds = s.arrivalSeconds;
    v.originName = s.originName;
    v.destinationName = s.destinationName;
    return timetable.addTrain(v);
}

inline constexpr std::int32_t at(int hours, int minutes) {
    return hours * 3600 + minutes * 60;
}

// A transit with one time for both arrival and departure when only one matters.
inline void addTransit(TrainRecord& train, std::int32_t progr, std::string_view code,
                       std::string_view name, std::int32_t arrival, std::int32_t departure,
                       std::int32_t metres, char stopType = 'F') {
    train.addTransit(progr, code, name, arrival, departure, metres, stopType);
}

// The run's example: the period 12 December 2010 to 10 December 2011 and its
// first train, 2345 (one number change to 2346), Regionale, a passenger
// category under contract, PORTO DI LEVANTE 6:42 to SAN LORENZO 7:57, running
// on 10, 11 and 12 January 2011.
inline TrainRecord& addExampleTrain(Timetable& timetable) {
    TrainRecord& train = addTrain(timetable, TrainSpec{});
    ContractValues contract;
    contract.metres = 78500;
    contract.departureSeconds = at(6, 42);
    contract.arrivalSeconds = at(7, 57);
    contract.fromName = "PORTO DI LEVANTE";
    contract.toName = "SAN LORENZO";
    contract.fromCode = "17001";
    contract.toCode = "17010";
    train.setContract(contract);
    train.addNumberChange(2, "17003", 2346);
    addTransit(train, 1, "17001", "PORTO DI LEVANTE", at(6, 40), at(6, 42), 0);
    addTransit(train, 2, "17003", "Borgo Nuovo", at(6, 48), at(6, 49), 4500);
    addTransit(train, 3, "17010", "SAN LORENZO", at(7, 57), at(7, 59), 78500);
    return train;
}

inline void setExamplePeriod(Timetable& timetable) {
    timetable.setPeriod("20101212", "20111210");
}

inline WriterContext contextFor(const std::filesystem::path& folder, const Timetable& timetable,
                                Feedback& feedback, int nonPassengerMode = 0,
                                int numberChangeMode = 0) {
    return WriterContext{folder,           timetable,     numberChangeMode,
                         nonPassengerMode, CREATION_DATE, feedback};
}

inline int runWriter(CommunicationWriter writer, const std::filesystem::path& folder,
                     const Timetable& timetable, RecordingFeedback& feedback,
                     int nonPassengerMode = 0) {
    return writer(contextFor(folder, timetable, feedback, nonPassengerMode));
}

// The path of the file writer writes into folder.
inline std::filesystem::path fileOf(CommunicationWriter writer,
                                    const std::filesystem::path& folder) {
    return folder / communicationFile(writer).name;
}

// Writes one file with a fresh feedback and returns its bytes; the writer
// must succeed and report nothing.
inline std::string writeAndRead(CommunicationWriter writer, const Timetable& timetable,
                                int nonPassengerMode = 0) {
    TempFolder folder;
    RecordingFeedback feedback;
    EXPECT_EQ(runWriter(writer, folder.path(), timetable, feedback, nonPassengerMode), 1);
    EXPECT_TRUE(feedback.messages.empty());
    return readBytes(fileOf(writer, folder.path()));
}

// The lines of the file writer writes.
inline std::vector<std::string> linesOf(CommunicationWriter writer, const Timetable& timetable,
                                        int nonPassengerMode = 0) {
    return crlfLines(writeAndRead(writer, timetable, nonPassengerMode));
}

// The named field of each line of a fixed-width file whose fields all hold their width.
inline std::vector<std::string> fieldOfEachLine(CommunicationWriter writer,
                                                std::string_view fieldName,
                                                const Timetable& timetable,
                                                int nonPassengerMode = 0) {
    const RecordField& f = field(communicationFile(writer).reading.layout(), fieldName);
    std::vector<std::string> values;
    for (const std::string& line : linesOf(writer, timetable, nonPassengerMode))
        values.emplace_back(f.in(line));
    return values;
}

// A line from the named field to its end, whatever the fields before hold.
inline std::string fromField(const std::string& line, const RecordLayout& layout,
                             std::string_view fieldName) {
    return line.substr(field(layout, fieldName).offset);
}

}  // namespace sarvello::testing
