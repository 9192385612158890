#include "app/CategoryOrder.h"

#include <algorithm>

#include "platform/Text1252.h"

namespace sarvello {

std::u16string utf16Of1252(std::string_view text) {
    std::u16string utf16;
    utf16.reserve(text.size());
    // Every character of the code page is in the Basic Multilingual Plane.
    for (char c : text)
        utf16.push_back(static_cast<char16_t>(codePointOf1252(static_cast<unsigned char>(c))));
    return utf16;
}

bool sameButForCase(const CategoryCollation& collation, std::string_view a, std::string_view b) {
    return collation.sameButForCase(utf16Of1252(a), utf16Of1252(b));
}

namespace {

// A category with its UTF-16 text, converted once for all its comparisons.
struct Keyed {
    std::u16string key;
    std::string text;
};

}  // namespace

void sortCategories(const CategoryCollation& collation, std::vector<std::string>& categories) {
    std::vector<Keyed> keyed;
    keyed.reserve(categories.size());
    for (std::string& text : categories) keyed.push_back({utf16Of1252(text), std::move(text)});
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        return collation.compare(a.key, b.key) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) categories[i] = std::move(keyed[i].text);
}

void togglePassengerCategory(const CategoryCollation& collation, std::vector<std::string>& list,
                             std::string_view text) {
    const std::u16string key = utf16Of1252(text);
    auto same = std::find_if(list.begin(), list.end(), [&](const std::string& entry) {
        return collation.sameButForCase(utf16Of1252(entry), key);
    });
    if (same != list.end()) {
        list.erase(same);
        return;
    }
    // After every entry that does not sort after it: equal ones keep their order.
    auto place = std::find_if(list.begin(), list.end(), [&](const std::string& entry) {
        return collation.compare(key, utf16Of1252(entry)) < 0;
    });
    list.insert(place, std::string(text));
}

}  // namespace sarvello
