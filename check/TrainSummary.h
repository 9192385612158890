#pragma once
// What the fixed-width files say of one train of LV_HDORA.TXT, kept while
// the folder is checked for the files read after them: the per-train files
// name their train by its sequence number, and the summary sheet's row of
// the train repeats its values. A part is known only when its records were
// read without finding.

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace sarvello {

inline constexpr std::int32_t NO_MINUTE = INT32_MIN;

// A text as a train's summary keeps it: a hash, compared with the hash of
// what another file holds of the same text.
inline std::size_t textHash(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// A field's text without the blanks that fill it.
inline std::string_view trailingBlanksOff(std::string_view text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct TrainSummary {
    std::int64_t sequence;
    std::int64_t days = 0;  // days in LV_PERIOD.TXT, however damaged their records

    // Its LV_HDORA.TXT record.
    bool described = false;
    bool contracted = false;
    std::uint8_t numberCount = 0;  // the train number, then up to two new numbers
    std::uint8_t categoryWidth = 0;
    std::array<std::int64_t, 3> numbers{};
    std::int64_t metres = 0, minutes = 0, contractMetres = 0, contractMinutes = 0;
    std::size_t category = 0;  // hashes of the category as cut to its field, of the stations
    std::size_t stations = 0;

    // Its transits.
    bool timed = true;
    bool hasTransits = false;
    std::int32_t departure = NO_MINUTE;  // of the first transit, when written
    std::int32_t arrival = NO_MINUTE;    // of the last transit with one written

    // Its running days; their counts per month are kept beside.
    bool daysClean = true;
    std::int64_t firstDay = INT64_MAX;
    std::int64_t lastDay = INT64_MIN;
};

}  // namespace sarvello
