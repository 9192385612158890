#pragma once
// The railway the generator runs its trains on: stations (code, name, the
// directorate whose region they lie in) and lines through them.

#include <string>
#include <vector>

#include "tools/generator/Random.h"

namespace sarvello::generator {

struct Station {
    std::string code;  // "S" and five digits
    std::string name;  // UTF-8
    std::string directorate;
};

struct Line {
    std::vector<int> stations;  // indices into Network::stations, in route order
    std::vector<int> metres;    // distance of each station from the line's first
};

struct Network {
    std::vector<Station> stations;
    std::vector<Line> lines;
};

// The bundled sample: the regional railway of Belvana, 23 stations on four
// lines, one of which runs on into the neighbouring region.
Network sampleNetwork();

// A national railway of `lineCount` lines of 30 to 60 stations each, meeting
// at shared hubs, spread over several regions.
Network nationalNetwork(Random& random, int lineCount);

}  // namespace sarvello::generator
