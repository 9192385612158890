#pragma once
// The SQL engine describes its errors in English; users read Italian. Its
// known descriptions are told in Italian with the names they carry, and any
// other as a plain engine error, never in the engine's own words.

#include <string>
#include <string_view>

struct sqlite3;

namespace sarvello {

std::string italianEngineText(std::string_view description);

// The description of the engine's last error on db, in Italian.
std::string engineErrorText(sqlite3* db);

}  // namespace sarvello
