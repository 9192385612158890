#pragma once
// The order of a category list, as each program's collation must give it:
// run by the tests of the batch program's order and of the desktop's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CategoryOrder.h"

namespace sarvello::testing {

// Windows-1252 bytes, as the database gives them.
#define E_GRAVE_UPPER "\xC8"
#define E_GRAVE "\xE8"
#define A_GRAVE_UPPER "\xC0"
#define O_GRAVE "\xF2"

inline void expectItalianListOrder(const CategoryCollation& collation) {
    struct Case {
        const char* what;
        std::vector<std::string> given, sorted;
        bool repeats = false;  // texts equal but for case
    };
    const Case cases[] = {
        {"an accented capital sorts with its letter, not after Z",
         {"Zeta merci", E_GRAVE_UPPER "spresso", "Diretto"},
         {"Diretto", E_GRAVE_UPPER "spresso", "Zeta merci"}},
        {"the plain letter before the accented one, other letters first",
         {"per" O_GRAVE, "pero", "perno"},
         {"perno", "pero", "per" O_GRAVE}},
        {"letter case ignored",
         {"regionale", "Diretto", "espresso", "Alta", A_GRAVE_UPPER "ncora"},
         {"Alta", A_GRAVE_UPPER "ncora", "Diretto", "espresso", "regionale"}},
        {"equal but for case: the order of appearance stays",
         {"REGIONALE", "Bus", "Regionale", "regionale"},
         {"Bus", "REGIONALE", "Regionale", "regionale"},
         true},
        {"a ligature as its two letters, digits before letters",
         {"Oeste", "\x8Cnotria", "1a classe"},
         {"1a classe", "\x8Cnotria", "Oeste"}},
        {"a shorter text before its longer forms",
         {"Regionale Veloce", "Regionale", "RegionaleBis"},
         {"Regionale", "Regionale Veloce", "RegionaleBis"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = c.given;
        sortCategories(collation, list);
        EXPECT_EQ(list, c.sorted) << c.what;
        // Picking them one by one builds the same list (a repeat would remove).
        if (c.repeats) continue;
        std::vector<std::string> picked;
        for (const std::string& category : c.given)
            togglePassengerCategory(collation, picked, category);
        EXPECT_EQ(picked, c.sorted) << c.what;
    }
}

inline void expectSecondFormOfTheSameTextRemovesTheFirst(const CategoryCollation& collation) {
    std::vector<std::string> list;
    togglePassengerCategory(collation, list, "Regionale");
    togglePassengerCategory(collation, list, "REGIONALE");
    EXPECT_TRUE(list.empty());
    togglePassengerCategory(collation, list, E_GRAVE_UPPER);
    togglePassengerCategory(collation, list, E_GRAVE);
    EXPECT_TRUE(list.empty());
    // An accent makes another category.
    togglePassengerCategory(collation, list, "E");
    togglePassengerCategory(collation, list, E_GRAVE);
    EXPECT_EQ(list, (std::vector<std::string>{"E", E_GRAVE}));
}

}  // namespace sarvello::testing
