#pragma once
// Texts that many records repeat (station codes and names of the transits),
// each kept once. The views it gives stay valid as long as the pool.

#include <cstddef>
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
    // The slot holding the text, or the free one where it would go.
    std::string_view& slotFor(std::string_view text);
    std::string_view store(std::string_view text);
    void grow();

    // Open addressing over a power of two of slots, at most half of them used;
    // a free slot holds a view without data.
    std::vector<std::string_view> slots_;
    std::size_t used_ = 0;
    Arena texts_{64 * 1024};  // the texts themselves; they never move
};

}  // namespace sarvello
