#pragma once
// The map of the pages a table owns, read whole before its rows: the page
// numbers in the map's order. A map that cannot be valid (a kind the format
// does not have, a page past the end of the file, a bitmap page that is not
// one) is refused at once, before any page it names is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sarvello {

// mdb: the file's MdbHandle; map, size: the map as the table's definition
// names it; pageCount: the pages in the file. On a map that cannot be valid
// returns false with problem set to what is wrong with it (Italian, to follow
// "la mappa delle pagine ... ").
bool readUsageMap(void* mdb, const unsigned char* map, std::size_t size, std::uint64_t pageCount,
                  std::vector<std::uint32_t>& pages, std::string& problem);

}  // namespace sarvello
