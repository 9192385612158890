#include "app/CategoryOrder.h"

#include <algorithm>

namespace sarvello {
namespace {

unsigned char foldByte(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);  // À..Þ
    switch (c) {
        case 0x8A:
            return 0x9A;  // Š
        case 0x8C:
            return 0x9C;  // Œ
        case 0x8E:
            return 0x9E;  // Ž
        case 0x9F:
            return 0xFF;  // Ÿ
        default:
            return c;
    }
}

}  // namespace

std::string foldCase1252(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return folded;
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
    return foldCase1252(a) < foldCase1252(b);
}

void togglePassengerCategory(std::vector<std::string>& list, std::string_view text) {
    const std::string key = foldCase1252(text);
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const std::string& entry) { return foldCase1252(entry) == key; });
    if (same != list.end()) {
        list.erase(same);
        return;
    }
    // After every entry that does not sort after it: equal keys keep their order.
    auto place = std::upper_bound(
        list.begin(), list.end(), text,
        [](std::string_view t, const std::string& e) { return lessIgnoringCase(t, e); });
    list.insert(place, std::string(text));
}

}  // namespace sarvello
