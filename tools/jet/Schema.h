#pragma once
// The tables of a database description, checked and laid out as JET 4 rows:
// which columns are fixed (and where in the row) and which are variable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace jet {

// Column type codes as stored in a table definition.
enum class ColumnType : std::uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Int = 0x03,
    Long = 0x04,
    Float = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Text = 0x0A,
    Ole = 0x0B,  // only for the catalog's own columns, always null
    Memo = 0x0C,
    Guid = 0x0F,
    Complex = 0x12,      // the key of a multivalued field or an attachment
    BigInt = 0x13,       // Access 2016's large number
    DateTimeExt = 0x14,  // Access 2019's extended date/time
};

struct Column {
    std::string name;
    ColumnType type = ColumnType::Long;
    int textSize = 0;  // characters, TEXT only
    // Calculated (Access 2010): the type is its result's, each value is kept
    // in the calculated wrapper, and the column is a variable one.
    bool calculated = false;
    bool fixed = false;  // stored in the fixed part of the row
    std::uint16_t fixedOffset = 0;
    std::uint16_t fixedSize = 0;
    std::uint16_t varIndex = 0;  // position among the variable columns
};

struct TableLayout {
    std::string name;
    std::vector<Column> columns;
    std::uint16_t fixedBytes = 0;
    std::uint16_t varCount = 0;
    bool system = false;
};

// Fills the offsets of `layout`'s columns from their types.
void layOut(TableLayout& layout);

// Byte length of a fixed column's value, 0 for Boolean (held in the null mask).
std::uint16_t fixedSizeOf(ColumnType type);

// One user table of the description, checked for shape.
struct TableSpec {
    TableLayout layout;
    const nlohmann::json* rows = nullptr;  // array of arrays, not yet type-checked
    std::vector<bool> deleted;
    std::vector<bool> overflow;
    // The row count its definition states, when not the live rows' (a stale count).
    std::optional<std::uint32_t> declaredRows;
};

// Checks the description's shape (tables, columns, row lengths, row index
// lists); throws JetError naming the place of the first fault.
std::vector<TableSpec> readSchema(const nlohmann::json& description);

}  // namespace jet
