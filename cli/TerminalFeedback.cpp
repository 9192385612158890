/*
 * Messages and the progress line share one stream, so a message first erases the line, and the
 * next status or setProgress call draws it again. Output goes through put, which remembers a
 * failed write instead of returning it; the owner asks writeFailed for it later.
 */
#include "cli/TerminalFeedback.h"

#include "cli/TerminalText.h"

namespace sarvello::cli {

TerminalFeedback::TerminalFeedback(std::FILE* err, bool progressLine)
    : err_(err), progressLine_(progressLine) {}

TerminalFeedback::~TerminalFeedback() {
    clearLine();
}

void TerminalFeedback::showStatus(std::string_view caption) {
    caption_ = caption;
    position_ = 0;
    drawLine();
}

void TerminalFeedback::setProgress(int position) {
    // A repeated percentage writes nothing, unless a message has erased the line: then the same
    // value draws it again.
    if (position == position_ && lineShown_) return;
    position_ = position;
    drawLine();
}

void TerminalFeedback::showMessage(std::string_view text, MessageCaption, MessageIcon) {
    note(text);
}

void TerminalFeedback::showDetailedMessage(std::string_view text, std::string_view details,
                                           MessageCaption, MessageIcon) {
    note(text);
    noteLine(details);
}

void TerminalFeedback::note(std::string_view text) {
    clearLine();
    put(visibleOnTerminal(text, LineBreaks::Kept) + "\n");
}

void TerminalFeedback::noteLine(std::string_view text) {
    clearLine();
    put(visibleOnTerminal(text, LineBreaks::Shown) + "\n");
}

void TerminalFeedback::drawLine() {
    if (!progressLine_ || caption_.empty()) return;
    char percent[8];
    // Padded to three digits so that the line keeps its width: 7 gives "   7%", 100 gives " 100%".
    std::snprintf(percent, sizeof percent, " %3d%%", position_);
    put("\r\033[K" + caption_ + percent);
    lineShown_ = true;
}

void TerminalFeedback::clearLine() {
    if (!lineShown_) return;
    put("\r\033[K");
    lineShown_ = false;
}

void TerminalFeedback::put(std::string_view bytes) {
    // Flushing shows the text at once and brings out errors that buffering would hold back.
    if (std::fwrite(bytes.data(), 1, bytes.size(), err_) != bytes.size() ||
        std::fflush(err_) != 0)
        writeFailed_ = true;
}

}  // namespace sarvello::cli
