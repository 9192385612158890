/*
 * Builds the bytes of a table definition and of the usage maps it refers to. writeTableDefinition
 * assembles the whole definition in one buffer, header, column entries and then names, and only
 * afterwards cuts it into pages chained by number. usageMap returns the row for a set of pages and
 * takes new pages from the file only when the set is spread too widely for a bitmap inside the
 * row. The definition holds row pointers to the maps, passed in TableStats, so those must be known
 * before it is written.
 */
#include "tools/jet/TableDefinition.h"

#include <algorithm>
#include <cstring>

#include "tools/jet/JetWriter.h"

namespace jet {

namespace {

constexpr std::size_t headerBytes = 63;
constexpr std::size_t columnBytes = 25;
// The page type, 0x01, the free space and the next page's number, which every page of a definition
// carries. On the first page they are part of the definition itself.
constexpr std::size_t continuationHeader = 8;
constexpr std::uint16_t generalSortOrder = 0x0409;
// The engine's map size: 59 bytes of bitmap in the row, or 15 bitmap pages.
constexpr std::size_t mapBytes = 64;

// A calculated column declares its wrapper's 23 bytes too; Access gives every
// fixed-size result 39.
constexpr std::uint16_t calculatedWrapper = 23;
constexpr std::uint16_t calculatedFixedLength = 39;
constexpr std::uint8_t calculatedFlags = 0xC0;

// The length a column declares, which is not always what its value takes in the row: a Boolean
// declares 1 though its fixedSize is 0, and memos declare 0. TEXT counts two bytes per character,
// so size 255 gives 510, or 533 when calculated. The default branch reads fixedSize, so layOut
// must have run.
std::uint16_t columnLength(const Column& column) {
    if (column.calculated) {
        if (column.type == ColumnType::Text)
            return static_cast<std::uint16_t>(column.textSize * 2 + calculatedWrapper);
        if (column.type == ColumnType::Memo) return 0;
        return calculatedFixedLength;
    }
    switch (column.type) {
        case ColumnType::Text:
            return static_cast<std::uint16_t>(column.textSize * 2);
        case ColumnType::Memo:
        case ColumnType::Ole:
            return 0;
        case ColumnType::Boolean:
            return 1;
        default:
            return column.fixedSize;
    }
}

}  // namespace

Bytes usageMap(PageFile& file, const std::vector<std::uint32_t>& pages) {
    Bytes map(mapBytes, 0);
    // An empty set gives 64 zero bytes, which read as type 0 with no page marked; min_element
    // would have nothing to point at.
    if (pages.empty()) return map;
    const std::uint32_t first = *std::min_element(pages.begin(), pages.end());
    const std::uint32_t last = *std::max_element(pages.begin(), pages.end());
    // The row's 59 bitmap bytes cover 472 pages. From page 100 the last that fits is 571: 471 / 8
    // is 58, so it is bit 7 of byte 63. Page 572 would need byte 64 and sends the set to type 1.
    if ((last - first) / 8 < mapBytes - 5) {
        // Type 0: the bitmap is in the row, from the first page on.
        put32(&map[1], first);
        for (std::uint32_t p : pages) {
            map[5 + (p - first) / 8] |= static_cast<std::uint8_t>(1u << ((p - first) % 8));
        }
        return map;
    }
    // Type 1: the row lists bitmap pages (type 0x05), each for a fixed range
    // of pageSize - 4 bytes' worth of pages.
    constexpr std::uint32_t pagesPerBitmap = (pageSize - 4) * 8;
    // Ranges count from page 0, not from the first page used, so the highest page alone decides
    // how many are needed. The row has room for 15 page numbers after its type byte.
    const std::size_t bitmapCount = last / pagesPerBitmap + 1;
    if (bitmapCount > (mapBytes - 1) / 4) {
        throw JetError("the database is larger than a table's usage map can describe");
    }
    map[0] = 0x01;
    std::vector<std::uint32_t> bitmaps(bitmapCount, 0);
    for (std::uint32_t p : pages) {
        auto& bitmap = bitmaps[p / pagesPerBitmap];
        // 0 marks a range that has no bitmap page yet. Ranges without any of the table's pages
        // keep that 0 in the row and cost no page.
        if (bitmap == 0) {
            bitmap = file.allocate();
            file.page(bitmap)[0] = 0x05;
            file.page(bitmap)[1] = 0x01;
            put32(&map[1 + 4 * (p / pagesPerBitmap)], bitmap);
        }
        // Page 40000 falls in range 1, whose page number is at byte 5 of the row; its bit is 7264,
        // which is bit 0 of byte 912 in the bitmap page.
        const std::uint32_t bit = p % pagesPerBitmap;
        file.page(bitmap)[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return map;
}

void writeTableDefinition(PageFile& file, std::uint32_t firstPage, const TableLayout& layout,
                          const TableStats& stats) {
    const auto count = static_cast<std::uint16_t>(layout.columns.size());
    // Bytes 2 to 7 stay zero here: they hold the free space and the next page, known only when the
    // buffer is split.
    Bytes def(headerBytes, 0);
    def[0] = 0x02;
    def[1] = 0x01;
    put32(&def[16], stats.rowCount);
    def[40] = layout.system ? 0x53 : 0x4E;
    put16(&def[41], count);
    put16(&def[43], layout.varCount);
    put16(&def[45], count);
    put32(&def[55], stats.usedMap);
    put32(&def[59], stats.freeMap);

    for (std::uint16_t i = 0; i < count; ++i) {
        const Column& column = layout.columns[i];
        std::uint8_t entry[columnBytes] = {};
        entry[0] = static_cast<std::uint8_t>(column.type);
        put16(entry + 5, i);
        put16(entry + 7, column.fixed ? 0 : column.varIndex);
        put16(entry + 9, i);
        const bool textual = column.type == ColumnType::Text || column.type == ColumnType::Memo;
        if (textual) put16(entry + 11, generalSortOrder);
        entry[15] = column.fixed ? 0x03 : 0x02;
        entry[16] = static_cast<std::uint8_t>((textual ? 0x01 : 0x00) |
                                              (column.calculated ? calculatedFlags : 0x00));
        put16(entry + 21, column.fixed ? column.fixedOffset : 0);
        put16(entry + 23, columnLength(column));
        def.insert(def.end(), entry, entry + columnBytes);
    }
    // The names follow all the entries, in the same order, since nothing but position ties a name
    // to its column. The dereference needs names that are valid UTF-8.
    for (const Column& column : layout.columns) {
        Bytes name;
        encodeText(*utf8ToUtf16(column.name), false, name);
        append16(def, static_cast<std::uint32_t>(name.size()));
        def.insert(def.end(), name.begin(), name.end());
    }
    append16(def, 0xFFFF);
    // Can be filled in only now that the names are in. It counts the definition's own bytes,
    // without the headers of continuation pages.
    put32(&def[8], static_cast<std::uint32_t>(def.size()));

    // Split over pages: the first takes pageSize bytes, each further page
    // pageSize - 8 after its own header.
    std::uint32_t page = firstPage;
    std::size_t taken = 0;
    bool first = true;
    while (true) {
        std::uint8_t* p = file.page(page);
        const std::size_t start = first ? 0 : continuationHeader;
        // A definition that exactly fills a page ends there, with no empty page after it.
        const std::size_t size = std::min(pageSize - start, def.size() - taken);
        std::memcpy(p + start, def.data() + taken, size);
        if (!first) {
            p[0] = 0x02;
            p[1] = 0x01;
        }
        taken += size;
        // The engine keeps the free space less 8 here.
        const std::size_t freeSpace = pageSize - (start + size);
        put16(p + 2, static_cast<std::uint32_t>(freeSpace > 8 ? freeSpace - 8 : 0));
        if (taken == def.size()) break;
        const std::uint32_t next = file.allocate();
        put32(file.page(page) + 4, next);
        page = next;
        first = false;
    }
}

}  // namespace jet
