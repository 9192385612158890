#pragma once
// Database descriptions shared by the writer's tests, and the checks that a
// reader gave back exactly what was written.

#include <string>

#include <nlohmann/json.hpp>

#include "JetTestSupport.h"

namespace jettest {

// One table with a column of every type; rows with ordinary values, limits,
// nulls everywhere, empty texts, accented letters and memos of every storage
// kind (in the row, one long-value page, a chain of pages).
nlohmann::json allTypesDescription();

// A memo long enough to need a chain of long-value pages.
std::string chainedMemo();

// A table of 200 columns with long names: its definition takes several pages.
nlohmann::json wideTable();

// A table of `count` rows whose first column counts 0, 1, 2...
nlohmann::json countingTable(int count);

// Checks a libmdb table against the columns and rows that were written;
// `order` gives the written row index of each row read.
void expectLibmdbRows(const LibmdbTable& read, const nlohmann::json& table,
                      const std::vector<std::size_t>& order);

// The same for mdb-reader's view of the table.
void expectMdbReaderRows(const nlohmann::json& read, const nlohmann::json& table,
                         const std::vector<std::size_t>& order);

// 0, 1, ... n-1.
std::vector<std::size_t> allRows(std::size_t n);

}  // namespace jettest

namespace jettest {

// countingTable(600) with some rows deleted and some moved behind pointers.
nlohmann::json editedTable();
// The written rows that a reader which skips pointer slots and reads moved
// rows where they lie returns, in its order: live rows in place, then the moved ones.
std::vector<std::size_t> editedScanOrder();
// The live rows in written order: what a reader that follows pointers returns.
std::vector<std::size_t> editedLiveRows();

}  // namespace jettest
