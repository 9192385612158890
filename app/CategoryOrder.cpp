#include "app/CategoryOrder.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <memory>

#include "platform/Text1252.h"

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

struct CollatorClose {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// Italian collation at secondary strength: letters first, then accents;
// letter case does not count.
const UCollator* italianCollator() {
    static const std::unique_ptr<UCollator, CollatorClose> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, CollatorClose> opened(ucol_open("it", &status));
        if (U_FAILURE(status)) opened.reset();
        if (opened) ucol_setStrength(opened.get(), UCOL_SECONDARY);
        return opened;
    }();
    return collator.get();
}

}  // namespace

std::string foldCase1252(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return folded;
}

bool sortsBefore(std::string_view a, std::string_view b) {
    const UCollator* collator = italianCollator();
    // Without the collation data, the folded bytes still give a case-blind order.
    if (!collator) return foldCase1252(a) < foldCase1252(b);
    const std::string utf8a = toUtf8(a), utf8b = toUtf8(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order =
        ucol_strcollUTF8(collator, utf8a.data(), static_cast<int32_t>(utf8a.size()), utf8b.data(),
                         static_cast<int32_t>(utf8b.size()), &status);
    if (U_FAILURE(status)) return foldCase1252(a) < foldCase1252(b);
    return order == UCOL_LESS;
}

void sortCategories(std::vector<std::string>& categories) {
    std::stable_sort(categories.begin(), categories.end(),
                     [](const std::string& a, const std::string& b) { return sortsBefore(a, b); });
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
        [](std::string_view t, const std::string& e) { return sortsBefore(t, e); });
    list.insert(place, std::string(text));
}

}  // namespace sarvello
