#pragma once
// Texts that many records repeat (station codes and names of the transits),
// each kept once. The views it gives stay valid as long as the pool.

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sarvello {

class TextPool {
  public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // The pool's copy of the text, made on its first request.
    std::string_view intern(std::string_view text);

  private:
    std::unordered_set<std::string_view> texts_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
};

}  // namespace sarvello
