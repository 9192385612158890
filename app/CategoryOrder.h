#pragma once
// How the passenger-category list is ordered and kept free of repeats: by
// text ignoring letter case (Windows-1252 letters included), as the
// parameters dialog's sorted list shows it.

#include <string>
#include <string_view>
#include <vector>

namespace sarvello {

// Windows-1252 text folded to lower case, byte for byte.
std::string foldCase1252(std::string_view text);

// True when a sorts before b ignoring case.
bool lessIgnoringCase(std::string_view a, std::string_view b);

// Adds text in its sorted place, or removes the entry equal to it ignoring
// case when there is one.
void togglePassengerCategory(std::vector<std::string>& list, std::string_view text);

}  // namespace sarvello
