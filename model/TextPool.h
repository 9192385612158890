#pragma once
// Texts that many records repeat (station codes and names of the transits),
// each kept once. The views it gives stay valid as long as the pool.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/Arena.h"

namespace sarvello {

class TextPool {
  public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // The pool's copy of the text, made on its first request.
    std::string_view intern(std::string_view text);

  private:
    // A kept text, with part of its hash: most texts that are not the one
    // looked for are told apart without comparing their bytes.
    struct Slot {
        const char* data = nullptr;  // none: a free slot
        std::uint32_t size = 0;      // a field's text, cut to its buffer: short
        std::uint32_t tag = 0;
    };
    static std::uint64_t hash(std::string_view text);
    // The slot holding the text, or the free one where it would go.
    Slot& slotFor(std::string_view text, std::uint64_t hash);
    std::string_view store(std::string_view text);
    void grow();

    // Open addressing over a power of two of slots, at most half of them used.
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    Arena texts_{64 * 1024};  // the texts themselves; they never move
};

}  // namespace sarvello
