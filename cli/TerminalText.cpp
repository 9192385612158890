#include "cli/TerminalText.h"

namespace sarvello::cli {
namespace {

void appendEscape(std::string& out, unsigned value) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\x";
    out += HEX[(value >> 4) & 15];
    out += HEX[value & 15];
}

// The length of the UTF-8 sequence at text[at], or 0 when it is not one.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    // Overlong forms (a control in disguise), surrogates and what lies past U+10FFFF.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

}  // namespace

std::string visibleOnTerminal(std::string_view utf8, LineBreaks lineBreaks) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            // A tab only moves to the next column: the summary sheet's texts hold them.
            const bool control = (byte < 0x20 && byte != '\t') || byte == 0x7F;
            if (control && !(byte == '\n' && lineBreaks == LineBreaks::Kept))
                appendEscape(out, byte);
            else
                out += static_cast<char>(byte);
            ++at;
            continue;
        }
        const std::size_t length = sequenceLength(utf8, at);
        if (length == 0) {
            appendEscape(out, byte);
            ++at;
            continue;
        }
        // U+0080 to U+009F: C2 80 to C2 9F.
        const auto second = static_cast<unsigned char>(utf8[at + 1]);
        if (byte == 0xC2 && second <= 0x9F)
            appendEscape(out, second);
        else
            out.append(utf8.substr(at, length));
        at += length;
    }
    return out;
}

}  // namespace sarvello::cli
