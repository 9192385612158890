#pragma once
// Two communications compared train by train, each folder read as the file
// table declares its files. A train is its LV_HDORA.TXT record with its
// transits and its running days; the trains of the two folders are matched
// by their number (before the "*"-joined new numbers) and their first and
// last station, never by sequence number, which moves whenever a train is
// added. Both folders must have passed the folder check: the comparison
// relies on their records being whole.
//
// Memory goes with the trains, not the records: a first reading keeps per
// train its header, a digest of its transits and its days as bits of the
// period; only the transits of the trains whose digests differ are read
// again, for the details.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sarvello {

// What changed in a matched train, each kind a name of the report.
enum class ChangeKind { Times, Stops, Days, Category, Contract, Numbers, Distance };
inline constexpr ChangeKind CHANGE_KINDS[] = {
    ChangeKind::Times,    ChangeKind::Stops,   ChangeKind::Days,    ChangeKind::Category,
    ChangeKind::Contract, ChangeKind::Numbers, ChangeKind::Distance};

// The name of the kind in the report ("orari", "fermate", ...).
const char* changeKindName(ChangeKind kind);

// One change of a train. Texts are the files' own Windows-1252 bytes.
struct TrainChange {
    ChangeKind kind;
    std::string what;     // which value: "arrivo", "partenza", "aggiunta", "tolta", "tipo", ...
    std::string station;  // the station's code, when the change is at a station
    std::string stationName;
    std::string before;  // empty when there was none
    std::string after;
};

// The running days gained and lost, as day numbers (days since 1970-01-01).
struct DayChanges {
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::vector<std::int64_t> firstAdded;  // the first few of each
    std::vector<std::int64_t> firstRemoved;
};

enum class TrainStatus { New, Removed, Changed };

struct TrainDifference {
    TrainStatus status;
    std::string number;  // as the database names it
    std::string origin;  // station codes of the first and last transit
    std::string destination;
    std::string relation;  // the header's station names, "origin / destination"
    std::int64_t oldSequence = -1;
    std::int64_t newSequence = -1;
    std::vector<ChangeKind> kinds;  // Changed: what changed, in the order of CHANGE_KINDS
    std::vector<TrainChange> changes;
    DayChanges days;

    bool has(ChangeKind kind) const;
};

struct CommunicationSide {
    std::filesystem::path folder;
    std::string periodStart;  // YYYYMMDD, as LV_PROTO.TXT gives them
    std::string periodEnd;
    std::int64_t trains = 0;
};

struct CommunicationDifference {
    CommunicationSide before;
    CommunicationSide after;
    // The days whose running was compared, when the periods differ: the
    // ones both share (none when they share none).
    bool periodsDiffer = false;
    std::optional<std::int64_t> sharedFirst;
    std::optional<std::int64_t> sharedLast;
    // The trains that are new, removed or changed, by number, origin,
    // destination and sequence.
    std::vector<TrainDifference> trains;

    bool same() const { return trains.empty(); }
};

// How many of the first days added and removed a difference lists.
inline constexpr std::size_t LISTED_DAYS = 5;

// Compares the communication in newFolder with the one in oldFolder, both
// already checked; throws std::runtime_error (Italian) when a file cannot
// be read.
CommunicationDifference compareCommunications(const std::filesystem::path& oldFolder,
                                              const std::filesystem::path& newFolder);

}  // namespace sarvello
