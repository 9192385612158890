#pragma once
// What the desktop tests share: the one QApplication (offscreen), and a script
// of answers for the modal dialogs a test expects, in order.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/desktop/ModalDialogs.h"
#include "app/desktop/QtTexts.h"

// Readable failures: texts as text, not as bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace sarvello::testing {

// Created on first use, so that listing the tests needs no display.
inline QApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "sarvello-desktop-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* created = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Sarvello"));
        // As the program starts.
        desktop::installItalianQtTexts();
        return created;
    }();
    return *app;
}

inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Answers the modal dialogs of one test in the order they come. A dialog
// that comes when no answer is left fails the test and is rejected.
class ModalScript {
  public:
    using Answer = std::function<void(QDialog&)>;

    ModalScript() {
        qtApplication();
        desktop::setModalHook([this](QDialog& dialog) { answerNext(dialog); });
    }
    ~ModalScript() {
        desktop::setModalHook(nullptr);
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " expected dialog(s) never came";
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    ModalScript& then(Answer answer) {
        answers_.push_back(std::move(answer));
        return *this;
    }
    int shown() const { return shown_; }
    const std::vector<QString>& titles() const { return titles_; }

  private:
    void answerNext(QDialog& dialog) {
        ++shown_;
        titles_.push_back(dialog.windowTitle());
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected dialog \"" << dialog.windowTitle().toStdString() << "\"";
            dialog.reject();
            return;
        }
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        answer(dialog);
    }

    std::deque<Answer> answers_;
    int shown_ = 0;
    std::vector<QString> titles_;
};

// What a message box showed.
struct SeenMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;         // besides the one that shows the details
    bool linesKept = false;  // every line shown whole, none wrapped
    QString details;         // behind the details button, if the box has one
    QString detailsButton;   // that button's text
};

// Whether the box's text label is wide enough for its longest line.
inline bool keepsLines(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return false;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return label->width() >= widest;
}

// An answer that records a message box and presses its only button.
inline ModalScript::Answer acknowledge(SeenMessage& seen) {
    return [&seen](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr) << "expected a message box, got \""
                                << dialog.windowTitle().toStdString() << "\"";
        seen = {box->windowTitle(), box->text(),         box->icon(), 0,
                keepsLines(*box),   box->detailedText(), {}};
        QAbstractButton* press = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                seen.detailsButton = button->text();
            else {
                ++seen.buttons;
                press = button;
            }
        ASSERT_NE(press, nullptr);
        press->click();
    };
}

// An answer that clicks the button of a yes/no question whose text is text.
inline ModalScript::Answer answerQuestion(QMessageBox::StandardButton button,
                                          QString* text = nullptr) {
    return [button, text](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        if (text) *text = box->text();
        ASSERT_NE(box->button(button), nullptr);
        box->button(button)->click();
    };
}

}  // namespace sarvello::testing
