#pragma once
// Texts from outside the program (a database's values, a checked file's
// bytes, the command line) shown on a terminal: a control character among
// them could move the cursor, retitle the window or hide what follows, and a
// NUL would cut the line, so each is shown as \xNN (but a tab, which only
// moves to the next column), as are the C1 controls
// (U+0080 to U+009F, what the bytes Windows-1252 leaves undefined become)
// and bytes that are not UTF-8. Every printer of the batch program passes
// its text through here; only the program's own escapes (the progress line)
// reach the terminal as they are.

#include <string>
#include <string_view>

namespace sarvello::cli {

enum class LineBreaks {
    Kept,  // a message's own lines
    Shown  // one line: a line break in it is a value's
};

// utf8 with every control character made visible.
std::string visibleOnTerminal(std::string_view utf8, LineBreaks lineBreaks);

}  // namespace sarvello::cli
