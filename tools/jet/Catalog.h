#pragma once
// The system catalog MSysObjects, whose definition is always page 2: one row
// per object (Id: the table's definition page for tables; Type 1 for a
// table, 3 for a container; Flags 0x80000000 for system objects).

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/jet/Schema.h"

namespace jet {

constexpr std::uint32_t catalogPage = 2;

struct CatalogTable {
    std::string name;
    std::uint32_t definitionPage = 0;
};

TableLayout catalogLayout();

// Rows of MSysObjects (in catalogLayout's column order) for the containers,
// MSysObjects itself and the user tables.
nlohmann::json catalogRows(const std::vector<CatalogTable>& tables);

// The fixed creation and update time written into the catalog and header, so
// that the same description always gives the same file.
constexpr const char* fixedTimestamp = "2000-01-01T00:00:00";

}  // namespace jet
