#include <gtest/gtest.h>

#include <string>

#include "cli/TerminalText.h"
#include "platform/Text1252.h"

using namespace sarvello;
using namespace sarvello::cli;

TEST(TerminalText, ControlCharactersAreShownAndEverythingElseKept) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        LineBreaks lineBreaks;
        std::string shown;
    } cases[] = {
        {"Regionale Veloce", LineBreaks::Shown, "Regionale Veloce"},
        {"Forlì – 5 €", LineBreaks::Shown, "Forlì – 5 €"},
        {"Reg\x1b]0;PWN\aionale", LineBreaks::Shown, "Reg\\x1b]0;PWN\\x07ionale"},
        {"S\x1b[31mAN", LineBreaks::Shown, "S\\x1b[31mAN"},
        {"A\0B"s, LineBreaks::Shown, "A\\x00B"},
        {"a\tb\rc\x7f", LineBreaks::Shown, "a\tb\\x0dc\\x7f"},
        {"riga\naltra", LineBreaks::Shown, "riga\\x0aaltra"},
        {"riga\naltra\r", LineBreaks::Kept, "riga\naltra\\x0d"},
        // The C1 controls: U+009B opens a sequence on some terminals.
        {"a\xc2\x9b" "31mb", LineBreaks::Shown, "a\\x9b31mb"},
        {"\xc2\xa0", LineBreaks::Shown, "\xc2\xa0"},
        // The bytes Windows-1252 leaves undefined, as the conversion gives them.
        {toUtf8("x\x81\x8d\x8f\x90\x9dy"), LineBreaks::Shown, "x\\x81\\x8d\\x8f\\x90\\x9dy"},
        // Not UTF-8 (typed on the command line, say), and a control in disguise.
        {"caf\xe9", LineBreaks::Shown, "caf\\xe9"},
        {"\xe0\x82\x9b", LineBreaks::Shown, "\\xe0\\x82\\x9b"},
        {"\xc0\x9b", LineBreaks::Shown, "\\xc0\\x9b"},
        {"\xf0\x9f\x9a\x86", LineBreaks::Shown, "\xf0\x9f\x9a\x86"},
        {"\xe2\x82", LineBreaks::Shown, "\\xe2\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(visibleOnTerminal(c.text, c.lineBreaks), c.shown) << c.text;
}
