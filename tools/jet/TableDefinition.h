#pragma once
// A table definition (TDEF), JET 4, without indexes:
//   0  0x02 page type, 0x01, free space (2), next definition page (4)
//   8  definition length (4)          16  number of rows (4)
//  40  table type: 0x4E user, 0x53 system
//  41  max columns (2), 43 variable columns (2), 45 columns (2)
//  47  logical indexes (4), 51 real indexes (4)
//  55  row pointer to the used-pages map, 59 to the free-pages map
//  63  25 bytes per column: 0 type, 5 number, 7 variable index, 9 number,
//      11 sort order (texts), 15 flags (0x01 fixed, 0x02 updatable),
//      16 0x01 compressed texts, 0xC0 calculated, 21 fixed offset, 23 length
//      in bytes (a calculated column's counts its wrapper's 23)
//      then per column a 2-byte byte count and the name in UTF-16LE,
//      then 0xFFFF ending the (empty) list of long-value column maps.
// A definition longer than a page goes on in the page named by "next", whose
// own 8-byte header is skipped.

#include <cstdint>

#include "tools/jet/PageFile.h"
#include "tools/jet/Schema.h"

namespace jet {

struct TableStats {
    std::uint32_t rowCount = 0;
    std::uint32_t usedMap = 0;  // row pointers
    std::uint32_t freeMap = 0;
};

// Writes the definition into `firstPage` (already allocated), allocating
// continuation pages when it does not fit.
void writeTableDefinition(PageFile& file, std::uint32_t firstPage, const TableLayout& layout,
                          const TableStats& stats);

// A table's usage map, a 64-byte row. Type 0 when its pages lie close
// together: 0x00, first page (4), then one bit per page from it. Type 1
// otherwise: 0x01, then the numbers of bitmap pages (allocated here), the
// n-th covering pages n * 32736 onwards from its byte 4.
Bytes usageMap(PageFile& file, const std::vector<std::uint32_t>& pages);

}  // namespace jet
