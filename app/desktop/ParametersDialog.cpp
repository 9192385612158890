#include "app/desktop/ParametersDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "app/CategoryOrder.h"
#include "app/Messages.h"
#include "app/desktop/CategoryListBox.h"
#include "app/desktop/DialogUnits.h"
#include "app/desktop/ModalDialogs.h"
#include "app/desktop/QtCategoryCollation.h"

namespace sarvello::desktop {
namespace {

// The order of both lists.
const CategoryCollation& listOrder() {
    static const QtCategoryCollation collation;
    return collation;
}

// The present categories as list 1203 shows them: in list order, entries
// equal in it in their order of appearance.
std::vector<std::string> sortedPresent(const Timetable& timetable) {
    std::vector<std::string> present;
    for (const CategoryEntry& entry : timetable.presentCategories)
        present.push_back(entry.categoryText);
    sortCategories(listOrder(), present);
    return present;
}

}  // namespace

QRect centredOver(const QRect& owner, const QSize& dialog) {
    return {owner.topLeft() + QPoint((owner.width() - dialog.width()) / 2,
                                     (owner.height() - dialog.height()) / 2),
            dialog};
}

ParametersDialog::ParametersDialog(QWidget* parent, Timetable& timetable)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      timetable_(timetable) {
    setWindowTitle(QString::fromUtf8(PARAMETERS_TITLE));
    setModal(true);
    buildControls();
    showChecks();
    list1203_->setCategories(sortedPresent(timetable_));
    list1204_->setCategories(passengers_);
}

void ParametersDialog::buildControls() {
    const DialogUnits units(font());
    setFixedSize(units.toPixelsX(325), units.toPixelsY(250));
    auto place = [&](QWidget* control, int x, int y, int w, int h) {
        control->setGeometry(units.toPixels(x, y, w, h));
    };
    auto group = [&](const char* text, int x, int y, int w, int h) {
        auto* box = new QGroupBox(QString::fromUtf8(text), this);
        place(box, x, y, w, h);
        return box->title();
    };
    auto radio = [&](const char* text, int x, int y, int w, int h) {
        auto* button = new QRadioButton(QString::fromUtf8(text), this);
        place(button, x, y, w, h);
        return button;
    };
    auto label = [&](const char* text, int y) {
        auto* note = new QLabel(QString::fromUtf8(text), this);
        // The template's 250 units; the rest of the group's width is a margin
        // for fonts wider than the one the template was drawn for.
        place(note, 27, y, 288, 8);
    };
    // A list is named after the group that frames it, for assistive technology.
    auto list = [&](const QString& name, int x, int y, int w, int h) {
        auto* box = new CategoryListBox(this);
        place(box, x, y, w, h);
        box->setAccessibleName(name);
        return box;
    };

    // In tab order.
    group("Modalità gestione Cambi Numero Treno", 5, 5, 315, 110);
    radio1201_ = radio("Ignoro i cambi numero", 15, 20, 140, 10);
    label("Questa modalità esporta i treni tal quali sono descritti in VIMO,", 30);
    label("ignorando del tutto le informazioni relativa al Cambio Numero.", 40);
    label("Il treno viene comunque identificato dal primo Numero Treno (come in VIMO).", 50);
    radio1202_ = radio("Gestisco i cambi numero", 15, 70, 140, 10);
    label("Questa modalità spezza i treni descritti in VIMO in modo tale da rispecchiare", 80);
    label("fedelmente le informazioni relative al Cambio Numero.", 90);
    label("Ovviamente non sarà più consultabile il treno nella sua interezza originale.", 100);
    // The template's lists reach below their frames, where the platform's
    // lists shrink to whole rows; these stop inside their frames.
    list1203_ = list(group("Lista Categorie presenti", 5, 120, 155, 70), 10, 130, 145, 57);
    list1204_ =
        list(group("Categorie con servizio Passeggeri", 165, 120, 155, 70), 170, 130, 145, 57);
    group("Modalità gestione Treni non Passeggeri", 5, 195, 315, 30);
    radio1205_ = radio("Ignoro i treni non Passeggeri", 15, 210, 130, 10);
    radio1206_ = radio("Includo i treni non Passeggeri", 175, 210, 130, 10);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    place(ok_, 110, 230, 50, 14);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
    place(cancel_, 170, 230, 50, 14);

    radio1201_->setObjectName(QStringLiteral("control1201"));
    radio1202_->setObjectName(QStringLiteral("control1202"));
    list1203_->setObjectName(QStringLiteral("control1203"));
    list1204_->setObjectName(QStringLiteral("control1204"));
    radio1205_->setObjectName(QStringLiteral("control1205"));
    radio1206_->setObjectName(QStringLiteral("control1206"));

    // Two pairs of options, yet each button its own tab stop: Qt would give a
    // pair of exclusive buttons one stop, the other reached only by the
    // arrows, which check it too. The marks come from the handlers alone:
    // each click stores its option and sets all four.
    for (QRadioButton* option : {radio1201_, radio1202_, radio1205_, radio1206_})
        option->setAutoExclusive(false);
    connect(radio1201_, &QRadioButton::clicked, this, [this] {
        numberChangeMode_ = 0;
        showChecks();
    });
    connect(radio1202_, &QRadioButton::clicked, this, [this] {
        numberChangeMode_ = 1;
        showChecks();
    });
    connect(radio1205_, &QRadioButton::clicked, this, [this] {
        nonPassengerMode_ = 1;
        showChecks();
    });
    connect(radio1206_, &QRadioButton::clicked, this, [this] {
        nonPassengerMode_ = 0;
        showChecks();
    });

    list1203_->onUserSelection = [this] { togglePresentSelection(); };
    list1204_->onUserSelection = [this] { removePassengerSelection(); };
    connect(ok_, &QPushButton::clicked, this, &ParametersDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &ParametersDialog::reject);
}

void ParametersDialog::showEvent(QShowEvent* event) {
    // Qt's own placement, made before the dialog's frame is known, leaves it
    // higher than the owner's centre. Placed by its inside, as the owner is
    // measured: a window manager frames both alike.
    if (const QWidget* owner = parentWidget())
        setGeometry(centredOver(owner->geometry(), size()));
    QDialog::showEvent(event);
}

void ParametersDialog::showChecks() {
    radio1201_->setChecked(numberChangeMode_ != 1);
    radio1202_->setChecked(numberChangeMode_ == 1);
    radio1205_->setChecked(nonPassengerMode_ == 1);
    radio1206_->setChecked(nonPassengerMode_ != 1);
}

void ParametersDialog::togglePresentSelection() {
    const std::string* selected = list1203_->selectedCategory();
    if (!selected) return;
    // Adds it in its sorted place, or removes the entry equal to it ignoring case.
    togglePassengerCategory(listOrder(), passengers_, *selected);
    list1204_->setCategories(passengers_);
}

void ParametersDialog::removePassengerSelection() {
    const std::string* selected = list1204_->selectedCategory();
    if (!selected) return;
    const auto row = selected - list1204_->categories().data();
    passengers_.erase(passengers_.begin() + row);
    list1204_->setCategories(passengers_);
    // The keyboard stays where the entry was, on the one that took its place.
    if (!passengers_.empty())
        list1204_->setCurrentEntry(static_cast<int>(
            std::min<std::ptrdiff_t>(row, static_cast<std::ptrdiff_t>(passengers_.size()) - 1)));
}

void ParametersDialog::accept() {
    timetable_.clearPassengerCategories();
    for (const std::string& category : passengers_) timetable_.addPassengerCategory(category);
    if (!timetable_.passengerCategories.empty() || nonPassengerMode_ != 1) {
        QDialog::accept();
        return;
    }
    const auto& text = messages::EMPTY_COMMUNICATION_REFUSED;
    showMessageBox(this, applicationCaption(),
                   QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                   MessageIcon::Error);
}

}  // namespace sarvello::desktop
