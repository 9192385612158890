// The desktop's category order, and that the batch program's gives the same:
// both programs choose and list the categories alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop/QtCategoryCollation.h"
#include "cli/IcuCategoryCollation.h"
#include "support/CategoryOrderCases.h"

using namespace sarvello;
using namespace sarvello::testing;

// The expectations sit in a shared helper that takes the collation as an argument, so this case
// adds only the dialog's collation to them.
TEST(QtCategoryOrder, SortsAsAnItalianReaderExpects) {
    expectItalianListOrder(desktop::QtCategoryCollation());
}

TEST(QtCategoryOrder, SecondFormOfTheSameTextRemovesTheFirst) {
    expectSecondFormOfTheSameTextRemovesTheFirst(desktop::QtCategoryCollation());
}

// Names as categories are written, and every character of the code page
// alone and inside a word.
std::vector<std::string> namesToOrder() {
    // Bytes above 0x7F are code page 1252, which utf16Of1252 decodes later. "\xDF" and "e" stand
    // apart because a hex escape takes in each hex digit that follows: written together they would
    // be one escape, \xDFe. The names come in near pairs, differing by case, accent, ligature,
    // space, hyphen or tab.
    std::vector<std::string> names = {"Regionale",
                                      "Regionale Veloce",
                                      "REGIONALE",
                                      "RegionaleBis",
                                      "Diretto",
                                      "Merci",
                                      "Materiale vuoto",
                                      "Suburbano",
                                      "Espresso",
                                      E_GRAVE_UPPER "spresso",
                                      "espresso",
                                      "Citt\xE0",
                                      "CITT\xC0",
                                      "Citta",
                                      "Stra\xDF"
                                      "e",
                                      "STRASSE",
                                      "Strasse",
                                      "\x8Cnotria",
                                      "Oeste",
                                      "oe",
                                      "1a classe",
                                      "10 Bus",
                                      "2 Bus",
                                      "Bus-navetta",
                                      "Bus navetta",
                                      "Busnavetta",
                                      "Bus\tnavetta",
                                      "per" O_GRAVE,
                                      "pero",
                                      "perno",
                                      "",
                                      " ",
                                      "Z",
                                      "z",
                                      "\x8A"
                                      "koda",
                                      "Skoda",
                                      "\xDE"
                                      "orn",
                                      "Thorn",
                                      "\x9F",
                                      "\xFF",
                                      "y",
                                      "\xB5",
                                      "M\xB5"};
    // Runs from 1 to 255, leaving out the zero byte, and adds two names per byte: 43 written names
    // and 510 made here give 553. Some, such as "Z" and "y", are then in the list twice, so equal
    // texts are compared too.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string c(1, static_cast<char>(byte));
        names.push_back(c);
        names.push_back("a" + c + "b");
    }
    return names;
}

// Sorts the same names with both collations, then compares them pair by pair. The sorted lists
// show what a reader sees; the pairs show each single disagreement, also between names that lie
// far apart in the list.
TEST(CategoryOrder, TheBatchProgramOrdersAsTheDialog) {
    const desktop::QtCategoryCollation dialog;
    const cli::IcuCategoryCollation batch;
    const std::vector<std::string> names = namesToOrder();
    std::vector<std::string> byDialog = names, byBatch = names;
    sortCategories(dialog, byDialog);
    sortCategories(batch, byBatch);
    EXPECT_EQ(byBatch, byDialog);
    // Reduces a result to -1, 0 or 1, since the two collations need agree on the order and not on
    // the size of the number: 5 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
    auto sign = [](int n) { return (n > 0) - (n < 0); };
    // The full square, 553 x 553 = 305,809 pairs, takes each pair both ways round and each name
    // against itself. ASSERT stops at the first disagreement, in place of printing thousands.
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            const std::u16string ua = utf16Of1252(a), ub = utf16Of1252(b);
            ASSERT_EQ(sign(batch.compare(ua, ub)), sign(dialog.compare(ua, ub)))
                << "\"" << a << "\" against \"" << b << "\"";
            ASSERT_EQ(batch.sameButForCase(ua, ub), dialog.sameButForCase(ua, ub))
                << "\"" << a << "\" against \"" << b << "\"";
        }
    }
}
