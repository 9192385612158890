// sarvello: one conversion of a VIMO timetable database into the Comvex
// communication, run over the program's window; then the program ends.

#include <QApplication>
#include <new>

#include "app/Messages.h"
#include "app/desktop/DesktopRun.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/ModalDialogs.h"
#include "app/desktop/QtTexts.h"
#include "platform/OutOfMemory.h"
#include "platform/PendingFiles.h"

int main(int argc, char** argv) {
    // A run ended by a signal leaves the output folder as it was.
    sarvello::installInterruptCleanup(nullptr);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sarvello"));
    QApplication::setApplicationVersion(QStringLiteral(SARVELLO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("sarvello"));
    QApplication::setWindowIcon(sarvello::desktop::programIcon());
    sarvello::desktop::installItalianQtTexts();

    sarvello::desktop::MainWindow window;
    window.winId();
    if (!window.windowHandle()) {
        const auto& text = sarvello::messages::MAIN_WINDOW_FAILED;
        sarvello::desktop::showMessageBox(
            nullptr, sarvello::desktop::applicationCaption(),
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
            sarvello::MessageIcon::Warning);
        return 0;
    }
    window.show();
    window.setWindowTitle(QString::fromUtf8(sarvello::desktop::WINDOW_TITLE));
    // The run happens before any event loop of the program's own; its dialogs
    // run theirs. It closes the window, and the program ends.
    try {
        sarvello::desktop::runConversion(window);
    } catch (const std::bad_alloc&) {
        // Out of memory where nothing caught it: what ran out is released by now.
        window.showMessage(sarvello::OUT_OF_MEMORY_IN_CONVERSION,
                           sarvello::MessageCaption::Application, sarvello::MessageIcon::Error);
        return 1;
    }
    return 0;
}
