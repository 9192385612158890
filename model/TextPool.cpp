#include "model/TextPool.h"

#include <algorithm>
#include <cstring>

namespace sarvello {

std::string_view TextPool::intern(std::string_view text) {
    if (text.empty()) return {};
    if (auto it = texts_.find(text); it != texts_.end()) return *it;
    if (blockUsed_ + text.size() > blockSize_) {
        // Blocks never move, so the views given out stay valid.
        constexpr std::size_t BLOCK = 64 * 1024;
        blockSize_ = std::max(BLOCK, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
        blockUsed_ = 0;
    }
    char* stored = blocks_.back().get() + blockUsed_;
    std::memcpy(stored, text.data(), text.size());
    blockUsed_ += text.size();
    return *texts_.emplace(stored, text.size()).first;
}

}  // namespace sarvello
