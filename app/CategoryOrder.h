#pragma once
// How category lists are ordered and kept free of repeats. The order is the
// one an Italian reader expects of an alphabetical list: letter case ignored,
// accented letters beside their plain ones ("Èspresso" with "Espresso"),
// entries equal in that order left as they came. Two entries repeat each
// other when their texts are the same but for letter case.

#include <string>
#include <string_view>
#include <vector>

namespace sarvello {

// Windows-1252 text folded to lower case, byte for byte.
std::string foldCase1252(std::string_view text);

// True when Windows-1252 text a comes before b in a category list.
bool sortsBefore(std::string_view a, std::string_view b);

// Sorts Windows-1252 category texts into list order; entries that compare
// equal keep their order.
void sortCategories(std::vector<std::string>& categories);

// Adds text in its sorted place, or removes the entry equal to it ignoring
// case when there is one.
void togglePassengerCategory(std::vector<std::string>& list, std::string_view text);

}  // namespace sarvello
