/*
 * Builds the two railways: one written out by hand, the other drawn from a random source. Both
 * fill a station list first and describe lines as indices into it, with distances that grow from
 * each line's first station. Stations can belong to several lines, which is how lines meet. In the
 * drawn network the hubs are created before the lines, since lines start, and may end, at them.
 */
#include "tools/generator/Network.h"

#include <cstdio>
#include <set>

namespace sarvello::generator {

namespace {

std::string stationCode(int number) {
    char code[8];
    // The remainder keeps the number within five digits, so the text and its terminator fit in the
    // buffer. 100 becomes "S00100"; numbers 100000 apart would share a code.
    std::snprintf(code, sizeof code, "S%05d", number % 100000);
    return code;
}

Line makeLine(std::vector<int> stations, std::vector<int> metres) {
    return Line{std::move(stations), std::move(metres)};
}

}  // namespace

Network sampleNetwork() {
    Network n;
    const auto add = [&](int number, const char* name, const char* directorate = "BV") {
        n.stations.push_back({stationCode(number), name, directorate});
    };
    add(100, "BELVANA CENTRALE");         // 0
    add(110, "Belvana Porta Sud");        // 1
    add(120, "SAN DONÀ DEL PIANO");       // 2
    add(130, "Castelnuovo Belvanese");    // 3
    add(140, "PONTE SAN NICOLÒ");         // 4
    add(150, "Villafranca di Sopra");     // 5
    add(160, "CITTÀ DI VALLE");           // 6
    add(170, "Roccaforte Terme");         // 7
    add(180, "MARINA DI BELVANA");        // 8
    add(200, "Belvana Est");              // 9
    add(210, "SANT'ELPIDIO VECCHIO");     // 10
    add(220, "Poggio Nardò");             // 11
    add(230, "MONTEBELLO BELVANESE");     // 12
    add(240, "Lago di Cantù");            // 13
    add(250, "VALLE SERENA");             // 14
    add(300, "Borgo San Niccolò");        // 15
    add(310, "GIARDINI D'ARDÒ");          // 16
    add(320, "Confine Ovest");            // 17
    add(400, "VALVERDE LOMBARDO", "LM");  // 18
    add(410, "Sesto Lombardello", "LM");  // 19
    add(420, "PORTO DEI LAGHI", "LM");    // 20
    add(500, "Belvana Università");       // 21
    add(510, "QUARTIERE FIERA");          // 22
    add(520, "Aeroporto di Belvana");     // 23
    // The numbers are the positions noted beside the stations above, so a station inserted in the
    // middle would shift every later index. Both lists must have the same length.
    n.lines.push_back(makeLine({0, 1, 2, 3, 4, 5, 6, 7, 8},
                               {0, 3800, 9100, 15600, 22400, 28900, 36100, 42700, 49300}));
    n.lines.push_back(
        makeLine({0, 9, 10, 11, 12, 13, 14}, {0, 4200, 11800, 18500, 26300, 33900, 41000}));
    // Shares its first four stations, and their distances, with the first line, then branches off
    // and ends in the "LM" directorate.
    n.lines.push_back(makeLine({0, 1, 2, 3, 15, 16, 17, 18, 19, 20},
                               {0, 3800, 9100, 15600, 22500, 29000, 35400, 43100, 49800, 58200}));
    n.lines.push_back(makeLine({0, 21, 22, 23}, {0, 2600, 5900, 11200}));
    return n;
}

Network nationalNetwork(Random& random, int lineCount) {
    static const std::vector<std::string> firsts = {
        "San",   "Santa", "Borgo", "Castel", "Villa", "Ponte", "Monte", "Poggio",
        "Porto", "Rocca", "Pieve", "Torre",  "Colle", "Riva",  "Sesto", "Casale"};
    static const std::vector<std::string> seconds = {
        "Nicolò", "Donà",     "Lucia",   "Martino", "Vito",    "Andrea",  "Cantù",
        "Ardò",   "Giovanni", "Fiorito", "Alto",    "Basso",   "Nuovo",   "Vecchio",
        "Forlì",  "Marino",   "Serena",  "Bianca",  "Rotondo", "Ventoso", "Sperone"};
    static const std::vector<std::string> thirds = {
        "",          "",          "",          " Marina", " Scalo",   " Terme",
        " di Sopra", " di Sotto", " Centrale", " Città",  " al Lago", " sul Mare"};
    static const std::vector<std::string> directorates = {"BV", "LM", "PT", "VN",
                                                          "TS", "MR", "SC", "AP"};
    Network n;
    std::set<std::string> names;
    // Draws an unused name, appends the station and returns its index. Upper and lower case count
    // as different names. The code comes from the index too: the first station is S10000.
    const auto addStation = [&](const std::string& directorate) {
        std::string name;
        do {
            name = random.pick(firsts) + " " + random.pick(seconds) + random.pick(thirds);
            if (random.chance(0.4)) {
                for (auto& ch : name) {
                    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
                }
                // Accented small letters (two bytes in UTF-8) to their capitals.
                for (std::size_t i = 0; i + 1 < name.size(); ++i) {
                    auto& second = reinterpret_cast<unsigned char&>(name[i + 1]);
                    if (static_cast<unsigned char>(name[i]) == 0xC3 && second >= 0xA0)
                        second -= 0x20;
                }
            }
            // A taken name gets a number from 2 to 98: with 100 names in the set it is 5. If that
            // is taken as well, the loop draws a new name.
            if (names.count(name)) name += " " + std::to_string(names.size() % 97 + 2);
        } while (names.count(name));
        names.insert(name);
        n.stations.push_back(
            {stationCode(10000 + static_cast<int>(n.stations.size())), name, directorate});
        return static_cast<int>(n.stations.size()) - 1;
    };
    const int hubCount = std::max(2, lineCount / 3);
    std::vector<int> hubs;
    for (int h = 0; h < hubCount; ++h) hubs.push_back(addStation(directorates[h % 8]));
    for (int l = 0; l < lineCount; ++l) {
        Line line;
        const int from = hubs[l % hubCount];
        const int to = hubs[(l * 7 + 3) % hubCount] == from ? -1 : hubs[(l * 7 + 3) % hubCount];
        // A copy, because addStation below appends to the station list and may move its elements,
        // which would leave a reference dangling.
        const std::string firstRegion = n.stations[from].directorate;
        const std::string otherRegion = directorates[(l * 5 + 1) % 8];
        const int length = random.between(30, 60);
        line.stations.push_back(from);
        line.metres.push_back(0);
        for (int s = 1; s < length; ++s) {
            const bool last = s == length - 1;
            // The first half of the line lies in the starting hub's region and the rest in the
            // other one. A hub used as the last station keeps its own directorate.
            const int station =
                last && to >= 0 ? to : addStation(s < length / 2 ? firstRegion : otherRegion);
            line.stations.push_back(station);
            line.metres.push_back(line.metres.back() + random.between(2500, 9500));
        }
        n.lines.push_back(std::move(line));
    }
    return n;
}

}  // namespace sarvello::generator
