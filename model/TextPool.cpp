#include "model/TextPool.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace sarvello {

std::string_view TextPool::intern(std::string_view text) {
    if (text.empty()) return {};
    if (2 * (used_ + 1) > slots_.size()) grow();
    std::string_view& slot = slotFor(text);
    if (slot.data() == nullptr) {
        slot = store(text);
        ++used_;
    }
    return slot;
}

std::string_view& TextPool::slotFor(std::string_view text) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(text)&mask;
    while (slots_[i].data() != nullptr && slots_[i] != text) i = (i + 1) & mask;
    return slots_[i];
}

std::string_view TextPool::store(std::string_view text) {
    char* stored = reinterpret_cast<char*>(texts_.allocate(text.size()));
    std::memcpy(stored, text.data(), text.size());
    return {stored, text.size()};
}

void TextPool::grow() {
    std::vector<std::string_view> old(std::max<std::size_t>(1024, 2 * slots_.size()));
    old.swap(slots_);
    for (std::string_view text : old)
        if (text.data() != nullptr) slotFor(text) = text;
}

}  // namespace sarvello
