#include "model/TextPool.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace sarvello {

std::string_view TextPool::intern(std::string_view text) {
    if (text.empty()) return {};
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::hash<std::string_view>{}(text)&mask;; i = (i + 1) & mask) {
        std::string_view& slot = slots_[i];
        if (slot.data() == nullptr) {
            slot = store(text);
            ++used_;
            return slot;
        }
        if (slot == text) return slot;
    }
}

std::string_view TextPool::store(std::string_view text) {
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
    return {stored, text.size()};
}

void TextPool::grow() {
    std::vector<std::string_view> old(std::max<std::size_t>(1024, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::string_view text : old) {
        if (text.data() == nullptr) continue;
        std::size_t i = std::hash<std::string_view>{}(text)&mask;
        while (slots_[i].data() != nullptr) i = (i + 1) & mask;
        slots_[i] = text;
    }
}

}  // namespace sarvello
