#pragma once
// Feedback on a terminal: messages go to stderr with their text, control
// characters made visible (cli/TerminalText.h); while loading and writing,
// one updating line shows the caption and the percentage, only when stderr
// is a terminal and not asked to be quiet.

#include <cstdio>
#include <string>

#include "platform/Feedback.h"

namespace sarvello::cli {

class TerminalFeedback : public Feedback {
  public:
    TerminalFeedback(std::FILE* err, bool progressLine);
    ~TerminalFeedback() override;

    void showStatus(std::string_view caption) override;
    void beginProgress() override {}
    void setProgress(int position) override;
    void endProgress() override { clearLine(); }
    void showMessage(std::string_view text, MessageCaption caption, MessageIcon icon) override;
    // The details on a line of their own after the text (a line break in
    // them shown, as a value's).
    void showDetailedMessage(std::string_view text, std::string_view details,
                             MessageCaption caption, MessageIcon icon) override;

    // A note of the batch program's own (a warning or a usage error), in lines.
    void note(std::string_view text);
    // A note that is one line, whatever its values hold.
    void noteLine(std::string_view text);

    // Whether a write to the terminal failed (a full disk, a reader that went
    // away): the run has then failed too, whatever else it did.
    bool writeFailed() const { return writeFailed_; }

  private:
    void drawLine();
    void clearLine();
    void put(std::string_view bytes);

    std::FILE* err_;
    bool progressLine_;
    bool writeFailed_ = false;
    bool lineShown_ = false;
    std::string caption_;
    int position_ = 0;
};

}  // namespace sarvello::cli
