#include "app/desktop/ModalDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace sarvello::desktop {
namespace {

ModalHook& modalHook() {
    static ModalHook hook;
    return hook;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The messages break their own lines; Qt would wrap the longer ones again,
// mid-sentence, past about 500 pixels. A label at least as wide as the
// widest line keeps them as written; lines too long for the screen still wrap.
void keepLinesAsWritten(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Wide enough for the caption too, which a short text would cut off (title
    // bars often letter it in bold, beside their buttons).
    const int caption = QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle());
    widest = std::max(widest, caption * 6 / 5 + 20);
    const QScreen* screen = box.screen() ? box.screen() : QApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // The widest box Qt allows, less its icon and margins.
    const int widestBox = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    const int room = widestBox - 120;
    if (widest <= room) label->setMinimumWidth(widest + metrics.averageCharWidth());
}

// Qt's details text takes no focus, so it can be neither reached nor scrolled
// from the keyboard: it joins the tab order, and a cursor of its own moves
// through it with the arrows, the pages, Home and End, as in any text a
// person reads. It is named for assistive technology after its button.
void readableDetails(QMessageBox& box) {
    auto* details = box.findChild<QTextEdit*>();
    if (!details) return;
    details->setFocusPolicy(Qt::StrongFocus);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details->setAccessibleName(QStringLiteral("Dettagli"));
}

}  // namespace

void setModalHook(ModalHook hook) {
    modalHook() = std::move(hook);
}

int execModal(QDialog& dialog) {
    if (modalHook()) {
        // Runs inside the dialog's own loop, once the dialog is up.
        QPointer<QDialog> shown(&dialog);
        QTimer::singleShot(0, &dialog, [shown] {
            if (shown && modalHook()) modalHook()(*shown);
        });
    }
    // The busy cursor of a load or a generation must not reach the dialog.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = dialog.exec();
    if (busy) QApplication::restoreOverrideCursor();
    return result;
}

QString applicationCaption() {
    return QApplication::applicationName();
}

void showMessageBox(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon,
                    const QString& details) {
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        readableDetails(box);
    }
    keepLinesAsWritten(box, text);
    execModal(box);
}

bool askYesNo(QWidget* owner, const QString& caption, const QString& text, bool yesByDefault) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    keepLinesAsWritten(box, text);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sì"));
    box.button(QMessageBox::No)->setText(QStringLiteral("No"));
    box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
    // Escape and the close box answer "No".
    return execModal(box) == QMessageBox::Yes;
}

}  // namespace sarvello::desktop
