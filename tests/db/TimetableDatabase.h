#pragma once
// Real timetable databases for the tests: the tables the five queries read,
// described as JSON, filled row by row, and written with the project's JET
// writer into a temporary folder.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TempFolder.h"
#include "tools/jet/JetWriter.h"

namespace sarvello::testing {

using nlohmann::json;

inline json column(const char* name, const char* type, int size = 0) {
    json c = {{"name", name}, {"type", type}};
    if (size > 0) c["size"] = size;
    return c;
}

// The eight tables with the columns the queries read, all empty. Codes and
// names are texts of 64 characters at most, the running vector a memo.
inline json timetableSchema() {
    const json key = json::array({column("Treno", "LONG"), column("ValidoDa", "DATETIME"),
                                  column("ValidoA", "DATETIME"), column("Origine", "TEXT", 64),
                                  column("Destinazione", "TEXT", 64)});
    auto withKey = [&](std::initializer_list<json> more) {
        json columns = key;
        for (const json& c : more) columns.push_back(c);
        return json{{"columns", columns}, {"rows", json::array()}};
    };
    auto table = [](std::initializer_list<json> columns) {
        json list = json::array();
        for (const json& c : columns) list.push_back(c);
        return json{{"columns", list}, {"rows", json::array()}};
    };
    json tables;
    tables["orario"] = table({column("ValidoDa", "DATETIME"), column("ValidoA", "DATETIME")});
    tables["Treni"] = withKey({column("Metri", "LONG"), column("OraPartenza", "LONG"),
                               column("OraArrivo", "LONG"), column("Classifica", "LONG"),
                               column("Circola", "LONG")});
    tables["Classifica"] =
        table({column("Classifica", "LONG"), column("Descrizione", "TEXT", 255)});
    tables["VettoriCircola"] = table({column("Circola", "LONG"), column("Vettore", "MEMO")});
    tables["Stazioni"] = table({column("Stazione", "TEXT", 64), column("Nome", "TEXT", 255)});
    json contract = withKey({column("Metri", "LONG"), column("OraPartenza", "LONG"),
                             column("OraArrivo", "LONG"), column("StazioneDa", "TEXT", 64),
                             column("StazioneA", "TEXT", 64)});
    contract["columns"].insert(contract["columns"].begin(), column("dr", "TEXT", 10));
    tables["AssociazioniDr"] = contract;
    tables["CambiNumero"] = withKey(
        {column("Progr", "LONG"), column("DaStazione", "TEXT", 64), column("NuovoNumero", "LONG")});
    tables["Transiti"] = withKey({column("Progr", "LONG"), column("Stazione", "TEXT", 64),
                                  column("OraArrivo", "LONG"), column("OraPartenza", "LONG"),
                                  column("Metri", "LONG"), column("TipoFermata", "TEXT", 20)});
    return json{{"tables", tables}};
}

// Builds a database: the schema, rows added per table, written on demand.
class TimetableDatabase {
  public:
    TimetableDatabase() : description_(timetableSchema()) {}

    json& table(const std::string& name) { return description_["tables"][name]; }
    TimetableDatabase& row(const std::string& tableName, json values) {
        table(tableName)["rows"].push_back(std::move(values));
        return *this;
    }

    // A small coherent timetable: period, two categories, one vector, three
    // stations and two trains.
    TimetableDatabase& withBasics() {
        row("orario", {"2010-12-12T00:00:00", "2011-12-10T00:00:00"});
        row("Classifica", {1, "Regionale"});
        row("Classifica", {2, "Diretto"});
        row("VettoriCircola", {7, std::string(364, '1')});
        row("Stazioni", {"MI", "Milano"});
        row("Stazioni", {"BG", "Bergamo"});
        row("Stazioni", {"BS", "Brescia"});
        return *this;
    }
    // A train row: number, validity, origin, destination, then Metri,
    // OraPartenza, OraArrivo, Classifica, Circola.
    TimetableDatabase& train(int number, const char* origin, const char* destination,
                             int classifica = 1, json arrival = 30900) {
        return row("Treni", {number, "2011-01-01T00:00:00", "2011-01-31T00:00:00", origin,
                             destination, 50000, 25200, arrival, classifica, 7});
    }

    std::filesystem::path write(const std::filesystem::path& folder,
                                const std::string& name = "orario.mdb") const {
        const auto path = folder / name;
        jet::writeDatabase(description_, path);
        return path;
    }

  private:
    json description_;
};

}  // namespace sarvello::testing
