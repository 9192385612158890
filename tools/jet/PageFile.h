#pragma once
// The database file as a sequence of 4 KiB pages held in memory, and the
// pages that hold rows.
//
// A page that holds rows (data page, long-value page, usage-map page):
//   0  0x01 page type          1  0x01
//   2  free space (2 bytes)    4  owner: the table's definition page, or "LVAL"
//   8  0 (write stamp)        12  number of rows (2 bytes)
//  14  row offsets, 2 bytes each, in the low 13 bits; flag 0x4000 marks a
//      slot holding a 4-byte pointer to a row moved to another page, 0x8000 a
//      deleted row or the moved row itself (reached only through its pointer).
//      Row 0 ends at the page's end, row n ends where row n-1 begins.

#include <array>
#include <cstdint>
#include <vector>

#include "tools/jet/Encoding.h"

namespace jet {

constexpr std::size_t pageSize = 4096;
constexpr std::size_t rowPageHeader = 14;
// The most bytes one row can take: a page with only that row.
constexpr std::size_t maxRowBytes = pageSize - rowPageHeader - 2;
constexpr std::uint16_t deletedFlag = 0x8000;
constexpr std::uint16_t pointerFlag = 0x4000;
constexpr std::uint32_t lvalOwner = 0x4C41564C;  // "LVAL" read as little-endian

class PageFile {
  public:
    std::uint32_t allocate();
    std::uint8_t* page(std::uint32_t number) { return bytes_.data() + number * pageSize; }
    std::uint32_t pageCount() const { return static_cast<std::uint32_t>(bytes_.size() / pageSize); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Where a row went: its page, its slot on the page, and the page offset of its data.
struct RowPlace {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    std::uint16_t offset = 0;
    // The row's data pointer as the format writes it: page in the upper three
    // bytes, row in the low byte.
    std::uint32_t pointer() const { return page << 8 | row; }
};

// Fills pages owned by one owner with rows, in the order given, opening a
// new page when a row does not fit.
class RowStore {
  public:
    RowStore(PageFile& file, std::uint32_t owner) : file_(file), owner_(owner) {}
    // A store whose first page is `reserved`, a page allocated earlier.
    RowStore(PageFile& file, std::uint32_t owner, std::uint32_t reserved)
        : file_(file), owner_(owner), reserved_(reserved) {}
    RowPlace add(const std::uint8_t* data, std::size_t size, std::uint16_t flags = 0);
    RowPlace add(const Bytes& row, std::uint16_t flags = 0) {
        return add(row.data(), row.size(), flags);
    }
    // Writes the open page into the file; the store may be used again afterwards.
    void flush();
    // Every page that this store has opened, in order.
    const std::vector<std::uint32_t>& pages() const { return pages_; }

  private:
    void open();

    PageFile& file_;
    std::uint32_t owner_;
    std::uint32_t reserved_ = 0;  // 0: none
    std::vector<std::uint32_t> pages_;
    std::array<std::uint8_t, pageSize> buffer_{};
    bool isOpen_ = false;
    std::uint16_t rows_ = 0;
    std::uint16_t dataStart_ = pageSize;  // lowest offset used by row data
};

}  // namespace jet
