#pragma once
// A cell of a tab-separated sheet against the kind of its column: a cell is
// of its kind when the writer, given some value, writes exactly its text. The
// value read is handed back for the checks against the other files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "writers/RecordLayout.h"

namespace sarvello {

struct CellValue {
    bool empty;
    // A Count's, a Number's or the first of Numbers' value; a time's or a
    // duration's minutes; a Kilometres' metres (0 for "0"); else 0.
    std::int64_t number;
};

// The cell's value, or nothing when its text is not one its kind allows.
// scratch is working room, kept by the caller from cell to cell.
std::optional<CellValue> readCell(SheetColumn::Kind kind, std::string_view text,
                                  std::string& scratch);

// What a cell of the kind must hold, as a finding says it.
std::string cellExpectation(SheetColumn::Kind kind);

}  // namespace sarvello
