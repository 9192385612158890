#pragma once
// The generation parameters: how number changes are treated, which present
// categories carry passengers, and whether trains of the other categories are
// left out. OK rewrites the Timetable's passenger categories.

#include <QDialog>

#include "model/Timetable.h"

class QPushButton;
class QRadioButton;

namespace sarvello::desktop {

class CategoryListBox;

inline constexpr const char* PARAMETERS_TITLE = "Parametri Generazione Comunicazione Comvex";

// Where a dialog of this size stands centred over its owner (both measured
// inside their frames, on the screen), rounded up and to the left.
QRect centredOver(const QRect& owner, const QSize& dialog);

class ParametersDialog : public QDialog {
  public:
    ParametersDialog(QWidget* parent, Timetable& timetable);

    // 0: number changes ignored, 1: handled.
    int numberChangeMode() const { return numberChangeMode_; }
    // 1: trains of non-passenger categories left out, 0: included.
    int nonPassengerMode() const { return nonPassengerMode_; }

    // OK: refused, with a message, when it would give an empty communication.
    void accept() override;

    // The controls, by their template ids.
    QRadioButton* ignoreNumberChanges() const { return radio1201_; }
    QRadioButton* handleNumberChanges() const { return radio1202_; }
    CategoryListBox* presentList() const { return list1203_; }
    CategoryListBox* passengerList() const { return list1204_; }
    QRadioButton* ignoreNonPassenger() const { return radio1205_; }
    QRadioButton* includeNonPassenger() const { return radio1206_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls();
    void showChecks();
    void togglePresentSelection();
    void removePassengerSelection();

    Timetable& timetable_;
    int numberChangeMode_ = 0;
    int nonPassengerMode_ = 1;
    std::vector<std::string> passengers_;  // list 1204, sorted ignoring case

    QRadioButton* radio1201_ = nullptr;
    QRadioButton* radio1202_ = nullptr;
    CategoryListBox* list1203_ = nullptr;
    CategoryListBox* list1204_ = nullptr;
    QRadioButton* radio1205_ = nullptr;
    QRadioButton* radio1206_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace sarvello::desktop
