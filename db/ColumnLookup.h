#pragma once
// The rows of one column of a table's copy by the hash of their values, each
// hash's rows in storage order: a flat table of slots, a slot's rows side by
// side. Equal values hash alike as the engine compares them: integers by
// value, texts ignoring the case of ASCII letters up to their first zero
// byte (where the engine's comparison stops). A hash's rows are those that
// may hold the value; whoever asks compares each.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "db/MirrorField.h"
#include "db/NoCase.h"

namespace sarvello {

class JetMirror;

// Field number column of row row of a copy (MirrorField.h).
const unsigned char* fieldOf(const JetMirror& mirror, std::uint32_t row, std::size_t column);

class ColumnLookup {
  public:
    static std::uint64_t hashOfText(std::string_view text);
    static std::uint64_t hashOfInteger(std::int64_t value);
    // A Text or Integer field's.
    static std::uint64_t hashOf(const unsigned char* field);
    // The engine's equality of two texts so compared (NoCase.h).
    static bool sameText(std::string_view a, std::string_view b) {
        return a.size() == b.size() && compareNoCase(a, b) == 0;
    }

    // The rows whose value is of that kind (Text or Integer); nulls and
    // values of another kind are in none.
    void build(const JetMirror& mirror, std::size_t column, MirrorKind kind);

    // Asks the cache for the slot of that hash (inlined: a call that only
    // asks the cache counts as one without effects, which the compiler drops).
    [[gnu::always_inline]] void fetchSlot(std::uint64_t hash) const {
        __builtin_prefetch(&slots_[hash & mask_]);
    }

    // The rows whose value may be one of that hash, in storage order.
    std::span<const std::uint32_t> rowsFor(std::uint64_t hash) const {
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.used) return {};
            if (slot.hash == hash) return {rows_.data() + slot.begin, slot.end - slot.begin};
        }
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;  // while building, first the count
        bool used = false;
    };
    Slot& slotFor(std::uint64_t hash);

    std::vector<Slot> slots_ = std::vector<Slot>(1);
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> rows_;
};

}  // namespace sarvello
