/*
 * Checks the categories a timetable keeps. Adding trains gathers the distinct categories they
 * carry, while the passenger list is filled and cleared by its own calls.
 */
#include <gtest/gtest.h>

#include "model/Timetable.h"

using namespace sarvello;

TEST(Timetable, StartsEmpty) {
    Timetable t;
    EXPECT_TRUE(t.periodStart.empty() && t.periodEnd.empty());
    EXPECT_TRUE(t.trains().empty() && t.trainIndex().empty());
    EXPECT_EQ(t.trainCount(), 0);
    EXPECT_TRUE(t.presentCategories.empty() && t.passengerCategories.empty());
    EXPECT_EQ(t.isPassengerCategory("Regionale"), 0);
    EXPECT_EQ(t.isPassengerCategory(""), 0);
}

// Six trains leave four entries: texts differing only in case are separate categories, and a
// repeat does not move the first one.
TEST(Timetable, PresentCategoriesInOrderOfFirstAppearance) {
    Timetable t;
    for (const char* c : {"Regionale", "REGIONALE", "Regionale", "Merci", "Diretto", "Merci"}) {
        TrainHeaderValues v;
        v.category = c;
        t.addTrain(v);
    }
    ASSERT_EQ(t.presentCategories.size(), 4u);
    EXPECT_EQ(t.presentCategories[0].categoryText, "Regionale");
    EXPECT_EQ(t.presentCategories[1].categoryText, "REGIONALE");
    EXPECT_EQ(t.presentCategories[2].categoryText, "Merci");
    EXPECT_EQ(t.presentCategories[3].categoryText, "Diretto");
}

TEST(Timetable, PassengerCategories) {
    Timetable t;
    t.addPassengerCategory("Regionale");
    // The list keeps the duplicate, yet the answer below stays 1, since it says whether a match
    // exists and not how many.
    t.addPassengerCategory("Regionale");
    EXPECT_EQ(t.passengerCategories.size(), 2u);
    EXPECT_EQ(t.isPassengerCategory("Regionale"), 1);
    EXPECT_EQ(t.isPassengerCategory("Regionale "), 0);
    EXPECT_EQ(t.isPassengerCategory("regionale"), 0);
    t.clearPassengerCategories();
    EXPECT_TRUE(t.passengerCategories.empty());
    EXPECT_EQ(t.isPassengerCategory("Regionale"), 0);
}
