/*
 * Builds an index from a value's hash to row numbers in three passes: the rows of each hash are
 * counted, a running sum gives each slot its stretch of rows_, and the row numbers are written
 * there. Counting and filling both find their slot through slotFor, which claims a free one the
 * first time a hash is seen.
 */
#include "db/ColumnLookup.h"

#include <bit>
#include <utility>

#include "db/JetMirror.h"

namespace sarvello {
namespace {

// Only the low bits of a hash choose its slot. Unmixed, the integers 8 and 16 would both start at
// slot 0 of a table of 8.
std::uint64_t mixed(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

}  // namespace

// Fields are reached by stepping over those before them, so column must be one the row has.
const unsigned char* fieldOf(const JetMirror& mirror, std::uint32_t row, std::size_t column) {
    const unsigned char* f = mirror.row(row);
    for (std::size_t i = 0; i < column; ++i) f = mirror_field::next(f);
    return f;
}

std::uint64_t ColumnLookup::hashOfText(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        if (c == '\0') break;
        h = (h ^ foldedAscii(static_cast<unsigned char>(c))) * 0x100000001b3ULL;
    }
    return mixed(h);
}

std::uint64_t ColumnLookup::hashOfInteger(std::int64_t value) {
    return mixed(static_cast<std::uint64_t>(value));
}

std::uint64_t ColumnLookup::hashOf(const unsigned char* f) {
    return mirror_field::kind(f) == MirrorKind::Integer ? hashOfInteger(mirror_field::integer(f))
                                                        : hashOfText(mirror_field::bytes(f));
}

void ColumnLookup::build(const JetMirror& mirror, std::size_t column, MirrorKind kind) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    for (std::uint32_t r = 0; r < mirror.rowCount(); ++r) {
        const unsigned char* f = fieldOf(mirror, r, column);
        if (mirror_field::kind(f) == kind) keyed.emplace_back(hashOf(f), r);
    }
    // More than twice as many slots as rows, so a probe meets an unused slot and ends: 3 rows give
    // 8 slots, none give 2. A power of two lets mask_ wrap the index.
    slots_.assign(std::bit_ceil(2 * keyed.size() + 2), Slot{});
    mask_ = slots_.size() - 1;
    for (const auto& [hash, row] : keyed) ++slotFor(hash).end;
    std::uint32_t at = 0;
    for (Slot& slot : slots_) {
        // Counts 2 and 3 become stretches starting at 0 and 2.
        slot.begin = at;
        at += slot.end;
        slot.end = slot.begin;
    }
    rows_.resize(keyed.size());
    // keyed is in row order, which keeps each stretch in storage order; end finishes one past its
    // last row.
    for (const auto& [hash, row] : keyed) rows_[slotFor(hash).end++] = row;
}

ColumnLookup::Slot& ColumnLookup::slotFor(std::uint64_t hash) {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
        Slot& slot = slots_[i];
        if (!slot.used) {
            slot.used = true;
            slot.hash = hash;
            return slot;
        }
        if (slot.hash == hash) return slot;
    }
}

}  // namespace sarvello
