/*
 * Produces a whole timetable as JSON tables, each with its column definitions and its rows. A
 * Generator draws trains one by one: category, direction, number, route and running pattern, then
 * writes the rows of each validity, and the vectors they share are built on first use. finish adds
 * the lookup tables last, when the vectors in use are known. One random source feeds all the
 * trains, so adding, removing or reordering a draw changes everything generated after it. The free
 * functions at the end run a Generator or work on a finished timetable.
 */
#include "tools/generator/TimetableGenerator.h"

#include <algorithm>
#include <map>
#include <set>

#include "tools/generator/Calendar.h"
#include "tools/generator/Network.h"
#include "tools/generator/Random.h"

namespace sarvello::generator {

namespace {

using nlohmann::json;

// The weights must add up to 100, since pickCategory rolls from 1 to 100 against them. A stop
// chance of 1.0 stops everywhere and 0.0 only at the two ends.
struct Category {
    const char* code;
    const char* description;
    bool passengers;
    int weight;         // share of trains, in percent
    double speed;       // average running speed, metres per second
    double stopChance;  // at an intermediate station
    std::vector<Pattern> patterns;
};

// The list is static, so the Category pointers kept in TrainHeader stay valid, and its order fixes
// the number block of each category.
const std::vector<Category>& categories() {
    static const std::vector<Category> all = {
        {"REG",
         "Regionale",
         true,
         45,
         17.0,
         0.95,
         {Pattern::Weekdays, Pattern::Daily, Pattern::SchoolDays, Pattern::Workdays}},
        {"RV", "Regionale Veloce", true, 15, 24.0, 0.45, {Pattern::Daily, Pattern::Weekdays}},
        {"D", "Diretto", true, 10, 21.0, 0.6, {Pattern::FridayHoliday, Pattern::Holidays}},
        {"SUB", "Suburbano", true, 14, 14.0, 1.0, {Pattern::Workdays, Pattern::SchoolDays}},
        {"ML", "Materiale vuoto", false, 7, 16.0, 0.0, {Pattern::Workdays, Pattern::Daily}},
        {"MRC", "Merci", false, 9, 13.0, 0.0, {Pattern::Workdays, Pattern::Weekdays}},
    };
    return all;
}

json column(const char* name, const char* type, int size = 0) {
    json c = {{"name", name}, {"type", type}};
    if (size > 0) c["size"] = size;
    return c;
}

json table(std::initializer_list<json> columns) {
    json list = json::array();
    for (const auto& c : columns) list.push_back(c);
    return {{"columns", list}, {"rows", json::array()}};
}

// Rows are plain arrays in the order of these columns, and the code below reads them by position:
// in Treni 9 is Circola, in Transiti 5 is Progr, 7 and 8 are the times. Moving a column means
// changing the rows written and those indices too.
json emptyTables() {
    json t;
    t["orario"] = table({column("ValidoDa", "DATETIME"), column("ValidoA", "DATETIME")});
    t["Treni"] = table({column("Treno", "LONG"), column("ValidoDa", "DATETIME"),
                        column("ValidoA", "DATETIME"), column("Origine", "TEXT", 10),
                        column("Destinazione", "TEXT", 10), column("Metri", "LONG"),
                        column("OraPartenza", "LONG"), column("OraArrivo", "LONG"),
                        column("Classifica", "TEXT", 10), column("Circola", "LONG")});
    t["Classifica"] = table({column("Classifica", "TEXT", 10), column("Descrizione", "TEXT", 100)});
    t["VettoriCircola"] = table({column("Circola", "LONG"), column("Vettore", "MEMO")});
    t["Stazioni"] = table({column("Stazione", "TEXT", 10), column("Nome", "TEXT", 60)});
    t["AssociazioniDr"] =
        table({column("dr", "TEXT", 5), column("Treno", "LONG"), column("ValidoDa", "DATETIME"),
               column("ValidoA", "DATETIME"), column("Origine", "TEXT", 10),
               column("Destinazione", "TEXT", 10), column("Metri", "LONG"),
               column("OraPartenza", "LONG"), column("OraArrivo", "LONG"),
               column("StazioneDa", "TEXT", 10), column("StazioneA", "TEXT", 10)});
    t["CambiNumero"] = table({column("Treno", "LONG"), column("ValidoDa", "DATETIME"),
                              column("ValidoA", "DATETIME"), column("Origine", "TEXT", 10),
                              column("Destinazione", "TEXT", 10), column("Progr", "LONG"),
                              column("DaStazione", "TEXT", 10), column("NuovoNumero", "LONG")});
    t["Transiti"] = table(
        {column("Treno", "LONG"), column("ValidoDa", "DATETIME"), column("ValidoA", "DATETIME"),
         column("Origine", "TEXT", 10), column("Destinazione", "TEXT", 10), column("Progr", "LONG"),
         column("Stazione", "TEXT", 10), column("OraArrivo", "LONG"), column("OraPartenza", "LONG"),
         column("Metri", "LONG"), column("TipoFermata", "TEXT", 10)});
    return t;
}

// Times are seconds from midnight of the departure day and do not wrap: leaving at 23:50 and
// running 20 minutes gives an arrival of 87000.
struct Passage {
    int station;  // index into the network
    int arrival;
    int departure;
    int metres;  // from the train's origin
    bool stops;
};

// The two dates and circola stay blank until addValidity fills them in its own copy.
struct TrainHeader {
    int number;
    std::string validFrom;
    std::string validTo;
    const Category* category;
    int circola;
    std::vector<Passage> route;
};

class Generator {
  public:
    Generator(Network network, Period period, std::uint64_t seed)
        : network_(std::move(network)), period_(period), random_(seed), tables_(emptyTables()) {}

    // Adds `count` trains; `longRoutes` picks routes of 10 to 40 stations on
    // long lines, otherwise routes mostly run the whole line.
    void addTrains(int count, bool longRoutes) {
        variants_ = longRoutes ? 9 : 3;
        // Each category gets a block of numbers wide enough for two per train. 320 trains keep the
        // minimum of 10000; 6000 trains need 12002, rounded up to 13000.
        const int spacing = std::max(10000, (2 * count + 2 + 999) / 1000 * 1000);
        // The counts start again at zero in each call, so a second call on the same generator
        // could issue the same numbers again.
        std::vector<int> issued(categories().size(), 0);
        for (int t = 0; t < count; ++t) {
            const std::size_t c = pickCategory();
            const Category& category = categories()[c];
            const bool backwards = random_.chance(0.5);
            // Steps of two leave the last bit for the direction: even runs backwards along the
            // line, odd forwards. The first trains of the first category are 10000 or 10001, then
            // 10002 or 10003.
            const int number =
                static_cast<int>(c + 1) * spacing + 2 * issued[c]++ + (backwards ? 0 : 1);
            TrainHeader train{number, "", "", &category, 0, route(category, backwards, longRoutes)};
            // Drawn for every train, although a summer train does not use it.
            const Pattern pattern = random_.pick(category.patterns);
            const int roll = random_.between(1, 100);
            if (roll <= 8) {
                // Summer trains run only within a summer validity.
                addValidity(train, Pattern::Summer, periodOffset(period_, 2011, 6, 12),
                            periodOffset(period_, 2011, 9, 10));
            } else if (roll <= 14) {
                // A timetable change halfway: the same number with two validities.
                const int change = periodOffset(period_, 2011, 6, 12);
                // The validities meet without a gap or overlap: in the default period the change
                // is day 182, so they cover days 0 to 181 and 182 to 363.
                addValidity(train, pattern, 0, change - 1);
                // Every passage moves by the same two minutes, so running and stopping times are
                // unchanged. The rows of the first validity are already written and keep the
                // earlier times.
                for (auto& p : train.route) {
                    p.arrival += 120;
                    p.departure += 120;
                }
                addValidity(train, pattern, change, period_.days - 1);
            } else {
                addValidity(train, pattern, 0, period_.days - 1);
            }
        }
    }

    // Oddities of real exports, in the sample only.
    void addOddities() {
        auto& treni = tables_["Treni"]["rows"];
        auto& transiti = tables_["Transiti"]["rows"];
        auto& contracts = tables_["AssociazioniDr"]["rows"];
        // A train whose running vector is missing from VettoriCircola.
        treni[7][9] = 9999;
        // A passage at a junction that has no row in Stazioni, between a
        // train's first and second stations.
        const json train = treni[11];
        // Number, first day and origin are compared, so the other validity of a split train is
        // left alone.
        const auto sameTrain = [&](const json& transit) {
            return transit[0] == train[0] && transit[1] == train[1] && transit[3] == train[3];
        };
        for (std::size_t i = 0; i + 1 < transiti.size(); ++i) {
            if (sameTrain(transiti[i]) && transiti[i][5] == 1) {
                json junction = transiti[i];
                const int leaves = transiti[i][8].get<int>();
                const int reaches = transiti[i + 1][7].get<int>();
                junction[5] = 2;
                junction[6] = "S00999";
                // The junction is passed without stopping, halfway in time: leaving at 21600 and
                // reaching the next station at 21840 gives 21720. Half the next distance is the
                // midpoint, because the first station is at 0.
                junction[7] = junction[8] = (leaves + reaches) / 2;
                junction[9] = transiti[i + 1][9].get<int>() / 2;
                junction[10] = "T";
                // Makes room in the numbering before the insertion, while the next passage is
                // still at i + 1. It relies on a train's passages standing together, as
                // addValidity writes them.
                for (std::size_t j = i + 1; j < transiti.size() && sameTrain(transiti[j]); ++j) {
                    transiti[j][5] = transiti[j][5].get<int>() + 1;
                }
                transiti.insert(transiti.begin() + static_cast<std::ptrdiff_t>(i + 1), junction);
                break;
            }
        }
        // A contract whose validity starts one day after its train's.
        for (auto& c : contracts) {
            // Only the first match is changed. Its start date then no longer equals the one in the
            // train's own row.
            if (c[0] == "BV" && c[2] == periodDate(period_, 0)) {
                c[2] = periodDate(period_, 1);
                break;
            }
        }
    }

    // Ends the generator's work: the tables are moved into the result, so it can be called once,
    // after all the trains are in.
    json finish() {
        tables_["orario"]["rows"].push_back(
            {periodDate(period_, 0), periodDate(period_, period_.days - 1)});
        for (const auto& c : categories()) {
            tables_["Classifica"]["rows"].push_back({c.code, c.description});
        }
        // Holds just the vectors that circolaFor has created, in ascending order of id.
        for (const auto& [id, vector] : vectors_) {
            tables_["VettoriCircola"]["rows"].push_back({id, vector});
        }
        for (const auto& s : network_.stations) {
            tables_["Stazioni"]["rows"].push_back({s.code, s.name});
        }
        return {{"tables", std::move(tables_)}};
    }

  private:
    std::size_t pickCategory() {
        int roll = random_.between(1, 100);
        for (std::size_t c = 0; c < categories().size(); ++c) {
            // Takes each weight off the roll until nothing is left. A roll of 50 leaves 5 after
            // the first category's 45, and the second's 15 brings it to -10, so the second is
            // chosen.
            roll -= categories()[c].weight;
            if (roll <= 0) return c;
        }
        return 0;
    }

    // Chooses a stretch of one line and times it station by station. Every line needs at least
    // three stations, or the range for a short working would be empty.
    std::vector<Passage> route(const Category& category, bool backwards, bool longRoutes) {
        const Line& line = random_.pick(network_.lines);
        const int size = static_cast<int>(line.stations.size());
        int first = 0;
        int last = size - 1;
        if (longRoutes) {
            // The length is cut to the size of the line, so the range for the first station never
            // becomes negative.
            const int length = std::min(size, random_.between(10, 40));
            first = random_.between(0, size - length);
            last = first + length - 1;
        } else if (random_.chance(0.3)) {
            // A short working over part of the line.
            const int length = random_.between(3, size);
            first = random_.between(0, size - length);
            last = first + length - 1;
        }
        std::vector<int> indices;
        for (int i = first; i <= last; ++i) indices.push_back(i);
        if (backwards) std::reverse(indices.begin(), indices.end());

        // Most trains leave between 5:00 and 22:00; some late ones arrive after midnight.
        int clock = random_.chance(0.06) ? random_.between(22 * 60, 23 * 60 + 50) * 60
                                         : random_.between(5 * 60, 22 * 60) * 60;
        if (random_.chance(0.2)) clock += 30;
        std::vector<Passage> passages;
        const int originMetres = line.metres[static_cast<std::size_t>(indices.front())];
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const auto at = static_cast<std::size_t>(indices[k]);
            // The distance is taken as an absolute value because a backward train meets falling
            // line distances; its own still grow from 0.
            Passage p{line.stations[at], clock, clock, std::abs(line.metres[at] - originMetres),
                      true};
            if (k > 0) {
                const int segment = std::abs(line.metres[at] -
                                             line.metres[static_cast<std::size_t>(indices[k - 1])]);
                // Rounds the running time to the nearest half minute. 3800 metres at 17.0 take
                // about 223.5 seconds, which gives 210. The next line lifts very short runs to one
                // minute.
                const int running = static_cast<int>(segment / category.speed / 30.0 + 0.5) * 30;
                p.arrival = passages.back().departure + std::max(60, running);
                const bool end = k + 1 == indices.size();
                // The last station is decided without a draw. A stop on the way lasts one minute;
                // a passage without a stop, and the last station, have equal arrival and
                // departure.
                p.stops = end || random_.chance(category.stopChance);
                p.departure = p.arrival + (p.stops && !end ? 60 : 0);
            }
            passages.push_back(p);
        }
        return passages;
    }

    // Trains share running vectors; some vectors leave out a week of works.
    int circolaFor(Pattern pattern) {
        const int variant = random_.chance(0.3) ? random_.between(1, variants_) : 0;
        // A variant must stay below 100 to keep the keys of different patterns apart: pattern 2
        // with variant 3 is 203.
        const int key = static_cast<int>(pattern) * 100 + variant;
        auto found = circola_.find(key);
        if (found == circola_.end()) {
            // The size is read before the new entry goes in, so ids run 100, 101, 102 in order of
            // first use.
            const int id = 100 + static_cast<int>(circola_.size());
            found = circola_.emplace(key, id).first;
            std::string vector = runningVector(period_, pattern);
            if (variant > 0) {
                // The remainder keeps all seven days inside the period, which must be longer than
                // a week. Variant 1 starts at day 37, so in the default period the gap is 18 to 24
                // January 2011.
                const int first = (variant * 37) % (period_.days - 7);
                for (int d = first; d < first + 7; ++d) vector[static_cast<std::size_t>(d)] = '0';
            }
            vectors_[id] = std::move(vector);
        }
        return found->second;
    }

    const std::string& code(int station) const {
        return network_.stations[static_cast<std::size_t>(station)].code;
    }

    // Both offsets are included in the validity. The train is taken by value, so the caller can
    // reuse it for a second one. The vector covers the whole period even when the validity is
    // shorter, and each call draws its own, so two validities of one train may differ in it.
    void addValidity(TrainHeader train, Pattern pattern, int from, int to) {
        train.validFrom = periodDate(period_, from);
        train.validTo = periodDate(period_, to);
        train.circola = circolaFor(pattern);
        const auto& route = train.route;
        const std::string& origin = code(route.front().station);
        const std::string& destination = code(route.back().station);
        const json key = {train.number, train.validFrom, train.validTo, origin, destination};
        // The row sums up the route: the departure is that of the first passage, the arrival and
        // the metres those of the last.
        tables_["Treni"]["rows"].push_back(
            {train.number, train.validFrom, train.validTo, origin, destination, route.back().metres,
             route.front().departure, route.back().arrival, train.category->code, train.circola});
        auto& transits = tables_["Transiti"]["rows"];
        for (std::size_t k = 0; k < route.size(); ++k) {
            const Passage& p = route[k];
            transits.push_back({train.number, train.validFrom, train.validTo, origin, destination,
                                static_cast<int>(k + 1), code(p.station), p.arrival, p.departure,
                                p.metres, p.stops ? "F" : "T"});
        }
        // Freight and empty trains end here, without contracts or number changes and without using
        // the draws for them.
        if (!train.category->passengers) return;
        if (random_.chance(0.92)) addContracts(train, origin, destination);
        if (route.size() >= 6 && random_.chance(0.08)) {
            addNumberChanges(train, origin, destination);
        }
    }

    // One row per directorate whose region the train crosses, for the stretch
    // of its route inside that region.
    void addContracts(const TrainHeader& train, const std::string& origin,
                      const std::string& destination) {
        const auto& route = train.route;
        std::size_t start = 0;
        // Goes one step past the last station, so that the final stretch is closed by the same
        // code. The size test comes first and keeps that step from reading beyond the route.
        for (std::size_t k = 1; k <= route.size(); ++k) {
            const auto& region =
                network_.stations[static_cast<std::size_t>(route[start].station)].directorate;
            if (k < route.size() &&
                network_.stations[static_cast<std::size_t>(route[k].station)].directorate ==
                    region) {
                continue;
            }
            const std::size_t end = k - 1;
            // A stretch needs two stations, so a region touched at a single one gets no row. The
            // run between two regions belongs to neither: on the sample's third line, taken whole,
            // the first contract ends at 35400 metres and the second covers 43100 to 58200, which
            // is 15100.
            if (end > start) {
                tables_["AssociazioniDr"]["rows"].push_back(
                    {region, train.number, train.validFrom, train.validTo, origin, destination,
                     route[end].metres - route[start].metres, route[start].departure,
                     route[end].arrival, code(route[start].station), code(route[end].station)});
            }
            start = k;
        }
    }

    void addNumberChanges(const TrainHeader& train, const std::string& origin,
                          const std::string& destination) {
        const int size = static_cast<int>(train.route.size());
        // Positions count from 1, so 2 to size - 1 leaves out both the origin and the destination.
        std::vector<int> at = {random_.between(2, size - 1)};
        if (random_.chance(0.3)) {
            const int second = random_.between(2, size - 1);
            // A second change at the same station is dropped, so there may be one change even when
            // two were drawn.
            if (second != at[0]) at.push_back(second);
        }
        // Rows are not always entered in route order.
        if (random_.chance(0.5)) std::sort(at.begin(), at.end());
        // New numbers follow the order of the rows, not of the route. Train 10001 with changes at
        // 5 and then 3, unsorted, becomes 10003 at passage 5 and 10005 at passage 3. Steps of two
        // keep the number odd or even.
        for (std::size_t i = 0; i < at.size(); ++i) {
            const int progr = at[i];
            tables_["CambiNumero"]["rows"].push_back(
                {train.number, train.validFrom, train.validTo, origin, destination, progr,
                 code(train.route[static_cast<std::size_t>(progr - 1)].station),
                 train.number + 2 * static_cast<int>(i + 1)});
        }
    }

    Network network_;
    Period period_;
    Random random_;
    json tables_;
    int variants_ = 3;
    std::map<int, int> circola_;  // pattern and variant -> Circola
    std::map<int, std::string> vectors_;
};

}  // namespace

json sampleTimetable(std::uint64_t seed) {
    Generator generator(sampleNetwork(), Period{}, seed);
    generator.addTrains(320, false);
    generator.addOddities();
    return generator.finish();
}

json nationalTimetable(int trains, std::uint64_t seed) {
    // The network has a source of its own, with a changed seed, so the draws spent on it do not
    // shift those for the trains.
    Random networkRandom(seed ^ 0x5EED);
    // One line for every 200 trains, but at least four: 5000 trains get 25 lines.
    const int lines = std::max(4, trains / 200);
    Generator generator(nationalNetwork(networkRandom, lines), Period{}, seed);
    generator.addTrains(trains, true);
    return generator.finish();
}

nlohmann::json shuffleRows(nlohmann::json timetable, std::uint64_t seed) {
    // One source runs through all the tables in turn, so the order of a table also depends on the
    // row counts of those before it.
    Random random(seed ^ 0x5A0FF1E);
    for (auto& [name, table] : timetable["tables"].items()) {
        nlohmann::json& rows = table["rows"];
        // Fisher-Yates with our own source: the same order on every platform.
        for (std::size_t i = rows.size(); i > 1; --i)
            std::swap(rows[i - 1], rows[random.next() % i]);
    }
    return timetable;
}

// Returns the descriptions, such as "Regionale", and not the codes that the train rows hold.
std::vector<std::string> passengerCategories() {
    std::vector<std::string> names;
    for (const auto& c : categories()) {
        if (c.passengers) names.emplace_back(c.description);
    }
    return names;
}

// Puts the given rows in place of the trains and drops what they no longer refer to. The period
// and the stations stay complete. trainRows must have the columns of Treni, since 0, 8 and 9 are
// read from it.
nlohmann::json keepTrains(nlohmann::json timetable, nlohmann::json trainRows) {
    using nlohmann::json;
    json& tables = timetable["tables"];
    tables["Treni"]["rows"] = std::move(trainRows);
    std::set<long> numbers, vectors;
    std::set<std::string> categories;
    for (const json& row : tables["Treni"]["rows"]) {
        numbers.insert(row[0].get<long>());
        categories.insert(row[8].get<std::string>());
        vectors.insert(row[9].get<long>());
    }
    auto keep = [&](const char* table, auto&& wanted) {
        // The kept rows are collected apart and moved in after the loop, because the loop is still
        // reading the old ones.
        json kept = json::array();
        for (const json& row : tables[table]["rows"])
            if (wanted(row)) kept.push_back(row);
        tables[table]["rows"] = std::move(kept);
    };
    // Rows are matched by train number alone, which is column 1 here because the directorate comes
    // first. If one validity of a number is kept, the contracts, changes and passages of its other
    // validities stay too.
    keep("AssociazioniDr", [&](const json& r) { return numbers.count(r[1].get<long>()) > 0; });
    keep("CambiNumero", [&](const json& r) { return numbers.count(r[0].get<long>()) > 0; });
    keep("Transiti", [&](const json& r) { return numbers.count(r[0].get<long>()) > 0; });
    keep("Classifica",
         [&](const json& r) { return categories.count(r[0].get<std::string>()) > 0; });
    // A train whose vector id has no row, like the one made by addOddities, matches nothing here
    // and causes no failure.
    keep("VettoriCircola", [&](const json& r) { return vectors.count(r[0].get<long>()) > 0; });
    return timetable;
}

}  // namespace sarvello::generator
