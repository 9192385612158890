#pragma once
// Our thin layer over Qt's modal dialogs: every dialog and message box of the
// program is shown through execModal, so that a test can answer it while the
// widgets stay real.

#include <QDialog>
#include <QString>
#include <functional>

#include "platform/Feedback.h"

class QWidget;

namespace sarvello::desktop {

// Called with each modal dialog once its own event loop runs. The program
// never sets one; tests answer the dialog from it (accept, reject, click).
using ModalHook = std::function<void(QDialog&)>;
void setModalHook(ModalHook hook);

// Shows the dialog modally and returns its result (QDialog::Accepted or Rejected).
int execModal(QDialog& dialog);

// The caption of boxes that carry the program's name.
QString applicationCaption();

// A modal box with one OK button; details, when given, behind Qt's own
// button that shows them.
void showMessageBox(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon,
                    const QString& details = QString());

// A modal question with "Sì" and "No"; true for "Sì".
bool askYesNo(QWidget* owner, const QString& caption, const QString& text, bool yesByDefault);

}  // namespace sarvello::desktop
