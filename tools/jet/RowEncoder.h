#pragma once
// Turns one row of JSON values into a JET 4 row:
//   2 bytes   number of columns
//   n bytes   fixed columns, each at its offset (present even when null)
//   n bytes   variable columns that are not null, in column order
//   2 bytes   end of the variable data        } only when the table
//   2 bytes   each variable column's offset,  } has variable columns
//             the last column first           }
//   2 bytes   number of variable columns      }
//   n bytes   null mask, one bit per column (1 = not null; a Boolean's value)
// Offsets count from the row's first byte. Memo values longer than 64 bytes
// go to long-value pages, the row keeping a 12-byte reference. A calculated
// column is a variable one whose value is wrapped: 16 bytes (zero), the
// value's length (4 bytes), the value as its type stores it, 3 bytes (zero);
// a calculated memo keeps the wrapped value as its long value.

#include <string>

#include <nlohmann/json.hpp>

#include "tools/jet/Encoding.h"
#include "tools/jet/PageFile.h"
#include "tools/jet/Schema.h"

namespace jet {

// Long-value pages shared by every memo column of the database.
class LongValueStore {
  public:
    explicit LongValueStore(PageFile& file) : file_(file), singles_(file, lvalOwner) {}
    // Stores the value and fills `reference` with its 12-byte memo header.
    void store(const Bytes& value, std::uint8_t* reference);
    void flush() { singles_.flush(); }

  private:
    PageFile& file_;
    RowStore singles_;
};

class RowEncoder {
  public:
    RowEncoder(const TableLayout& layout, LongValueStore& longValues)
        : layout_(layout), longValues_(longValues) {}
    // Encodes `row` into `out`; throws JetError naming table, row and column.
    void encode(const nlohmann::json& row, std::size_t rowIndex, Bytes& out);

  private:
    void storedValue(std::size_t rowIndex, const Column& column, const nlohmann::json& v,
                     Bytes& out);
    [[noreturn]] void fail(std::size_t rowIndex, const Column& column, const std::string& why,
                           const nlohmann::json& value) const;

    const TableLayout& layout_;
    LongValueStore& longValues_;
    Bytes fixed_;
    Bytes var_;
    std::vector<std::uint16_t> varOffsets_;
    std::vector<std::uint8_t> nullMask_;
    Bytes value_;
};

}  // namespace jet
