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

// The Italian alphabetical order of a Windows-1252 text, compared in two
// levels as a dictionary does: first the letters without their accents
// (spaces and signs before digits, digits before letters, case ignored),
// then, between texts with the same letters, the accents (plain first).
// Ligatures count as their two letters.
struct Collation {
    std::u16string letters;  // class << 8 | letter
    std::string accents;     // one weight per letter, 0 for none
};

enum Accent : char {
    PLAIN,
    ACUTE,
    GRAVE,
    CIRCUMFLEX,
    CARON,
    RING,
    DIAERESIS,
    TILDE,
    CEDILLA,
    STROKE
};

struct Letter {
    const char* base;  // one or two letters
    Accent accent;
};

// The accented letters and ligatures of the code page, lower case (the text
// is folded first).
Letter letterOf(unsigned char c) {
    switch (c) {
        case 0x83:
            return {"f", PLAIN};  // ƒ
        case 0x9A:
            return {"s", CARON};  // š
        case 0x9C:
            return {"oe", PLAIN};  // œ
        case 0x9E:
            return {"z", CARON};  // ž
        case 0xAA:
            return {"a", PLAIN};  // ª
        case 0xBA:
            return {"o", PLAIN};  // º
        case 0xDF:
            return {"ss", PLAIN};  // ß
        case 0xE0:
            return {"a", GRAVE};
        case 0xE1:
            return {"a", ACUTE};
        case 0xE2:
            return {"a", CIRCUMFLEX};
        case 0xE3:
            return {"a", TILDE};
        case 0xE4:
            return {"a", DIAERESIS};
        case 0xE5:
            return {"a", RING};
        case 0xE6:
            return {"ae", PLAIN};  // æ
        case 0xE7:
            return {"c", CEDILLA};
        case 0xE8:
            return {"e", GRAVE};
        case 0xE9:
            return {"e", ACUTE};
        case 0xEA:
            return {"e", CIRCUMFLEX};
        case 0xEB:
            return {"e", DIAERESIS};
        case 0xEC:
            return {"i", GRAVE};
        case 0xED:
            return {"i", ACUTE};
        case 0xEE:
            return {"i", CIRCUMFLEX};
        case 0xEF:
            return {"i", DIAERESIS};
        case 0xF0:
            return {"d", STROKE};  // ð
        case 0xF1:
            return {"n", TILDE};
        case 0xF2:
            return {"o", GRAVE};
        case 0xF3:
            return {"o", ACUTE};
        case 0xF4:
            return {"o", CIRCUMFLEX};
        case 0xF5:
            return {"o", TILDE};
        case 0xF6:
            return {"o", DIAERESIS};
        case 0xF8:
            return {"o", STROKE};  // ø
        case 0xF9:
            return {"u", GRAVE};
        case 0xFA:
            return {"u", ACUTE};
        case 0xFB:
            return {"u", CIRCUMFLEX};
        case 0xFC:
            return {"u", DIAERESIS};
        case 0xFD:
            return {"y", ACUTE};
        case 0xFF:
            return {"y", DIAERESIS};
        default:
            return {nullptr, PLAIN};
    }
}

Collation collationOf(std::string_view text) {
    enum Class : char16_t { SIGN = 1, DIGIT = 2, LETTER = 3, OTHER_LETTER = 4 };
    Collation key;
    key.letters.reserve(text.size());
    key.accents.reserve(text.size());
    for (char raw : text) {
        const unsigned char c = foldByte(static_cast<unsigned char>(raw));
        const Letter letter = letterOf(c);
        if (letter.base) {
            for (const char* b = letter.base; *b; ++b) {
                key.letters.push_back(static_cast<char16_t>(LETTER << 8 | *b));
                key.accents.push_back(letter.accent);
            }
            continue;
        }
        const char16_t kind = c >= 'a' && c <= 'z'   ? LETTER
                              : c >= '0' && c <= '9' ? DIGIT
                              : c == 0xFE            ? OTHER_LETTER  // þ, after z
                                                     : SIGN;
        key.letters.push_back(static_cast<char16_t>(kind << 8 | c));
        key.accents.push_back(PLAIN);
    }
    return key;
}

}  // namespace

std::string foldCase1252(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return folded;
}

bool sortsBefore(std::string_view a, std::string_view b) {
    const Collation ka = collationOf(a), kb = collationOf(b);
    if (ka.letters != kb.letters) return ka.letters < kb.letters;
    return ka.accents < kb.accents;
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
