#pragma once
// Generates timetable databases in the layout of the timetable system's
// export (tables orario, Treni, Classifica, VettoriCircola, Stazioni,
// AssociazioniDr, CambiNumero, Transiti), as descriptions for the JET writer.
// The same seed always gives the same timetable.
//
// Times are whole seconds from midnight of the day the train sets out (86400
// and more fall on the next day); running vectors have one character per day
// of the period.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sarvello::generator {

// The bundled sample: the regional timetable of Belvana, a few hundred trains
// on twenty-odd stations, with the oddities real exports have (a train whose
// running vector is missing, a transit at a station missing from Stazioni, a
// contract one day off its train's validity).
nlohmann::json sampleTimetable(std::uint64_t seed = 1);

// A national-scale timetable of about `trains` train headers with about 25
// transits each over a 364-day period.
nlohmann::json nationalTimetable(int trains, std::uint64_t seed = 1);

// The same timetable with the rows of every table in an order drawn from
// the seed, as years of edits leave a real database: rows stored where free
// space was, not grouped by train. Same seed, same order.
nlohmann::json shuffleRows(nlohmann::json timetable, std::uint64_t seed);

// The category descriptions (Classifica.Descrizione) of trains that carry passengers.
std::vector<std::string> passengerCategories();

// The timetable with only the given Treni rows, and of the other tables only
// the rows that belong to them (same train number, category or running vector).
nlohmann::json keepTrains(nlohmann::json timetable, nlohmann::json trainRows);

}  // namespace sarvello::generator
