// The generation parameters dialog, driven through its real widgets.

#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include "QtTestSupport.h"
#include "app/Messages.h"
#include "app/desktop/CategoryListBox.h"
#include "app/desktop/DialogUnits.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/ParametersDialog.h"

namespace sarvello::testing {
namespace {

using desktop::CategoryListBox;
using desktop::DialogUnits;
using desktop::ParametersDialog;

// Builds a timetable holding the given category texts in the given order, neither sorted nor
// checked for repeats. The bytes go in as written, so a test for accented names passes
// Windows-1252 bytes and not UTF-8.
Timetable withCategories(std::initializer_list<const char*> categories) {
    Timetable timetable;
    for (const char* category : categories) timetable.presentCategories.push_back({category});
    return timetable;
}

// Reads the rows from top to bottom, so comparing the result checks the display order as well as
// the contents.
QStringList shown(const CategoryListBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Gives the stored bytes in stored order, without converting them to a QString, so a test can tell
// the timetable's encoding from the text the lists show.
std::vector<std::string> passengers(const Timetable& timetable) {
    std::vector<std::string> texts;
    for (const auto& entry : timetable.passengerCategories) texts.push_back(entry.categoryText);
    return texts;
}

// Clicks the one entry with exactly this text. The match respects case, which lets a test tell
// "REG" from "Reg". The list isn't scrolled first, so the entry must already be in view.
void click(CategoryListBox* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    // A failed ASSERT leaves only this helper. The calling test goes on, and its next expectations
    // may fail as a consequence.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the list around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
}

// The marks of the four options, named by the ids that the click test uses: 1201 and 1202 are the
// pair for number changes, 1205 and 1206 the pair for non-passenger trains. Comparing all four at
// once also catches a pair with both or neither checked.
struct Checks {
    bool c1201, c1202, c1205, c1206;
    bool operator==(const Checks&) const = default;
};
Checks checksOf(const ParametersDialog& d) {
    return {d.ignoreNumberChanges()->isChecked(), d.handleNumberChanges()->isChecked(),
            d.ignoreNonPassenger()->isChecked(), d.includeNonPassenger()->isChecked()};
}

class ParametersDialogTest : public ::testing::Test {
  protected:
    // Shows the dialog without running it modally, so the test keeps control and can look at it
    // between clicks. The application comes first because Qt allows no widget without one. Calling
    // it again replaces the dialog, which gives the tests that loop a fresh one each time.
    void open(Timetable& timetable) {
        qtApplication();
        dialog = std::make_unique<ParametersDialog>(nullptr, timetable);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Empty until open() has run.
    std::unique_ptr<ParametersDialog> dialog;
};

TEST_F(ParametersDialogTest, OpensWithTheFirstOptionsAndEverySortedCategory) {
    Timetable timetable =
        withCategories({"Regionale", "diretto", "Merci", "Zeta merci", "EuroCity", "\xC8spresso"});
    timetable.addPassengerCategory("Regionale");  // the dialog starts empty anyway
    open(timetable);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Parametri Generazione Comunicazione Comvex"));
    EXPECT_EQ(checksOf(*dialog), (Checks{true, false, true, false}));
    // The two modes count in opposite directions: with the first option of each pair checked, the
    // number change mode is 0 but the non-passenger mode is 1.
    EXPECT_EQ(dialog->numberChangeMode(), 0);
    EXPECT_EQ(dialog->nonPassengerMode(), 1);
    // Shown converted from Windows-1252, sorted ignoring case, the accented
    // letter with its plain one.
    EXPECT_EQ(shown(dialog->presentList()),
              (QStringList{"diretto", "Èspresso", "EuroCity", "Merci", "Regionale", "Zeta merci"}));
    EXPECT_TRUE(shown(dialog->passengerList()).isEmpty());
    EXPECT_TRUE(dialog->presentList()->selectedItems().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), dialog->ignoreNumberChanges());
}

TEST_F(ParametersDialogTest, ControlsStandAtTheTemplatePositions) {
    Timetable timetable;
    open(timetable);
    // Built from the dialog's own font, so the expected pixels follow whatever font the platform
    // supplies instead of being fixed numbers.
    const DialogUnits units(dialog->font());
    EXPECT_EQ(dialog->size(), QSize(units.toPixelsX(325), units.toPixelsY(250)));
    EXPECT_EQ(dialog->ignoreNumberChanges()->geometry(), units.toPixels(15, 20, 140, 10));
    EXPECT_EQ(dialog->handleNumberChanges()->geometry(), units.toPixels(15, 70, 140, 10));
    EXPECT_EQ(dialog->ignoreNonPassenger()->geometry(), units.toPixels(15, 210, 130, 10));
    EXPECT_EQ(dialog->includeNonPassenger()->geometry(), units.toPixels(175, 210, 130, 10));
    EXPECT_EQ(dialog->okButton()->geometry(), units.toPixels(110, 230, 50, 14));
    EXPECT_EQ(dialog->cancelButton()->geometry(), units.toPixels(170, 230, 50, 14));
    // Only the top left corner of the two lists is compared, hence the zero width and height.
    // Their size is not pinned down here.
    EXPECT_EQ(dialog->presentList()->pos(), units.toPixels(10, 130, 0, 0).topLeft());
    EXPECT_EQ(dialog->passengerList()->pos(), units.toPixels(170, 130, 0, 0).topLeft());
    EXPECT_EQ(dialog->okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Annulla"));
    EXPECT_TRUE(dialog->okButton()->isDefault());
    // Every note is wholly readable in its place.
    const auto notes = dialog->findChildren<QLabel*>();
    // findChildren() searches all descendants, so any QLabel added to the dialog changes this
    // count and must also meet the left edge and width checked below.
    EXPECT_EQ(notes.size(), 6);
    for (const QLabel* note : notes) {
        EXPECT_EQ(note->x(), units.toPixelsX(27));
        // A label narrower than its size hint would have its text cut off. The text is printed to
        // show which note failed.
        EXPECT_GE(note->width(), note->sizeHint().width()) << note->text().toStdString();
    }
}

TEST_F(ParametersDialogTest, AssistiveTechnologyNamesEveryControlAsItsLabelReads) {
    Timetable timetable = withCategories({"Regionale"});
    open(timetable);
    const std::pair<QWidget*, QString> controls[] = {
        {dialog->presentList(), "Lista Categorie presenti"},
        {dialog->passengerList(), "Categorie con servizio Passeggeri"},
        {dialog->ignoreNumberChanges(), "Ignoro i cambi numero"},
        {dialog->includeNonPassenger(), "Includo i treni non Passeggeri"},
        {dialog->cancelButton(), "Annulla"},
    };
    for (const auto& [control, name] : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << name.toStdString();
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
    }
}

// A horizontal unit is a quarter of the first number and a vertical unit an eighth of the second.
// So 325 across is 325 * 6 / 4 = 487.5, rounded to 488, and 250 down is 250 * 13 / 8 = 406.25,
// rounded to 406. In the rectangle the height is 14 * 13 / 8 = 22.75, which gives 23.
TEST(DialogUnitsTest, ScaleWithTheFontAndRound) {
    const DialogUnits units(6, 13);  // the classic 8-point dialog font
    EXPECT_EQ(units.toPixelsX(325), 488);
    EXPECT_EQ(units.toPixelsY(250), 406);
    EXPECT_EQ(units.toPixelsX(5), 8);
    EXPECT_EQ(units.toPixelsY(5), 8);
    EXPECT_EQ(units.toPixels(110, 230, 50, 14), QRect(165, 374, 75, 23));
}

TEST_F(ParametersDialogTest, EachClickSetsAllFourMarksFromTheTwoOptions) {
    // Each row lists the clicks made on a newly opened dialog and the modes expected afterwards.
    // For {1202, 1206, 1201} the number change mode goes 0, 1, 1, 0 and the non-passenger mode 1,
    // 1, 0, 0, so a click in one pair must leave the other alone.
    const struct {
        std::vector<int> clicks;  // 1201, 1202, 1205, 1206
        int numberChangeMode, nonPassengerMode;
    } cases[] = {
        {{1202}, 1, 1},
        {{1206}, 0, 0},
        {{1202, 1206}, 1, 0},
        {{1202, 1206, 1201}, 0, 0},
        {{1206, 1205}, 0, 1},
        {{1201, 1201, 1205}, 0, 1},  // a checked option clicked again stays checked
        {{1202, 1202}, 1, 1},
    };
    for (const auto& c : cases) {
        Timetable timetable;
        open(timetable);
        for (int id : c.clicks) {
            // Any id other than the first three falls through to the last option, so a new id in
            // the table needs its own branch here.
            QRadioButton* button = id == 1201   ? dialog->ignoreNumberChanges()
                                   : id == 1202 ? dialog->handleNumberChanges()
                                   : id == 1205 ? dialog->ignoreNonPassenger()
                                                : dialog->includeNonPassenger();
            // Aims at the round mark near the left edge. A radio button reacts only over its mark
            // and text, and the middle of such a wide control may lie beyond both.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        }
        EXPECT_EQ(dialog->numberChangeMode(), c.numberChangeMode);
        EXPECT_EQ(dialog->nonPassengerMode(), c.nonPassengerMode);
        // The four marks follow from the two modes. Modes 1 and 0, for example, mean that 1202 and
        // 1206 are checked and 1201 and 1205 are not.
        EXPECT_EQ(checksOf(*dialog), (Checks{c.numberChangeMode != 1, c.numberChangeMode == 1,
                                             c.nonPassengerMode == 1, c.nonPassengerMode != 1}));
    }
}

TEST_F(ParametersDialogTest, TabReachesEveryControlInTheTemplatesOrderAndSpaceChecksAnOption) {
    Timetable timetable = withCategories({"Regionale"});
    open(timetable);
    // Being exposed is not enough here: QApplication::focusWidget() and the Tab key depend on the
    // window being the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // Both options of a pair are stops, although Qt by itself leaves only the checked button of an
    // exclusive group reachable by Tab. The first control stands again at the end to show that the
    // order wraps round.
    const std::vector<QWidget*> order = {
        dialog->ignoreNumberChanges(), dialog->handleNumberChanges(), dialog->presentList(),
        dialog->passengerList(),       dialog->ignoreNonPassenger(),  dialog->includeNonPassenger(),
        dialog->okButton(),            dialog->cancelButton(),        dialog->ignoreNumberChanges()};
    EXPECT_EQ(QApplication::focusWidget(), order.front()) << "the first control has the focus";
    std::vector<QWidget*> reached = {QApplication::focusWidget()};
    // The starting control is already recorded, so the nine entries take eight Tabs. The key goes
    // to whichever widget has the focus at that moment, as a real key press would.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, order);
    // Tabbing changed no option; Space on an option chooses it.
    EXPECT_EQ(checksOf(*dialog), (Checks{true, false, true, false}));
    for (QRadioButton* option : {dialog->handleNumberChanges(), dialog->includeNonPassenger()}) {
        // Sets the focus directly, so that this part checks Space alone and does not depend on the
        // Tab order.
        option->setFocus(Qt::TabFocusReason);
        QTest::keyClick(option, Qt::Key_Space);
    }
    EXPECT_EQ(checksOf(*dialog), (Checks{false, true, false, true}));
    EXPECT_EQ(dialog->numberChangeMode(), 1);
    EXPECT_EQ(dialog->nonPassengerMode(), 0);
    // And Space on the chosen one again keeps it.
    QTest::keyClick(dialog->includeNonPassenger(), Qt::Key_Space);
    EXPECT_EQ(checksOf(*dialog), (Checks{false, true, false, true}));
}

TEST_F(ParametersDialogTest, SelectingInTheLeftListTogglesTheCategoryOnTheRight) {
    Timetable timetable = withCategories({"Regionale", "Diretto", "Merci"});
    open(timetable);
    auto* present = dialog->presentList();
    auto* chosen = dialog->passengerList();

    click(present, "Regionale");
    EXPECT_EQ(shown(chosen), QStringList{"Regionale"});
    click(present, "Diretto");
    // The right list is sorted by itself: "Diretto" was added second but stands first.
    EXPECT_EQ(shown(chosen), (QStringList{"Diretto", "Regionale"}));
    // A second click on the selected entry takes it out again.
    click(present, "Diretto");
    // This click leaves the selection of the left list as it was, so code that listens only for
    // selection changes would miss it.
    EXPECT_EQ(shown(chosen), QStringList{"Regionale"});
    // Selecting it anew after another entry puts it back.
    click(present, "Merci");
    click(present, "Diretto");
    EXPECT_EQ(shown(chosen), (QStringList{"Diretto", "Merci", "Regionale"}));
    // The left list never changes, and its selection stays.
    EXPECT_EQ(shown(present), (QStringList{"Diretto", "Merci", "Regionale"}));
    // Only the entry clicked last stays selected, although three entries are now in the right
    // list. The selection on the left does not mirror what has been chosen.
    ASSERT_EQ(present->selectedItems().size(), 1);
    EXPECT_EQ(present->selectedItems().front()->text(), QStringLiteral("Diretto"));
}

TEST_F(ParametersDialogTest, SelectingOnTheRightRemovesTheEntryAndNothingElse) {
    Timetable timetable = withCategories({"Regionale", "Diretto", "Merci"});
    open(timetable);
    for (const char* category : {"Regionale", "Diretto", "Merci"})
        click(dialog->presentList(), category);
    ASSERT_EQ(shown(dialog->passengerList()), (QStringList{"Diretto", "Merci", "Regionale"}));

    click(dialog->passengerList(), "Merci");
    EXPECT_EQ(shown(dialog->passengerList()), (QStringList{"Diretto", "Regionale"}));
    // Nothing may become selected in place of the removed row. Selecting is what removes an entry
    // here, so a selection passed on to the neighbour would take that out too.
    EXPECT_TRUE(dialog->passengerList()->selectedItems().isEmpty());
    click(dialog->passengerList(), "Diretto");
    EXPECT_EQ(shown(dialog->passengerList()), QStringList{"Regionale"});
    EXPECT_EQ(shown(dialog->presentList()), (QStringList{"Diretto", "Merci", "Regionale"}));
}

TEST_F(ParametersDialogTest, MovingTheSelectionWithTheKeyboardTogglesToo) {
    Timetable timetable = withCategories({"A1", "B2", "C3"});
    open(timetable);
    auto* present = dialog->presentList();
    // Adds "A1" and also makes it the current row, from which the arrow keys then move.
    click(present, "A1");
    present->setFocus();
    QTest::keyClick(present, Qt::Key_Down);
    EXPECT_EQ(shown(dialog->passengerList()), (QStringList{"A1", "B2"}));
    // Going back up selects "A1" a second time. It is already on the right, so it is taken out and
    // only "B2" remains.
    QTest::keyClick(present, Qt::Key_Up);
    EXPECT_EQ(shown(dialog->passengerList()), QStringList{"B2"});
    // Tabbing into a list selects nothing and so changes nothing.
    dialog->passengerList()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(shown(dialog->passengerList()), QStringList{"B2"});
}

TEST_F(ParametersDialogTest, ANameCutShortShowsWholeAsItsTooltip) {
    const QString longName = QStringLiteral("Regionale Veloce con servizio ristoro e biciclette");
    Timetable timetable = withCategories({"Regionale", "Regionale Veloce con servizio ristoro e "
                                                       "biciclette"});
    open(timetable);
    auto* present = dialog->presentList();
    // Sends the tooltip event straight to the viewport, which avoids waiting for the hover delay.
    // An entry that isn't found gives a marker text and not an empty one, so it can't pass for an
    // entry without a tooltip.
    auto tooltipOver = [&](const QString& text) {
        const auto found = present->findItems(text, Qt::MatchExactly);
        if (found.size() != 1) return QStringLiteral("(not listed)");
        const QPoint at = present->visualItemRect(found.front()).center();
        QHelpEvent help(QEvent::ToolTip, at, present->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(present->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Guards the premise: with a wider list or a narrower font the name would fit, and the check
    // for its tooltip would mean nothing.
    ASSERT_GT(present->fontMetrics().horizontalAdvance(longName), present->viewport()->width())
        << "the name must be too long for the list";
    // Asked before the long name, while no tooltip from that one can still be on screen.
    EXPECT_EQ(tooltipOver(QStringLiteral("Regionale")), QString()) << "shown whole already";
    EXPECT_EQ(tooltipOver(longName), longName);
    QToolTip::hideText();
}

TEST_F(ParametersDialogTest, TheRightListKeepsItsPlaceAfterEachRemovalByKeyboard) {
    Timetable timetable = withCategories({"A1", "B2", "C3", "D4"});
    open(timetable);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* present = dialog->presentList();
    auto* chosen = dialog->passengerList();
    for (const char* category : {"A1", "B2", "C3", "D4"}) click(present, category);
    // A picture of the list's contents, used to compare how it is drawn with and without the
    // focus.
    auto look = [&] { return chosen->viewport()->grab().toImage(); };
    present->setFocus();
    QTest::keyClick(present, Qt::Key_Tab);  // the focus comes to the first row, selecting nothing
    ASSERT_TRUE(chosen->hasFocus());
    EXPECT_EQ(shown(chosen), (QStringList{"A1", "B2", "C3", "D4"}));
    // The steps build on each other, starting at row 0 of A1, B2, C3, D4. Space removes A1 and
    // leaves B2 in row 0. Down moves to C3 in row 1, which goes at once, so D4 takes that row.
    // Space removes D4, and as no row follows, the place moves to B2 in row 0. The last Space
    // empties the list, which leaves no current row, hence -1.
    const struct {
        Qt::Key key;
        QStringList left;
        int row;  // where the focus stays
    } steps[] = {
        {Qt::Key_Space, {"B2", "C3", "D4"}, 0},
        {Qt::Key_Down, {"B2", "D4"}, 1},  // C3 selected, so removed
        {Qt::Key_Space, {"B2"}, 0},       // the last one removed: the place moves up
        {Qt::Key_Space, {}, -1},
    };
    for (const auto& step : steps) {
        QTest::keyClick(chosen, step.key);
        EXPECT_EQ(shown(chosen), step.left);
        EXPECT_EQ(chosen->currentRow(), step.row) << step.left.join(',').toStdString();
        EXPECT_TRUE(chosen->selectedItems().isEmpty());
    }
    EXPECT_EQ(shown(present), (QStringList{"A1", "B2", "C3", "D4"}));
    // Empty, it still shows that it has the focus, and not once the focus has gone.
    ASSERT_TRUE(chosen->hasFocus());
    const QImage focused = look();
    QTest::keyClick(chosen, Qt::Key_Tab);
    EXPECT_FALSE(chosen->hasFocus());
    const QImage unfocused = look();
    // Without this, a failed grab would differ from the first picture and pass the next check for
    // the wrong reason.
    ASSERT_FALSE(unfocused.isNull());
    EXPECT_NE(focused, unfocused);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(chosen->hasFocus());
    // Coming back must give the very same picture, which ties the difference seen above to the
    // focus and not to some other change in the list.
    EXPECT_EQ(look(), focused);
}

TEST_F(ParametersDialogTest, CategoriesDifferingOnlyInCaseCountAsOne) {
    Timetable timetable = withCategories({"REG", "Reg", "Merci"});
    open(timetable);
    auto* present = dialog->presentList();
    // Equal but for case: in the order they were found.
    EXPECT_EQ(shown(present), (QStringList{"Merci", "REG", "Reg"}));
    click(present, "REG");
    EXPECT_EQ(shown(dialog->passengerList()), QStringList{"REG"});
    click(present, "Reg");  // finds "REG" ignoring case and takes it out
    EXPECT_TRUE(shown(dialog->passengerList()).isEmpty());
    // Three clicks: "REG" is added, "Reg" then takes it out, and the second click on "Reg" adds
    // that spelling. What is kept is the spelling of the click that added it.
    click(present, "REG");
    click(present, "Reg");
    click(present, "Reg");
    EXPECT_EQ(shown(dialog->passengerList()), QStringList{"Reg"});
    dialog->okButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(passengers(timetable), std::vector<std::string>{"Reg"});
}

TEST_F(ParametersDialogTest, PassengerCategoriesFollowTheListsOrderInTheOriginalBytes) {
    // 0xC8 is the letter È in Windows-1252. The list is clicked by the converted text, while the
    // result further down must hold the single original byte again.
    Timetable timetable = withCategories({"Regionale", "\xC8spresso", "Diretto", "EuroCity"});
    open(timetable);
    for (const char* category : {"Regionale", "Èspresso", "Diretto"})
        click(dialog->presentList(), category);
    dialog->okButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The clicks came in the order Regionale, Èspresso, Diretto, but the categories are stored in
    // the sorted order of the right list. "EuroCity" was not chosen and stays out.
    EXPECT_EQ(passengers(timetable),
              (std::vector<std::string>{"Diretto", "\xC8spresso", "Regionale"}));
}

TEST_F(ParametersDialogTest, OkWithNothingToCommunicateIsRefusedWithItsMessage) {
    Timetable timetable = withCategories({"Regionale", "Merci"});
    // Filled beforehand so that a refused OK has something to clear. With no entry here, the check
    // for an empty list below would prove nothing.
    timetable.addPassengerCategory("Regionale");
    open(timetable);
    SeenMessage seen;
    {
        // The inner block ends the script before the results are read. Its destructor removes the
        // hook and fails the test if the expected message did not come.
        ModalScript script;
        script.then(acknowledge(seen));
        dialog->okButton()->click();
    }
    EXPECT_EQ(seen.title, QStringLiteral("Sarvello"));
    EXPECT_EQ(seen.text, qs(messages::EMPTY_COMMUNICATION_REFUSED));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.linesKept) << "its lines are broken where the text breaks them";
    // The dialog stays as it was, and the refused OK has emptied the list.
    EXPECT_TRUE(dialog->isVisible());
    // 0 is also the value of QDialog::Rejected and what an unfinished dialog returns, so only
    // together with the visibility check above does it show that the dialog is still open.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_TRUE(timetable.passengerCategories.empty());
    EXPECT_EQ(checksOf(*dialog), (Checks{true, false, true, false}));

    // Corrected, OK goes through.
    click(dialog->presentList(), "Merci");
    dialog->okButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(passengers(timetable), std::vector<std::string>{"Merci"});
}

TEST_F(ParametersDialogTest, IncludingNonPassengerTrainsAcceptsAnEmptyList) {
    for (auto categories :
         {std::initializer_list<const char*>{"Regionale"}, std::initializer_list<const char*>{}}) {
        Timetable timetable = withCategories(categories);
        open(timetable);
        SeenMessage refusal;
        {
            ModalScript script;
            script.then(acknowledge(refusal));
            dialog->okButton()->click();
        }
        EXPECT_EQ(refusal.text, qs(messages::EMPTY_COMMUNICATION_REFUSED)) << "refused first";
        EXPECT_EQ(dialog->result(), 0);
        // The same dialog goes on after the refusal with only this option changed. The list is
        // still empty, so it is the option alone that lets OK through.
        dialog->includeNonPassenger()->click();
        dialog->okButton()->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->nonPassengerMode(), 0);
        EXPECT_TRUE(timetable.passengerCategories.empty());
    }
}

TEST_F(ParametersDialogTest, HandlingNumberChangesReachesTheCaller) {
    Timetable timetable = withCategories({"Regionale"});
    open(timetable);
    dialog->handleNumberChanges()->click();
    dialog->includeNonPassenger()->click();
    // Switching to the second option and back shows that the caller gets the last choice. With
    // non-passenger trains ignored again an empty list would be refused, so a category is chosen
    // before OK.
    dialog->ignoreNonPassenger()->click();
    click(dialog->presentList(), "Regionale");
    dialog->okButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->numberChangeMode(), 1);
    EXPECT_EQ(dialog->nonPassengerMode(), 1);
}

TEST(ParametersDialogPlaceTest, CentredOverItsOwnerEvenWhenLarger) {
    // The corner is the owner's corner plus half the difference in size. In the first row that is
    // 1 + (740 - 568) / 2 = 87 and 20 + (536 - 440) / 2 = 68. With a width of 569 the half is
    // 85.5, and 86.5 goes down to 86. A larger dialog gives a negative half, 100 - 30 = 70, so it
    // sticks out equally on both sides.
    const struct {
        QRect owner;
        QSize dialog;
        QPoint at;
    } cases[] = {
        {{1, 20, 740, 536}, {568, 440}, {87, 68}},
        {{1, 20, 740, 536}, {569, 441}, {86, 67}},      // odd sizes round up and left
        {{100, 50, 740, 536}, {800, 600}, {70, 18}},    // larger than its owner
        {{0, 0, 320, 240}, {320, 240}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::centredOver(c.owner, c.dialog), QRect(c.at, c.dialog))
            << c.owner.x() << "," << c.dialog.width();
}

TEST(ParametersDialogPlaceTest, OpensCentredOverTheMainWindowWithNoMinimiseOrMaximise) {
    qtApplication();
    desktop::MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Timetable timetable = withCategories({"Regionale"});
    ParametersDialog dialog(&window, timetable);
    QPoint centre;
    ModalScript script;
    // The position is read while the dialog is up, after it has been placed. Rejecting it then
    // lets execModal() return.
    script.then([&](QDialog& shown) {
        centre = shown.geometry().center();
        shown.reject();
    });
    desktop::execModal(dialog);
    const QPoint owner = window.geometry().center();
    // QRect::center() gives whole pixels, so two centres may differ by one through rounding alone.
    EXPECT_LE(std::abs(centre.x() - owner.x()), 1) << centre.x() << " " << owner.x();
    EXPECT_LE(std::abs(centre.y() - owner.y()), 1) << centre.y() << " " << owner.y();
    const Qt::WindowFlags flags = dialog.windowFlags();
    // This hint turns off Qt's default title bar buttons, so the dialog has only those it asks for
    // by flag. That is why the close button is checked as well as the two that must be missing.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

TEST(ParametersDialogCancelTest, AnnullaEscapeAndTheCloseBoxCancelAndChangeNothing) {
    qtApplication();
    // Three routes out of the dialog, each of which must end in the same result and leave the
    // timetable alone.
    const std::function<void(ParametersDialog&)> ways[] = {
        [](ParametersDialog& d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); },
        [](ParametersDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](ParametersDialog& d) { d.close(); },
    };
    for (const auto& cancel : ways) {
        Timetable timetable = withCategories({"Regionale", "Merci"});
        // An entry that the dialog does not show on the right but that must survive cancelling, in
        // contrast to a refused OK, which empties the list.
        timetable.addPassengerCategory("Merci");
        ParametersDialog dialog(nullptr, timetable);
        ModalScript script;
        script.then([&](QDialog&) {
            // Makes a choice first, so that there is something for the cancelling to discard. Had
            // it reached the timetable, "Regionale" would show up in the final comparison.
            click(dialog.presentList(), "Regionale");
            cancel(dialog);
        });
        EXPECT_EQ(desktop::execModal(dialog), QDialog::Rejected);
        EXPECT_EQ(passengers(timetable), std::vector<std::string>{"Merci"});
    }
}

}  // namespace
}  // namespace sarvello::testing
