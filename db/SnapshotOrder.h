#pragma once
// The order of a snapshot's rows under an ORDER BY, found by sorting compact
// key records: each row's keys are encoded once into a few 64-bit words
// whose order as unsigned numbers is the keys' order, with the row's number
// last, so that a plain comparison of the words gives the order of one stable
// sort and no value is decoded inside a comparison.
//
// A key column is encoded as its integer offset from the column's least value
// when every value is a whole number (a null below them all), else as the
// rank of its value among the column's distinct values, ranked by the
// engine's comparison (kinds: null, number, text, blob; texts ignoring ASCII
// case, then by their bytes). Descending keys count down from the largest.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "db/SqlRewrite.h"

namespace sarvello {

// Where the key fields of one row are found, encoded as in MirrorField.h:
// found[k] points at the field of key k until the next call with these
// fields; a value no table holds (a row id) is encoded into made[k].
struct SnapshotKeyFields {
    std::vector<const unsigned char*> found;
    std::vector<std::array<unsigned char, 9>> made;
};
// Finds the key fields of row r. Called from several threads at once, each
// with fields of its own.
using SnapshotKeys = std::function<void(std::uint32_t row, SnapshotKeyFields& fields)>;

// The rows 0..rows-1 in the order of a stable sort on the keys: the row
// numbers in their new order, or nothing when the rows are in order already.
// The work is shared among up to `threads` threads (1: all of it on the
// caller's); the order is the same whatever their number.
std::vector<std::uint32_t> sortedRowOrder(std::uint32_t rows, const std::vector<SortKey>& keys,
                                          const SnapshotKeys& keysOf, unsigned threads = 1);

// The threads a snapshot's sort may use: one for each core, up to a few.
unsigned snapshotSortThreads();

// An encoded field decoded for comparing.
struct SnapshotValue {
    int rank;  // the engine's order of kinds: null, number, text, blob
    std::int64_t integer = 0;
    double real = 0;
    bool isReal = false;
    std::string_view bytes;
};
SnapshotValue decodeSnapshotField(const unsigned char* field);

// The engine's comparison of two values: negative, zero or positive.
int compareSnapshotValues(const SnapshotValue& a, const SnapshotValue& b);

}  // namespace sarvello
