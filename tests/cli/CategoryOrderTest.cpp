// The batch program's category order: ICU's Italian collation.

#include <gtest/gtest.h>

#include "cli/IcuCategoryCollation.h"
#include "support/CategoryOrderCases.h"

using namespace sarvello;
using namespace sarvello::testing;

// The expectations are in the helper from support/CategoryOrderCases.h, which takes the collation
// to be tried; this test supplies the ICU one.
TEST(IcuCategoryOrder, SortsAsAnItalianReaderExpects) {
    expectItalianListOrder(cli::IcuCategoryCollation());
}

TEST(IcuCategoryOrder, SecondFormOfTheSameTextRemovesTheFirst) {
    expectSecondFormOfTheSameTextRemovesTheFirst(cli::IcuCategoryCollation());
}
