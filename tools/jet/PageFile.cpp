/*
 * Grows the file in memory page by page and packs rows into pages, data from the page's end
 * downwards and offsets from the header upwards. RowStore fills a buffer of its own and copies it
 * into the file on flush, so rows are not in the file before that.
 */
#include "tools/jet/PageFile.h"

#include <cstring>
#include <stdexcept>

namespace jet {

namespace {
// Row pointers keep the slot in one byte.
constexpr std::uint16_t maxRowsPerPage = 255;
}  // namespace

std::uint32_t PageFile::allocate() {
    const auto number = pageCount();
    if (number >= (1u << 24)) throw std::length_error("database larger than 64 GiB");
    // Growing may move the whole file in memory, so pointers obtained from page() do not outlive
    // this call.
    bytes_.resize(bytes_.size() + pageSize, 0);
    return number;
}

void RowStore::open() {
    pages_.push_back(reserved_ != 0 ? reserved_ : file_.allocate());
    reserved_ = 0;
    buffer_.fill(0);
    buffer_[0] = 0x01;
    buffer_[1] = 0x01;
    put32(&buffer_[4], owner_);
    rows_ = 0;
    dataStart_ = pageSize;
    isOpen_ = true;
}

RowPlace RowStore::add(const std::uint8_t* data, std::size_t size, std::uint16_t flags) {
    const auto fits = [&] {
        // Counts the new row's own offset too: on an empty page 14 + 2 + 4080 = 4096 just fits.
        const std::size_t slotsEnd = rowPageHeader + 2 * (rows_ + 1u);
        return rows_ < maxRowsPerPage && slotsEnd + size <= dataStart_;
    };
    if (!isOpen_ || !fits()) {
        flush();
        open();
    }
    dataStart_ = static_cast<std::uint16_t>(dataStart_ - size);
    if (size > 0) std::memcpy(&buffer_[dataStart_], data, size);
    put16(&buffer_[rowPageHeader + 2 * rows_], dataStart_ | flags);
    RowPlace place{pages_.back(), static_cast<std::uint8_t>(rows_), dataStart_};
    ++rows_;
    return place;
}

void RowStore::flush() {
    if (!isOpen_) return;
    const std::size_t freeSpace = dataStart_ - (rowPageHeader + 2 * rows_);
    put16(&buffer_[2], static_cast<std::uint32_t>(freeSpace));
    put16(&buffer_[12], rows_);
    std::memcpy(file_.page(pages_.back()), buffer_.data(), pageSize);
    isOpen_ = false;
}

}  // namespace jet
