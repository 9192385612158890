#pragma once
// What `sarvello-cli --diff` prints and writes of a comparison: the text for
// the terminal (the counts by kind of change, then the trains of each kind)
// and the JSON of --report, train by train.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "check/CommunicationDiff.h"

namespace sarvello::cli {

// How many trains the terminal lists under each kind, unless all are asked for.
inline constexpr std::size_t LISTED_TRAINS = 20;

struct DiffPrinting {
    bool quiet = false;  // the counts alone
    bool all = false;    // every train of each kind
};

// Prints the comparison on out, in Italian, texts from the files made safe
// for a terminal.
void printDifference(const CommunicationDifference& difference, const DiffPrinting& printing,
                     std::FILE* out);

// The JSON of the comparison, handed to write piece by piece (a train at a
// time), so that it is never held whole.
void writeDifferenceJson(const CommunicationDifference& difference,
                         const std::function<void(std::string_view)>& write);

// A day number (days since 1970-01-01) as YYYY-MM-DD.
std::string isoDay(std::int64_t day);

}  // namespace sarvello::cli
