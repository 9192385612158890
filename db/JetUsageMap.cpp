#include "db/JetUsageMap.h"

#include <mdbtools.h>

#include "db/LittleEndian.h"

namespace sarvello {
namespace {

constexpr unsigned char MAP_IN_ROW = 0;    // a start page, then one bit per page
constexpr unsigned char MAP_ON_PAGES = 1;  // numbers of bitmap pages, each for a fixed range
constexpr unsigned char BITMAP_PAGE = 0x05;
constexpr std::size_t BITMAP_HEADER = 4;

// Adds the pages whose bits are set, the first bit standing for page first.
bool addPages(const unsigned char* bits, std::size_t bytes, std::uint64_t first,
              std::uint64_t pageCount, std::vector<std::uint32_t>& pages, std::string& problem) {
    for (std::size_t i = 0; i < bytes; ++i) {
        if (bits[i] == 0) continue;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (!(bits[i] & (1u << bit))) continue;
            const std::uint64_t page = first + 8 * i + bit;
            // Page 0 is the file's header: no table owns it.
            if (page == 0) continue;
            if (page >= pageCount) {
                problem = "indica la pagina " + std::to_string(page) + ", oltre la fine del file";
                return false;
            }
            pages.push_back(static_cast<std::uint32_t>(page));
        }
    }
    return true;
}

}  // namespace

bool readUsageMap(void* handle, const unsigned char* map, std::size_t size, std::uint64_t pageCount,
                  std::vector<std::uint32_t>& pages, std::string& problem) {
    auto* mdb = static_cast<MdbHandle*>(handle);
    pages.clear();
    if (map == nullptr || size < 5) {
        problem = "manca";
        return false;
    }
    if (map[0] == MAP_IN_ROW)
        return addPages(map + 5, size - 5, readUint32(map + 1), pageCount, pages, problem);
    if (map[0] != MAP_ON_PAGES) {
        problem = "è di un tipo sconosciuto (" + std::to_string(map[0]) + ")";
        return false;
    }
    const auto pageSize = static_cast<std::size_t>(mdb->fmt->pg_size);
    const std::uint64_t pagesPerBitmap = (pageSize - BITMAP_HEADER) * 8;
    for (std::size_t k = 0; 1 + 4 * k + 4 <= size; ++k) {
        const std::uint32_t bitmap = readUint32(map + 1 + 4 * k);
        if (bitmap == 0) continue;  // a range with no page of the table
        if (bitmap >= pageCount) {
            problem = "indica la pagina " + std::to_string(bitmap) + ", oltre la fine del file";
            return false;
        }
        if (mdb_read_alt_pg(mdb, bitmap) != static_cast<ssize_t>(pageSize) ||
            mdb->alt_pg_buf[0] != BITMAP_PAGE) {
            problem = "indica come elenco di pagine la pagina " + std::to_string(bitmap) +
                      ", che non lo è";
            return false;
        }
        if (!addPages(mdb->alt_pg_buf + BITMAP_HEADER, pageSize - BITMAP_HEADER, k * pagesPerBitmap,
                      pageCount, pages, problem))
            return false;
    }
    return true;
}

}  // namespace sarvello
