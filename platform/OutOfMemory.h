#pragma once
// The message for running out of memory, the same words wherever it happens:
// "Memoria insufficiente in fase di" and what was being done.

#include <string>
#include <string_view>

namespace sarvello {

inline constexpr std::string_view OUT_OF_MEMORY_PREFIX = "Memoria insufficiente in fase di ";

// The whole run, for the last catch around it, where nothing more precise is known.
inline constexpr std::string_view OUT_OF_MEMORY_IN_CONVERSION =
    "Memoria insufficiente in fase di conversione";
static_assert(OUT_OF_MEMORY_IN_CONVERSION.starts_with(OUT_OF_MEMORY_PREFIX));

// activity: a caption as shown ("Estrazione intestazione treni"); its first
// letter is lowered to follow the prefix.
inline std::string outOfMemoryMessage(std::string_view activity) {
    std::string text(OUT_OF_MEMORY_PREFIX);
    text += activity;
    char& first = text[OUT_OF_MEMORY_PREFIX.size()];
    if (!activity.empty() && first >= 'A' && first <= 'Z')
        first = static_cast<char>(first - 'A' + 'a');
    return text;
}

}  // namespace sarvello
