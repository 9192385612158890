/*
 * Builds the contents of MSysObjects in two halves that must agree: a table layout, and rows given
 * as plain arrays whose values are matched to the columns by position. The parent ids in the rows
 * form a tree, with the containers under the root and the tables under the "Tables" container.
 */
#include "tools/jet/Catalog.h"

namespace jet {

namespace {

// The root is only named as a parent and gets no row of its own. These ids lie far above the page
// numbers that serve as table ids, so the two do not collide.
constexpr std::int64_t rootId = 0x0F000000;
constexpr std::int64_t tablesId = 0x0F000001;
constexpr std::int64_t databasesId = 0x0F000002;
constexpr std::int64_t relationshipsId = 0x0F000003;
// Flags is a signed 32-bit column, so the top bit has to be given as -2147483648; 2147483648 would
// not fit.
constexpr std::int64_t systemFlag = INT32_MIN;  // 0x80000000 as a signed Long
constexpr int typeTable = 1;
constexpr int typeContainer = 3;

Column column(const char* name, ColumnType type, int textSize = 0) {
    Column c;
    c.name = name;
    c.type = type;
    c.textSize = textSize;
    return c;
}

// Gives seven values, Id to Flags, then seven nulls for Database to LvExtra. A column added to or
// moved in catalogLayout needs the same change here.
nlohmann::json row(std::int64_t id, std::int64_t parent, const std::string& name, int type,
                   std::int64_t flags) {
    using nlohmann::json;
    return json::array({id, parent, name, type, fixedTimestamp, fixedTimestamp, flags, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
}

}  // namespace

TableLayout catalogLayout() {
    TableLayout layout;
    layout.name = "MSysObjects";
    layout.system = true;
    layout.columns = {
        column("Id", ColumnType::Long),
        column("ParentId", ColumnType::Long),
        column("Name", ColumnType::Text, 255),
        column("Type", ColumnType::Int),
        column("DateCreate", ColumnType::DateTime),
        column("DateUpdate", ColumnType::DateTime),
        column("Flags", ColumnType::Long),
        column("Database", ColumnType::Memo),
        column("Connect", ColumnType::Memo),
        column("ForeignName", ColumnType::Text, 255),
        column("Lv", ColumnType::Ole),
        column("LvProp", ColumnType::Ole),
        column("LvModule", ColumnType::Ole),
        column("LvExtra", ColumnType::Ole),
    };
    // Has to follow the column list, since it works on the layout as filled in so far.
    layOut(layout);
    return layout;
}

nlohmann::json catalogRows(const std::vector<CatalogTable>& tables) {
    auto rows = nlohmann::json::array();
    rows.push_back(row(tablesId, rootId, "Tables", typeContainer, systemFlag));
    rows.push_back(row(databasesId, rootId, "Databases", typeContainer, systemFlag));
    rows.push_back(row(relationshipsId, rootId, "Relationships", typeContainer, systemFlag));
    rows.push_back(row(catalogPage, tablesId, "MSysObjects", typeTable, systemFlag));
    // Each table's definition page must be settled before this call, as it becomes the row's Id.
    // With no user tables the four system rows remain.
    for (const auto& table : tables) {
        rows.push_back(row(table.definitionPage, tablesId, table.name, typeTable, 0));
    }
    return rows;
}

}  // namespace jet
