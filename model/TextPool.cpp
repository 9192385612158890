/*
 * Keeps one copy of each distinct text: intern hashes it, probes the slots and, on a miss, copies
 * the bytes to the arena.
 */
#include "model/TextPool.h"

#include <algorithm>
#include <cstring>

namespace sarvello {

std::string_view TextPool::intern(std::string_view text) {
    if (text.empty()) return {};
    // Grows before the lookup, as growing moves the slots. Of 1024 slots 512 get used; the next
    // call makes 2048.
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::uint64_t h = hash(text);
    Slot& slot = slotFor(text, h);
    if (slot.data == nullptr) {
        const std::string_view stored = store(text);
        slot = {stored.data(), static_cast<std::uint32_t>(stored.size()),
                static_cast<std::uint32_t>(h >> 32)};
        ++used_;
    }
    return {slot.data, slot.size};
}

std::uint64_t TextPool::hash(std::string_view text) {
    // Codes and names are short: a byte at a time is quick enough.
    std::uint64_t h = 0xCBF29CE484222325ull ^ text.size();
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    // Mixes the high bits into the low ones, which choose the slot.
    return h ^ (h >> 31);
}

TextPool::Slot& TextPool::slotFor(std::string_view text, std::uint64_t h) {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    // Ends because at least half of the slots are free.
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.data == nullptr ||
            (slot.tag == tag && std::string_view(slot.data, slot.size) == text))
            return slot;
    }
}

std::string_view TextPool::store(std::string_view text) {
    char* stored = reinterpret_cast<char*>(texts_.allocate(text.size()));
    std::memcpy(stored, text.data(), text.size());
    return {stored, text.size()};
}

void TextPool::grow() {
    std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots_.size()));
    old.swap(slots_);
    // Only the slots move, not the bytes they point to, so views already given stay valid.
    for (const Slot& slot : old) {
        if (slot.data == nullptr) continue;
        const std::string_view text(slot.data, slot.size);
        slotFor(text, hash(text)) = slot;
    }
}

}  // namespace sarvello
