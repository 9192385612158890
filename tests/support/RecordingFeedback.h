/*
 * Stands in for the Feedback interface while a writer runs, and keeps what it is told so that a
 * test can compare it afterwards. Each list holds its entries in call order, but no order between
 * the lists is kept.
 */
#pragma once
// Feedback for tests: records every caption, progress position and message.

#include <string>
#include <vector>

#include "platform/Feedback.h"

namespace sarvello::testing {

struct ShownMessage {
    std::string text;
    MessageCaption caption;
    MessageIcon icon;
    std::string details;  // empty unless shown with details
};

class RecordingFeedback : public Feedback {
  public:
    std::vector<std::string> captions;
    std::vector<int> positions;
    std::vector<ShownMessage> messages;
    // Begin and end are counted apart, so a test can tell whether they were paired.
    int progressBegun = 0;
    int progressEnded = 0;

    void showStatus(std::string_view caption) override { captions.emplace_back(caption); }
    void beginProgress() override { ++progressBegun; }
    void setProgress(int position) override { positions.push_back(position); }
    void endProgress() override { ++progressEnded; }
    void showMessage(std::string_view text, MessageCaption caption, MessageIcon icon) override {
        // Text is copied into a string, since a string_view owns nothing.
        messages.push_back({std::string(text), caption, icon, {}});
    }
    void showDetailedMessage(std::string_view text, std::string_view details,
                             MessageCaption caption, MessageIcon icon) override {
        messages.push_back({std::string(text), caption, icon, std::string(details)});
    }
};

}  // namespace sarvello::testing
