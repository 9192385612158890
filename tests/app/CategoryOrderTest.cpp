/*
 * Toggling a category puts it in the list at its sorted place or, when the same text is already
 * there in upper or lower case, takes it out; accented letters count as well.
 */
#include <gtest/gtest.h>

#include "app/CategoryOrder.h"

using sarvello::togglePassengerCategory;

TEST(CategoryOrder, ToggleKeepsListSortedIgnoringCase) {
    std::vector<std::string> list;
    for (const char* c : {"regionale", "Diretto", "\xC8urostar", "espresso", "Alta"})
        togglePassengerCategory(list, c);
    // È folds to è, which sorts after the ASCII letters.
    EXPECT_EQ(list, (std::vector<std::string>{"Alta", "Diretto", "espresso", "regionale",
                                              "\xC8urostar"}));
}

TEST(CategoryOrder, SecondFormOfTheSameTextRemovesTheFirst) {
    std::vector<std::string> list;
    togglePassengerCategory(list, "Regionale");
    togglePassengerCategory(list, "REGIONALE");
    EXPECT_TRUE(list.empty());
    // The one-byte codes of È and è: case is ignored beyond ASCII too.
    togglePassengerCategory(list, "\xC8");
    togglePassengerCategory(list, "\xE8");
    EXPECT_TRUE(list.empty());
}
