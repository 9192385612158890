#pragma once
// A timetable description in the kinds later versions of Access write: the
// file of the newest version, the station names a calculated column, the
// period's dates extended date/time, and Treni three more columns (a GUID, a
// large number, an attachment the reader cannot decode), which no statement
// reads.

#include <stdexcept>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

namespace sarvello::testing {

inline nlohmann::json& columnNamed(nlohmann::json& description, const std::string& table,
                                   const std::string& name) {
    for (nlohmann::json& column : description["tables"][table]["columns"])
        if (column["name"] == name) return column;
    throw std::invalid_argument("no column " + name + " in " + table);
}

inline nlohmann::json withLaterKinds(nlohmann::json description) {
    using nlohmann::json;
    description["version"] = 6;
    columnNamed(description, "Stazioni", "Nome")["calculated"] = true;
    for (const char* name : {"ValidoDa", "ValidoA"})
        columnNamed(description, "orario", name)["type"] = "DATETIMEEXT";
    json& treni = description["tables"]["Treni"];
    for (const auto& [name, type, value] :
         {std::tuple<const char*, const char*, json>{"Id", "GUID",
                                                     "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},
          {"Grande", "BIGINT", 9007199254740993LL},
          {"Allegati", "COMPLEX", 1}}) {
        treni["columns"].push_back({{"name", name}, {"type", type}});
        for (json& row : treni["rows"]) row.push_back(value);
    }
    return description;
}

}  // namespace sarvello::testing
