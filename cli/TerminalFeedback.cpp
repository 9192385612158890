#include "cli/TerminalFeedback.h"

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
    note(details);
}

void TerminalFeedback::note(std::string_view text) {
    clearLine();
    std::fprintf(err_, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(err_);
}

void TerminalFeedback::drawLine() {
    if (!progressLine_ || caption_.empty()) return;
    std::fprintf(err_, "\r\033[K%s %3d%%", caption_.c_str(), position_);
    std::fflush(err_);
    lineShown_ = true;
}

void TerminalFeedback::clearLine() {
    if (!lineShown_) return;
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    lineShown_ = false;
}

}  // namespace sarvello::cli
