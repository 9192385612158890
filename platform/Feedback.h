#pragma once
// The one way the core reaches the user: the status caption, the progress
// bar, and modal messages. The desktop program, the batch program and the
// tests each implement it. Every text here is UTF-8; texts taken from the
// model (Windows-1252) are converted with toUtf8 where a message is built.

#include <string_view>

namespace sarvello {

enum class MessageIcon { Error, Warning, Information };

// Which caption a message box carries: the program's name, or the one the
// communication writers use ("Esportazione comunicazione Comvex").
enum class MessageCaption { Application, Export };

inline constexpr std::string_view EXPORT_CAPTION = "Esportazione comunicazione Comvex";

class Feedback {
  public:
    virtual ~Feedback() = default;
    // Draws the caption band over the window at once.
    virtual void showStatus(std::string_view caption) = 0;
    // The progress bar exists between beginProgress and endProgress; range 0..100.
    virtual void beginProgress() = 0;
    virtual void setProgress(int position) = 0;
    virtual void endProgress() = 0;
    // Modal: returns once the user has dismissed it.
    virtual void showMessage(std::string_view text, MessageCaption caption, MessageIcon icon) = 0;
    // The same, with details that locate the fault (the database row that
    // failed a check), shown apart from the text. Where there is no place of
    // their own for them, only the text is shown.
    virtual void showDetailedMessage(std::string_view text, std::string_view details,
                                     MessageCaption caption, MessageIcon icon) {
        static_cast<void>(details);
        showMessage(text, caption, icon);
    }
};

}  // namespace sarvello
