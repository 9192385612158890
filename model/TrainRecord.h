#pragma once
// A train of the timetable with its route, contract, running days, number
// changes and timed passages. Texts are Windows-1252 bytes as read from the
// database, compared byte for byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Date.h"

namespace sarvello {

// A timed passage of a train at a station.
struct TransitRecord {
    std::int32_t progr;
    // Kept once for all transits by the timetable's text pool.
    std::string_view stationCode;
    std::string_view stationName;
    std::int32_t arrivalMinute;
    std::int32_t departureMinute;
    std::int32_t metres;
    std::int32_t stopTypeIsT;
};

// A change of train number from the transit with the same progr on.
struct NumberChangeRecord {
    std::int32_t progr;
    std::string fromStationCode;
    std::int32_t newNumber;
};

// The five values by which database rows name their train. The texts refer to
// storage owned by the caller for the duration of one lookup.
struct TrainKey {
    std::int32_t trainNumber;
    std::string_view originCode;
    std::string_view destinationCode;
    std::string_view validFrom;
    std::string_view validTo;
};

// The values a train header row gives to build a TrainRecord.
struct TrainHeaderValues {
    std::int32_t trainNumber = 0;
    std::string_view category;
    int validFromDay = 0, validFromMonth = 0, validFromYear = 0;
    int validToDay = 0, validToMonth = 0, validToYear = 0;
    std::string_view runningVector;
    std::string_view originCode;
    std::string_view destinationCode;
    std::int32_t metres = 0;
    std::int32_t departureSeconds = 0;
    std::int32_t arrivalSeconds = 0;
    std::string_view originName;
    std::string_view destinationName;
};

// The values of one contract row.
struct ContractValues {
    std::int32_t metres = 0;
    std::int32_t departureSeconds = 0;
    std::int32_t arrivalSeconds = 0;
    std::string_view fromName;
    std::string_view toName;
    std::string_view fromCode;
    std::string_view toCode;
};

class Timetable;
class TextPool;

struct TrainRecord {
    // Builds the record and computes its running days from the timetable's
    // period; its transits will keep their texts in the timetable's pool.
    TrainRecord(const TrainHeaderValues& values, const Timetable& timetable, TextPool& texts);

    std::int32_t trainNumber;
    std::string category;
    std::string originCode;
    std::string destinationCode;
    std::string validFrom;  // YYYY/MM/DD
    std::string validTo;    // YYYY/MM/DD
    std::int32_t metres;
    std::int32_t durationMinutes;
    std::int32_t contractMetres = 0;
    std::int32_t contractDurationMinutes = 0;
    std::int32_t hasContract = 0;
    std::string originName;
    std::string destinationName;
    std::string contractFromName;
    std::string contractToName;
    std::string contractFromCode;
    std::string contractToCode;
    std::int32_t contractDepartureMinute = -1;
    std::int32_t contractArrivalMinute = -1;
    std::vector<TrainDay> runningDays;
    std::vector<NumberChangeRecord> numberChanges;
    std::vector<TransitRecord> transits;
    TextPool* texts;  // the timetable's, for the transits' texts

    TrainKey key() const { return {trainNumber, originCode, destinationCode, validFrom, validTo}; }
    bool matchesKey(const TrainKey& key) const;

    void addTransit(std::int32_t progr, std::string_view stationCode, std::string_view stationName,
                    std::int32_t arrivalSeconds, std::int32_t departureSeconds, std::int32_t metres,
                    char stopTypeFirstChar);
    // Replaces every contract field, as a later row for the same train does.
    void setContract(const ContractValues& contract);
    void addNumberChange(std::int32_t progr, std::string_view fromStationCode,
                         std::int32_t newNumber);
};

// Negative, 0 or positive: number first, then the four texts as unsigned
// bytes, a text that begins another coming first.
int compareTrainKeys(const TrainKey& a, const TrainKey& b);

// "%04d/%02d/%02d", the form of validFrom and validTo.
std::string validityText(int year, int month, int day);

// Appends to days the dates of the period on which the vector says "1" and
// that lie inside the validity (inclusive).
void computeRunningDays(const Timetable& timetable, int fromDay, int fromMonth, int fromYear,
                        int toDay, int toMonth, int toYear, std::string_view runningVector,
                        std::vector<TrainDay>& days);

}  // namespace sarvello
