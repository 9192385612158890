// libFuzzer entry over values rather than bytes: the fuzzer's input picks
// cells of a small generated timetable and what to put in them (nulls,
// extreme numbers, dates at the calendar's ends, texts of odd bytes, running
// vectors of any length), the JET writer stores it, and the whole load and
// the communication files run on it. A sound file of hostile values must end in a
// run that writes its files or in a failure message; never a crash.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Conversion.h"
#include "app/LeftOutSummary.h"
#include "tests/support/RecordingFeedback.h"
#include "tools/generator/TimetableGenerator.h"
#include "tools/jet/JetWriter.h"

namespace {

using nlohmann::json;

// The first trains of the sample with every row of the other tables kept
// small: values matter here, not volume.
const json& baseTimetable() {
    static const json base = [] {
        json d = sarvello::generator::sampleTimetable();
        for (auto& [name, table] : d["tables"].items()) {
            json& rows = table["rows"];
            if (rows.size() > 12) rows.erase(rows.begin() + 12, rows.end());
        }
        return d;
    }();
    return base;
}

std::string text(FuzzedDataProvider& in, std::size_t maxLength) {
    // Windows-1252 letters as UTF-8, so that the writer takes them: ASCII and
    // the Latin-1 range.
    std::string out;
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, maxLength);
    for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        const auto c = in.ConsumeIntegralInRange<unsigned>(1, 0xFF);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

json value(FuzzedDataProvider& in, const json& column) {
    if (in.ConsumeIntegralInRange<int>(0, 9) == 0) return nullptr;
    const std::string type = column["type"];
    if (type == "LONG") {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                return in.ConsumeIntegralInRange<std::int32_t>(-200, 200000);
            case 1:
                return in.PickValueInArray({INT32_MIN, INT32_MAX, -1, 0, 86399, 86400, 172800});
            default:
                return in.ConsumeIntegral<std::int32_t>();
        }
    }
    if (type == "DATETIME") {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d",
                      in.ConsumeIntegralInRange(100, 9999), in.ConsumeIntegralInRange(1, 12),
                      in.ConsumeIntegralInRange(1, 28), in.ConsumeIntegralInRange(0, 23),
                      in.ConsumeIntegralInRange(0, 59), in.ConsumeIntegralInRange(0, 59));
        return buffer;
    }
    if (type == "TEXT") return text(in, column.value("size", 255));
    if (type == "MEMO") {
        if (in.ConsumeBool()) return text(in, 3000);
        std::string vector(in.ConsumeIntegralInRange<std::size_t>(0, 3000), '1');
        for (char& c : vector) c = in.ConsumeBool() ? '1' : '0';
        return vector;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    json d = baseTimetable();
    std::vector<std::string> names;
    for (auto& [name, table] : d["tables"].items()) names.push_back(name);
    for (int edits = 0; edits < 64 && in.remaining_bytes() > 0; ++edits) {
        json& table =
            d["tables"][names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)]];
        json& rows = table["rows"];
        if (rows.empty()) continue;
        const auto r = in.ConsumeIntegralInRange<std::size_t>(0, rows.size() - 1);
        if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
            rows.push_back(rows[r]);  // a duplicate row
            continue;
        }
        const json& columns = table["columns"];
        const auto c = in.ConsumeIntegralInRange<std::size_t>(0, columns.size() - 1);
        rows[r][c] = value(in, columns[c]);
    }

    static const std::filesystem::path database =
        "/dev/shm/sarvello-value-fuzz-" + std::to_string(getpid()) + ".mdb";
    try {
        jet::writeDatabase(d, database);
    } catch (const jet::JetError&) {
        return 0;  // not a database the writer makes; nothing to read
    }
    sarvello::Timetable timetable;
    sarvello::testing::RecordingFeedback feedback;
    sarvello::LeftOutReport leftOut;  // as the programs load, listing what is left out
    if (sarvello::loadTimetable(database, timetable, feedback, &leftOut) == 1) {
        sarvello::leftOutSummary(leftOut);
        const std::filesystem::path folder =
            "/dev/shm/sarvello-value-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
        using namespace std::chrono;
        sarvello::generateCommunication(timetable, {.folder = folder,
                                                    .database = database,
                                                    .nonPassengerMode = 0,
                                                    .creationDate = {year{2026}, month{1}, day{15}},
                                                    .feedback = feedback});
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    } else if (feedback.messages.empty()) {
        std::abort();  // a failed load must say so
    }
    std::filesystem::remove(database);
    return 0;
}
