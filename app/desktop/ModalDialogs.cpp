#include "app/desktop/ModalDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace sarvello::desktop {
namespace {

ModalHook& modalHook() {
    static ModalHook hook;
    return hook;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void setModalHook(ModalHook hook) { modalHook() = std::move(hook); }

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

QString applicationCaption() { return QApplication::applicationName(); }

void showMessageBox(QWidget* owner, const QString& caption, const QString& text,
                    MessageIcon icon) {
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    execModal(box);
}

bool askYesNo(QWidget* owner, const QString& caption, const QString& text, bool yesByDefault) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sì"));
    box.button(QMessageBox::No)->setText(QStringLiteral("No"));
    box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
    // Escape and the close box answer "No".
    return execModal(box) == QMessageBox::Yes;
}

}  // namespace sarvello::desktop
