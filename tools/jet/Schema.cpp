/*
 * Reads the JSON description of a database into TableSpec records that the table and row writers
 * can use without checking the shape again. readSchema walks the tables; for each it checks the
 * name, has readColumn turn every column into a Column, and then has layOut place them in the row.
 * Rows are checked for width only, and the row index lists come after them because they are
 * checked against the row count. The first fault ends the reading with a JetError naming its
 * place. Each result points into the JSON for its rows, so the description must outlive it.
 */
#include "tools/jet/Schema.h"

#include <set>

#include "tools/jet/Encoding.h"
#include "tools/jet/JetWriter.h"

namespace jet {

namespace {

// Counted in bytes of UTF-8, so a name with accented letters reaches the limit with fewer than 64
// characters. The messages that report this limit and the next spell the numbers out and must
// change with them.
constexpr std::size_t maxNameLength = 64;
constexpr std::size_t maxColumns = 255;

struct TypeName {
    const char* name;
    ColumnType type;
};
// Matched exactly, capitals included. Ole is left out so that a description cannot ask for it. The
// message for an unknown type in readColumn repeats these names by hand, so a new entry must be
// added there too.
constexpr TypeName typeNames[] = {
    {"BYTE", ColumnType::Byte},         {"INT", ColumnType::Int},
    {"LONG", ColumnType::Long},         {"FLOAT", ColumnType::Float},
    {"DOUBLE", ColumnType::Double},     {"BOOLEAN", ColumnType::Boolean},
    {"DATETIME", ColumnType::DateTime}, {"TEXT", ColumnType::Text},
    {"MEMO", ColumnType::Memo},         {"GUID", ColumnType::Guid},
    {"BIGINT", ColumnType::BigInt},     {"DATETIMEEXT", ColumnType::DateTimeExt},
    {"COMPLEX", ColumnType::Complex},
};

// Being noreturn, it lets callers use an iterator or a value right after the check that guards it,
// with no else branch.
[[noreturn]] void fail(const std::string& message) {
    throw JetError(message);
}

std::string tableRef(const std::string& table) {
    return "table '" + table + "'";
}

// The UTF-16 result is thrown away here; only its success matters. writeTableDefinition converts
// column names again and dereferences the result without a test, relying on this check. `what` is
// the place put at the head of the message.
void checkName(const std::string& name, const std::string& what) {
    if (name.empty()) fail(what + ": the name is empty");
    if (name.size() > maxNameLength) fail(what + ": the name is longer than 64 bytes");
    if (!utf8ToUtf16(name)) fail(what + ": the name is not valid UTF-8");
}

// Fills in what the description says of one column and leaves `fixed`, the offsets and `varIndex`
// to layOut, which needs to see all the columns. Messages give the column's index until its name
// has passed checkName, and the name from then on.
Column readColumn(const nlohmann::json& described, const std::string& table, std::size_t index) {
    const std::string where = tableRef(table) + ", column " + std::to_string(index);
    if (!described.is_object())
        fail(where + ": a column must be an object with \"name\" and \"type\"");
    const auto name = described.find("name");
    if (name == described.end() || !name->is_string()) fail(where + ": \"name\" must be a string");
    Column column;
    column.name = name->get<std::string>();
    checkName(column.name, where);
    const std::string colRef = tableRef(table) + ", column '" + column.name + "'";
    const auto type = described.find("type");
    if (type == described.end() || !type->is_string()) fail(colRef + ": \"type\" must be a string");
    const auto& typeText = type->get_ref<const std::string&>();
    bool known = false;
    for (const auto& t : typeNames) {
        if (typeText == t.name) {
            column.type = t.type;
            known = true;
        }
    }
    if (!known) {
        fail(colRef + ": unknown type \"" + typeText +
             "\" (BYTE, INT, LONG, FLOAT, DOUBLE, BOOLEAN, DATETIME, TEXT, MEMO, GUID, BIGINT, "
             "DATETIMEEXT or COMPLEX)");
    }
    // Absent means false, but an explicit null is refused, unlike the null that readRowList
    // accepts for its lists.
    if (const auto calculated = described.find("calculated"); calculated != described.end()) {
        if (!calculated->is_boolean()) fail(colRef + ": \"calculated\" must be true or false");
        column.calculated = calculated->get<bool>();
    }
    // Only TEXT looks at "size"; on other types the key is not read. The size is in characters: 50
    // here becomes a declared length of 100 bytes in the table definition.
    if (column.type == ColumnType::Text) {
        column.textSize = 255;
        const auto size = described.find("size");
        if (size != described.end()) {
            // The integer test comes first so that a string or a fraction never reaches get. A
            // size written 10.0 is a floating-point number to the JSON parser and is refused.
            if (!size->is_number_integer() || size->get<std::int64_t>() < 1 ||
                size->get<std::int64_t>() > 255) {
                fail(colRef + ": \"size\" must be a whole number from 1 to 255");
            }
            column.textSize = size->get<int>();
        }
    }
    return column;
}

// Turns a list of row indices into one flag per row, so that callers can test a row by its index.
// With 4 rows, [1, 3, 1] gives false, true, false, true: order and repeats make no difference. A
// missing or null list marks nothing, and in a table without rows any entry at all is an error.
std::vector<bool> readRowList(const nlohmann::json& table, const char* key,
                              const std::string& tableName, std::size_t rowCount) {
    std::vector<bool> marks(rowCount, false);
    const auto list = table.find(key);
    if (list == table.end() || list->is_null()) return marks;
    const std::string where = tableRef(tableName) + ", \"" + key + "\"";
    if (!list->is_array()) fail(where + ": must be an array of row indices");
    for (const auto& entry : *list) {
        // Without the type test in front, get on a string would throw the JSON library's own
        // error, which names neither the table nor the key.
        if (!entry.is_number_integer() || entry.get<std::int64_t>() < 0 ||
            entry.get<std::int64_t>() >= static_cast<std::int64_t>(rowCount)) {
            fail(where + ": " + entry.dump() + " is not the index of a row (0 to " +
                 std::to_string(rowCount) + " exclusive)");
        }
        marks[entry.get<std::size_t>()] = true;
    }
    return marks;
}

}  // namespace

// The 0 of the default branch covers the types that are always variable, so 0 alone does not tell
// a Boolean from a Text. layOut asks only about fixed columns.
std::uint16_t fixedSizeOf(ColumnType type) {
    switch (type) {
        case ColumnType::Boolean:
            return 0;
        case ColumnType::Byte:
            return 1;
        case ColumnType::Int:
            return 2;
        case ColumnType::Long:
        case ColumnType::Float:
        case ColumnType::Complex:
            return 4;
        case ColumnType::Double:
        case ColumnType::DateTime:
        case ColumnType::BigInt:
            return 8;
        case ColumnType::Guid:
            return 16;
        case ColumnType::DateTimeExt:
            return 42;
        default:
            return 0;
    }
}

// Gives each fixed column the next free offset, from 0, and each other column the next variable
// index, in column order. LONG, TEXT, BOOLEAN, DOUBLE get offset 0, variable index 0, offset 4
// with size 0, and offset 4 with size 8, for 12 fixed bytes and 1 variable column. The totals are
// reset first, so a second call gives the same result. With readSchema's limit of 255 columns of
// at most 42 bytes, the sum stays far below what 16 bits hold.
void layOut(TableLayout& layout) {
    layout.fixedBytes = 0;
    layout.varCount = 0;
    for (auto& column : layout.columns) {
        // A calculated column is variable whatever its type, since its value is stored inside the
        // wrapper.
        column.fixed = column.type != ColumnType::Text && column.type != ColumnType::Memo &&
                       column.type != ColumnType::Ole && !column.calculated;
        if (column.fixed) {
            column.fixedSize = fixedSizeOf(column.type);
            column.fixedOffset = layout.fixedBytes;
            layout.fixedBytes = static_cast<std::uint16_t>(layout.fixedBytes + column.fixedSize);
        } else {
            column.varIndex = layout.varCount++;
        }
    }
}

std::vector<TableSpec> readSchema(const nlohmann::json& description) {
    if (!description.is_object()) fail("the description must be a JSON object with \"tables\"");
    const auto tables = description.find("tables");
    if (tables == description.end() || !tables->is_object()) {
        fail("the description needs a \"tables\" object");
    }
    std::vector<TableSpec> schema;
    std::set<std::string> seen;
    for (const auto& [name, table] : tables->items()) {
        checkName(name, tableRef(name));
        // Searching backwards from position 0 can match only at the very start, so a name such as
        // MyMSys is accepted.
        if (name.rfind("MSys", 0) == 0) fail(tableRef(name) + ": names starting MSys are reserved");
        if (!table.is_object()) fail(tableRef(name) + ": must be an object");
        const auto columns = table.find("columns");
        if (columns == table.end() || !columns->is_array() || columns->empty()) {
            fail(tableRef(name) + ": \"columns\" must be a non-empty array");
        }
        if (columns->size() > maxColumns) fail(tableRef(name) + ": more than 255 columns");
        TableSpec described;
        described.layout.name = name;
        std::set<std::string> columnNames;
        for (std::size_t i = 0; i < columns->size(); ++i) {
            described.layout.columns.push_back(readColumn((*columns)[i], name, i));
            // insert reports false in `second` when the name is already in the set.
            if (!columnNames.insert(described.layout.columns.back().name).second) {
                fail(tableRef(name) + ", column '" + described.layout.columns.back().name +
                     "': the name is used twice");
            }
        }
        layOut(described.layout);
        // Static because the TableSpec keeps its address after this function has returned; a local
        // array would leave the pointer dangling.
        static const nlohmann::json noRows = nlohmann::json::array();
        const auto rows = table.find("rows");
        if (rows != table.end() && !rows->is_null() && !rows->is_array()) {
            fail(tableRef(name) + ": \"rows\" must be an array");
        }
        described.rows = rows == table.end() || rows->is_null() ? &noRows : &*rows;
        // Every row needs one entry per column, nulls written out, because values are matched to
        // columns by position alone.
        for (std::size_t r = 0; r < described.rows->size(); ++r) {
            const auto& row = (*described.rows)[r];
            if (!row.is_array() || row.size() != described.layout.columns.size()) {
                fail(tableRef(name) + ", row " + std::to_string(r) + ": must be an array of " +
                     std::to_string(described.layout.columns.size()) + " values");
            }
        }
        // Both lists get exactly one flag per row, which lets the loop below index them with the
        // same r.
        described.deleted = readRowList(table, "deleted", name, described.rows->size());
        described.overflow = readRowList(table, "overflow", name, described.rows->size());
        for (std::size_t r = 0; r < described.rows->size(); ++r) {
            if (described.deleted[r] && described.overflow[r]) {
                fail(tableRef(name) + ", row " + std::to_string(r) +
                     ": cannot be both deleted and an overflow row");
            }
        }
        // Stays unset when the key is absent, so a declared count of 0 can be told from none. It
        // is not compared with the rows, as it is allowed to disagree with them.
        if (const auto declared = table.find("declaredRows"); declared != table.end()) {
            if (!declared->is_number_integer() || declared->get<std::int64_t>() < 0 ||
                declared->get<std::int64_t>() > 0xFFFFFFFF)
                fail(tableRef(name) + ": \"declaredRows\" must be a 32-bit unsigned number");
            described.declaredRows = declared->get<std::uint32_t>();
        }
        seen.insert(name);
        schema.push_back(std::move(described));
    }
    return schema;
}

}  // namespace jet
