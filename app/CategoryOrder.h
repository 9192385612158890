#pragma once
// How category lists are ordered and kept free of repeats, as the parameters
// dialog keeps its two lists: in the alphabetical order of an Italian reader
// (letter case ignored, accented letters beside their plain ones, "Èspresso"
// with "Espresso"), entries equal in that order left as they came. Two
// entries repeat each other when their texts are the same but for letter
// case. The order is a collation library's, for the Italian language: each
// program hands its own (the desktop Qt's, the batch program ICU's), and the
// two agree, so that the batch program chooses as the dialog does.

#include <string>
#include <string_view>
#include <vector>

namespace sarvello {

// The two comparisons a category list needs, over texts in UTF-16.
class CategoryCollation {
  public:
    virtual ~CategoryCollation() = default;
    // Negative, zero or positive as a sorts before b, with it, or after it.
    virtual int compare(std::u16string_view a, std::u16string_view b) const = 0;
    // True when a and b are the same text but for letter case.
    virtual bool sameButForCase(std::u16string_view a, std::u16string_view b) const = 0;
};

// Windows-1252 text in UTF-16, as the collations take it.
std::u16string utf16Of1252(std::string_view text);

// True when the Windows-1252 texts are the same but for letter case.
bool sameButForCase(const CategoryCollation& collation, std::string_view a, std::string_view b);

// Sorts Windows-1252 category texts into list order; entries that compare
// equal keep their order.
void sortCategories(const CategoryCollation& collation, std::vector<std::string>& categories);

// Adds text in its sorted place, or removes the entry that is the same but
// for letter case when there is one.
void togglePassengerCategory(const CategoryCollation& collation, std::vector<std::string>& list,
                             std::string_view text);

}  // namespace sarvello
