// Whole runs of the desktop program over its real window and dialogs, on a
// database made with the project's JET writer; a script plays the user.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "QtTestSupport.h"
#include "app/Messages.h"
#include "app/desktop/CategoryListBox.h"
#include "app/desktop/DesktopRun.h"
#include "app/desktop/FileDialogs.h"
#include "app/desktop/MainWindow.h"
#include "app/desktop/ParametersDialog.h"
#include "support/CommunicationFileNames.h"
#include "tools/jet/JetWriter.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;
using desktop::ParametersDialog;

// Compared whole with what namesIn finds in an output folder, so a missing file fails a test and
// so does a leftover one, such as a temporary or lock file.
const std::set<std::string> COMMUNICATION = communicationFileSet();

// Binary mode keeps the line ends as written. A file that cannot be opened reads as an empty
// string, with no error, so a comparison of contents needs a check of the names beside it.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists one level only, folders and dot files included, and a set makes the order of the directory
// irrelevant. It throws if the folder does not exist.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Throws where the helpers below use ASSERT, because gtest's ASSERT macros need a function that
// returns void. The title in the message tells which dialog came instead.
QFileDialog& fileDialog(QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files)
        throw std::runtime_error("expected a file dialog, got " +
                                 dialog.windowTitle().toStdString());
    return *files;
}

// Presses "Apri" or "Salva", as a person would.
void pressAccept(QFileDialog& files) {
    // Finds the button box by the object name Qt gives it inside its own file dialog, so this
    // works on Qt's dialog and not on one drawn by the platform.
    auto* buttons = files.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    // The button is found by its role and not by its text, so the same code presses it in the
    // opening and in the saving dialog.
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            // A click on a disabled button does nothing: without this check the dialog would just
            // stay open, with no hint of the reason.
            ASSERT_TRUE(button->isEnabled());
            button->click();
            return;
        }
    FAIL() << "no accept button";
}

// The path is copied into the answer, which runs after this function has returned. The title is
// written through the pointer, so the caller's string must outlive the script; it is read before
// the dialog is accepted.
ModalScript::Answer chooseFile(const fs::path& path, QString* title = nullptr) {
    return [path, title](QDialog& dialog) {
        QFileDialog& files = fileDialog(dialog);
        if (title) *title = files.windowTitle();
        files.selectFile(qpath(path));
        pressAccept(files);
    };
}

// Escape goes through the dialog's own key handling, which rejects it, as when a person gives up.
ModalScript::Answer cancelDialog() {
    return [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
}

// Picks the categories in the left list (by their shown text), sets the
// options as asked, and presses OK.
ModalScript::Answer parameters(QStringList categories, bool handleNumberChanges = false,
                               bool includeNonPassenger = false) {
    // Captures by value, since the answer is called later, when the arguments of parameters() are
    // gone.
    return [=](QDialog& dialog) {
        auto* params = dynamic_cast<ParametersDialog*>(&dialog);
        ASSERT_NE(params, nullptr) << dialog.windowTitle().toStdString();
        // Each category is looked up afresh, after the clicks for the ones before. Exactly one
        // item must match, so a category that is missing, or listed twice, fails here and not
        // later in the files written.
        for (const QString& category : categories) {
            auto* list = params->presentList();
            const auto found = list->findItems(category, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << category.toStdString();
            // visualItemRect gives viewport coordinates, so the click goes to the viewport and not
            // to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(found.front()).center());
        }
        // An option is clicked only when asked for: false leaves it as the dialog opened it and
        // does not clear it.
        if (handleNumberChanges) params->handleNumberChanges()->click();
        if (includeNonPassenger) params->includeNonPassenger()->click();
        params->okButton()->click();
    };
}

// Gives each case a folder of its own holding a database, an empty "out" folder beside it and a
// main window already on screen. A case queues its answers in a ModalScript, calls run(), which
// works through the modal dialogs, then looks at the messages noted and the files left.
class DesktopRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qtApplication();
        // The process id and the case's name keep cases that run at the same time in separate
        // folders.
        folder = fs::temp_directory_path() /
                 ("sarvello-desktop-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id and case may have left, which
        // would upset the exact listings of the folder.
        fs::remove_all(folder);
        fs::create_directories(folder / "out");
        database = makeDatabase(fixture("timetable.json"), "vimo.mdb");
        // The window must be visible before the run, or the check in run() that it has been closed
        // would hold without proving anything.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { fs::remove_all(folder); }

    // Parses the file again at each call, so a case can change the description it gets without
    // touching another's. A missing or malformed file throws.
    static nlohmann::json fixture(const char* description) {
        std::ifstream in(fs::path(SARVELLO_SOURCE_DIR) / "tests/fixtures" / description);
        return nlohmann::json::parse(in);
    }
    // Writes beside "out" and not into it, so the listings of "out" show only what the run itself
    // wrote.
    fs::path makeDatabase(const nlohmann::json& description, const char* name) {
        jet::writeDatabase(description, folder / name);
        return folder / name;
    }

    // The script must be set up before this call, which returns only when the conversion has
    // ended. The window has to be closed however the run ends: after success, an error or a
    // cancelled dialog.
    void run() {
        desktop::runConversion(window);
        EXPECT_FALSE(window.isVisible()) << "the run closes the window";
    }

    // Members are built in the order they are declared, and before SetUp. A QWidget needs a
    // QApplication, so this member has to stay above the window.
    struct ApplicationFirst {
        ApplicationFirst() { qtApplication(); }
    } application_;
    fs::path folder, database;
    desktop::MainWindow window;
};

// Follows a run from the choice of the database to the success box, checking each dialog while it
// is open and the folder afterwards. Two of the categories are chosen, so that the third must show
// up among the trains left out and nowhere in the headers.
TEST_F(DesktopRunTest, AWholeRunWritesTheEightFilesAndReportsSuccess) {
    QString openTitle, question;
    SeenMessage success;
    // Set at the end of the checks on the saving dialog. If that answer never ran, or threw on
    // meeting another dialog, the flag stays false and the case fails.
    bool saveDialogAsExpected = false;
    {
        ModalScript script;
        script.then(chooseFile(database, &openTitle))
            .then([&](QDialog& dialog) {
                // The load has removed its bar, and its last caption with it:
                // the dialog stands over the picture.
                EXPECT_EQ(window.progressBar(), nullptr);
                // A point at the left edge, 22 pixels above the bottom: in a window 400 pixels
                // high, y is 378.
                const QPoint inBand(0, window.height() - 22);
                // (Grabbed from a window of its own: a grab paints this one anew.)
                const QColor picture = desktop::MainWindow().grab().toImage().pixelColor(inBand);
                // The repaint comes through the event loop some time after the bar is gone, so the
                // colour is polled. It is read from the screen, which shows what is really painted
                // there, where a grab of the window would paint it anew and hide a stale strip.
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    return window.screen()
                               ->grabWindow(window.winId())
                               .toImage()
                               .pixelColor(inBand) == picture;
                }));
                // Calls the ready-made answer at once on the open dialog, so the checks above and
                // the usual choices share one step.
                parameters({"Regionale", "Diretto"})(dialog);
            })
            .then([&](QDialog& dialog) {
                QFileDialog& files = fileDialog(dialog);
                EXPECT_EQ(files.windowTitle(),
                          QStringLiteral("Cartella di generazione della comunicazione Comvex"));
                EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
                EXPECT_EQ(files.defaultSuffix(), QStringLiteral("TXT"));
                EXPECT_EQ(files.findChild<QLineEdit*>("fileNameEdit")->text(),
                          QStringLiteral("LV_PROTO"));
                EXPECT_EQ(files.nameFilters(),
                          (QStringList{"File di testo (*.txt)", "Tutti i files (*.*)"}));
                saveDialogAsExpected = true;
                // Given without an extension on purpose: the question that follows must name
                // LV_PROTO.TXT, which shows that the default suffix was added.
                files.selectFile(qpath(folder / "out" / "LV_PROTO"));
                pressAccept(files);  // asks whether to create the file
            })
            .then(answerQuestion(QMessageBox::Yes, &question))
            .then(acknowledge(success));
        run();
        // Five dialogs: database, parameters, folder, the question about creating the file, and
        // the success box.
        EXPECT_EQ(script.shown(), 5);
    }
    EXPECT_EQ(openTitle, QStringLiteral("Selezione del Database VIMO di origine"));
    EXPECT_TRUE(saveDialogAsExpected);
    EXPECT_TRUE(question.contains("LV_PROTO.TXT")) << question.toStdString();
    EXPECT_TRUE(question.contains("Crearlo?"));
    EXPECT_EQ(success.title, QStringLiteral("Sarvello"));
    EXPECT_EQ(success.text, qs(messages::GENERATION_SUCCEEDED));
    EXPECT_EQ(success.icon, QMessageBox::Information);
    EXPECT_TRUE(success.linesKept);
    // The trains of the categories not chosen, one click away.
    EXPECT_EQ(success.detailsButton, QStringLiteral("Mostra dettagli..."));
    // One train of one category is left out: the count after the colon is the total, and the one
    // after the name is the category's share.
    EXPECT_EQ(success.details, QStringLiteral("Treni esclusi perché la loro categoria non è tra "
                                              "quelle con servizio Passeggeri: 1 (\"Merci\" 1)"));

    EXPECT_EQ(namesIn(folder / "out"), COMMUNICATION);
    for (const auto& name : COMMUNICATION)
        EXPECT_GT(fs::file_size(folder / "out" / name), 0u) << name;
    // Only the two chosen categories' trains are in the communication.
    const std::string headers = readFile(folder / "out" / "LV_HDORA.TXT");
    // The headers carry the category names, so a plain search of the text tells whose trains were
    // written.
    EXPECT_NE(headers.find("Regionale"), std::string::npos);
    EXPECT_NE(headers.find("Diretto"), std::string::npos);
    EXPECT_EQ(headers.find("Merci"), std::string::npos);
    // Nothing else may appear beside the database: the run leaves no lock or temporary file in the
    // folder it read from.
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"out", "vimo.mdb"}));
}

// Runs twice over the same database, with and without the option, into two folders, and compares
// the files byte by byte. The place of the warning in the script is part of the check: after the
// question about the file and before the success box.
TEST_F(DesktopRunTest, HandlingNumberChangesWarnsAfterTheFolderAndWritesTheSameFiles) {
    fs::create_directories(folder / "again");
    // The file already there turns the question from creating into replacing, and its text "old"
    // must be gone in the comparison at the end.
    std::ofstream(folder / "again" / "LV_PROTO.TXT") << "old";
    SeenMessage warning, success;
    QString question;
    {
        ModalScript script;
        script.then(chooseFile(database))
            .then(parameters({"Regionale", "Diretto"}, true))
            .then(chooseFile(folder / "again" / "LV_PROTO.TXT"))
            .then(answerQuestion(QMessageBox::Yes, &question))
            .then(acknowledge(warning))
            .then(acknowledge(success));
        run();
    }
    EXPECT_TRUE(question.contains("esiste già")) << question.toStdString();
    EXPECT_EQ(warning.text, qs(messages::NUMBER_CHANGES_IGNORED));
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(warning.title, QStringLiteral("Sarvello"));
    EXPECT_EQ(success.text, qs(messages::GENERATION_SUCCEEDED));

    // The same communication as without the option.
    desktop::MainWindow second;
    // The first run has closed the fixture's window, so the second needs a new one, and calls
    // runConversion directly because run() works on the fixture's.
    second.show();
    {
        ModalScript script;
        script.then(chooseFile(database))
            .then(parameters({"Regionale", "Diretto"}))
            .then(chooseFile(folder / "out" / "LV_PROTO.TXT"))
            .then(answerQuestion(QMessageBox::Yes))
            .then(acknowledge(success));
        desktop::runConversion(second);
    }
    // Asserted before the contents are compared: readFile gives an empty string for a missing
    // file, and a loop over names alone would not say that a file is absent.
    ASSERT_EQ(namesIn(folder / "again"), COMMUNICATION);
    for (const auto& name : COMMUNICATION)
        EXPECT_EQ(readFile(folder / "again" / name), readFile(folder / "out" / name)) << name;
}

// Only this first dialog has a message for its cancelling; the two cases below cancel the later
// dialogs, and their scripts hold no answer for a message.
TEST_F(DesktopRunTest, CancellingTheDatabaseDialogSaysSoAndEnds) {
    SeenMessage seen;
    {
        ModalScript script;
        script.then(cancelDialog()).then(acknowledge(seen));
        run();
    }
    EXPECT_EQ(seen.title, QStringLiteral("Sarvello"));
    EXPECT_EQ(seen.text, qs(messages::NO_DATABASE_CHOSEN));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // A single button, since the box tells and does not ask.
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(namesIn(folder / "out").empty());
}

TEST_F(DesktopRunTest, CancellingTheParametersDialogEndsSilently) {
    {
        ModalScript script;
        // The run must end after these two dialogs, with no box to acknowledge.
        script.then(chooseFile(database)).then(cancelDialog());
        run();
    }
    EXPECT_TRUE(namesIn(folder / "out").empty());
}

TEST_F(DesktopRunTest, CancellingTheFolderDialogEndsSilently) {
    {
        ModalScript script;
        // No category is picked here: the option for non-passenger trains is enough for OK to lead
        // on to the folder dialog.
        script.then(chooseFile(database))
            .then(parameters({}, false, true))
            .then([](QDialog& dialog) { fileDialog(dialog).reject(); });
        run();
    }
    EXPECT_TRUE(namesIn(folder / "out").empty());
}

// Gives three answers to one file dialog: a folder that does not exist, a new name refused at the
// question, then the same name confirmed. The dialog must stay open after the first two, and the
// run goes on only after the last.
TEST_F(DesktopRunTest, TheFolderDialogStaysOpenUntilItsAnswerIsConfirmed) {
    QString missing, refusedCreate;
    SeenMessage success;
    {
        ModalScript script;
        script.then(chooseFile(database))
            .then(parameters({}, false, true))
            // A folder that does not exist: told so, the dialog stays.
            .then(chooseFile(folder / "nowhere" / "LV_PROTO.TXT"))
            .then([&](QDialog& dialog) {
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                ASSERT_NE(box, nullptr);
                missing = box->text();
                // The message has to be closed before the file dialog beneath it can be used
                // again. The dialog is reached as the parent of the box, which is also how the
                // later step finds it.
                box->buttons().front()->click();
                // Still open: now a name of the user's own, refused at the question.
                QFileDialog& files = fileDialog(*qobject_cast<QDialog*>(box->parentWidget()));
                EXPECT_TRUE(files.isVisible());
                // The folder exists this time and the name does not, so the dialog asks whether to
                // create the file.
                files.selectFile(qpath(folder / "out" / "altro.txt"));
                pressAccept(files);
            })
            .then([&](QDialog& dialog) {
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                ASSERT_NE(box, nullptr);
                refusedCreate = box->text();
                box->button(QMessageBox::No)->click();
                QFileDialog& files = fileDialog(*qobject_cast<QDialog*>(box->parentWidget()));
                EXPECT_TRUE(files.isVisible());
                // A refusal must not be remembered: pressing again with the same name brings the
                // same question, answered Yes in the next step.
                pressAccept(files);  // the same name again
            })
            .then(answerQuestion(QMessageBox::Yes))
            .then(acknowledge(success));
        run();
    }
    EXPECT_TRUE(missing.contains("Percorso inesistente")) << missing.toStdString();
    EXPECT_TRUE(refusedCreate.contains("altro.txt")) << refusedCreate.toStdString();
    EXPECT_EQ(success.text, qs(messages::GENERATION_SUCCEEDED));
    // Only the folder of the typed name is used.
    EXPECT_EQ(namesIn(folder / "out"), COMMUNICATION);
    // The refused folder must not have been created on the way.
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST_F(DesktopRunTest, ADatabaseThatCannotBeOpenedEndsTheRunAfterItsMessage) {
    const fs::path garbage = folder / "broken.mdb";
    // Present and readable, but filled with one letter, so the failure comes from the contents and
    // not from a missing file.
    std::ofstream(garbage) << std::string(4096, 'x');
    SeenMessage seen;
    {
        ModalScript script;
        script.then(chooseFile(garbage)).then(acknowledge(seen));
        run();
    }
    // Only the fixed opening is compared; the reason after the blank line is left free.
    EXPECT_TRUE(seen.text.startsWith("Errore in fase di apertura del database\n\n"))
        << seen.text.toStdString();
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // The progress bar must be taken away on this path as well, not just after a complete load.
    EXPECT_EQ(window.progressBar(), nullptr);
    EXPECT_TRUE(namesIn(folder / "out").empty());
}

// An empty result is not an error: the trains already loaded still supply categories to choose
// from, and the queries that follow must still run. The case proves the first by the list offered,
// and the second by the transits file having contents.
TEST_F(DesktopRunTest, AQueryThatFindsNoRowsStillLeadsToTheParametersDialog) {
    const fs::path partial =
        makeDatabase(fixture("timetable-without-contracts.json"), "partial.mdb");
    QStringList offered;
    SeenMessage success;
    {
        ModalScript script;  // no message about the empty query
        script.then(chooseFile(partial))
            .then([&](QDialog& dialog) {
                auto* params = dynamic_cast<ParametersDialog*>(&dialog);
                ASSERT_NE(params, nullptr);
                // The texts are copied out while the dialog is open, to be checked once the run is
                // over.
                for (int i = 0; i < params->presentList()->count(); ++i)
                    offered << params->presentList()->item(i)->text();
                parameters({}, false, true)(dialog);
            })
            .then(chooseFile(folder / "out" / "LV_PROTO.TXT"))
            .then(answerQuestion(QMessageBox::Yes))
            .then(acknowledge(success));
        run();
    }
    EXPECT_FALSE(offered.isEmpty()) << "the trains loaded before the empty query";
    EXPECT_EQ(success.text, qs(messages::GENERATION_SUCCEEDED));
    // Nothing left out: the box as it always was.
    EXPECT_TRUE(success.details.isEmpty()) << success.details.toStdString();
    EXPECT_TRUE(success.detailsButton.isEmpty());
    EXPECT_EQ(namesIn(folder / "out"), COMMUNICATION);
    // The queries after the empty one ran: the transits are written.
    EXPECT_GT(fs::file_size(folder / "out" / "LV_DTORA.TXT"), 0u);
}

// Memory running out once the communication is in place, while the list of
// what was left out is made: the box still says the conversion succeeded,
// and its details say the list is missing.
TEST_F(DesktopRunTest, MemoryRunningOutAfterTheCommitCostsOnlyTheDetails) {
    SeenMessage success;
    {
        // Read by the program's first fault point: ctest runs each case in a
        // process of its own.
        struct OutOfMemoryAt {
            // Has to be in place before the run reaches its first fault point. The destructor
            // clears it again even if the run throws, so nothing later in the process inherits it.
            OutOfMemoryAt() { ::setenv("SARVELLO_FAULT_POINT", "out-of-memory:1:left-out-list", 1); }
            ~OutOfMemoryAt() { ::unsetenv("SARVELLO_FAULT_POINT"); }
        } const outOfMemory;
        ModalScript script;
        script.then(chooseFile(database))
            .then(parameters({"Regionale", "Diretto"}))
            .then(chooseFile(folder / "out" / "LV_PROTO.TXT"))
            .then(answerQuestion(QMessageBox::Yes))
            .then(acknowledge(success));
        run();
    }
    EXPECT_EQ(success.text, qs(messages::GENERATION_SUCCEEDED));
    EXPECT_EQ(success.icon, QMessageBox::Information);
    // The reason takes the place of the list, so the user is not led to think that nothing was
    // left out.
    EXPECT_EQ(success.details,
              QStringLiteral("L'elenco delle righe escluse non è disponibile: memoria insufficiente"));
    EXPECT_EQ(namesIn(folder / "out"), COMMUNICATION);
}

TEST_F(DesktopRunTest, AFailedQueryEndsTheRunAfterItsMessageAndWritesNothing) {
    nlohmann::json description = fixture("timetable.json");
    // Both indexes count from zero: the second train, and its eighth value. As in the schema of
    // TimetableDatabase, five key columns come first, then Metri at 5, OraPartenza at 6 and
    // OraArrivo at 7.
    description["tables"]["Treni"]["rows"][1][7] = nullptr;  // a train without OraArrivo
    const fs::path broken = makeDatabase(description, "broken.mdb");
    // An earlier communication stands in the folder, so the case can tell "nothing written" from
    // "written and then removed".
    std::ofstream(folder / "out" / "LV_PROTO.TXT") << "an earlier run";
    SeenMessage seen;
    {
        ModalScript script;  // neither the parameters dialog nor a success message
        script.then(chooseFile(broken)).then(acknowledge(seen));
        run();
        // Two dialogs, the database choice and the error: the run must not go on to the parameters
        // with half a timetable.
        EXPECT_EQ(script.shown(), 2);
    }
    EXPECT_TRUE(seen.text.startsWith("Errore campo (#9) Non è un LONG\n\nSELECT Treni.Treno"))
        << seen.text.toStdString();
    EXPECT_FALSE(seen.text.contains("Riga")) << "the text as it always was";
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    // The row that failed, named as the batch program names it, one click away.
    EXPECT_EQ(seen.detailsButton, QStringLiteral("Mostra dettagli..."));
    // The row is named by the values of its five key columns, which is what a user needs to find
    // it in the table.
    EXPECT_EQ(seen.details, QStringLiteral("Riga della tabella Treni: Treno 5001, ValidoDa "
                                           "2010/12/12, ValidoA 2010/12/18, Origine \"S01\", "
                                           "Destinazione \"S02\""));
    EXPECT_EQ(namesIn(folder / "out"), std::set<std::string>{"LV_PROTO.TXT"});
    EXPECT_EQ(readFile(folder / "out" / "LV_PROTO.TXT"), "an earlier run");
}

// Stazioni empty: the joins leave out every train, which is said, in place
// of a parameters dialog with no category to offer.
TEST_F(DesktopRunTest, JoinsThatLeaveOutEveryTrainEndTheRunSayingWhichTable) {
    nlohmann::json description = fixture("timetable.json");
    // The table stays, with its columns, and loses only its rows: the query runs and the join
    // finds no partner for any of the three trains.
    description["tables"]["Stazioni"]["rows"] = nlohmann::json::array();
    const fs::path stationless = makeDatabase(description, "stationless.mdb");
    SeenMessage seen;
    {
        ModalScript script;
        script.then(chooseFile(stationless)).then(acknowledge(seen));
        run();
        // Two dialogs again: the message takes the place of the parameters dialog, and does not
        // come after it.
        EXPECT_EQ(script.shown(), 2);
    }
    EXPECT_EQ(seen.text, QStringLiteral("Nessun treno letto dal database: tutti i 3 treni della "
                                        "tabella Treni sono esclusi\ndai collegamenti con le "
                                        "altre tabelle.\n\nTreni esclusi perché la stazione di "
                                        "origine o di destinazione manca dalla tabella Stazioni"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(namesIn(folder / "out").empty());
}

// The folder chosen holds an earlier communication that cannot be replaced
// now: one warning box, the files as they were, no success message.
class DesktopRefusalTest : public DesktopRunTest {
  protected:
    // Runs the whole script against "out" and returns the warning box. The caller must put its
    // obstacle in place first. The checks here are those common to the refusals: five dialogs with
    // the warning as the last, and the earlier LV_PROTO.TXT left as it was even though its
    // replacement was confirmed.
    SeenMessage runIntoOut() {
        std::ofstream(folder / "out" / "LV_PROTO.TXT") << "an earlier run";
        SeenMessage seen;
        ModalScript script;
        script.then(chooseFile(database))
            .then(parameters({"Regionale"}))
            .then(chooseFile(folder / "out" / "LV_PROTO.TXT"))
            .then(answerQuestion(QMessageBox::Yes))
            .then(acknowledge(seen));
        run();
        EXPECT_EQ(script.shown(), 5);
        EXPECT_EQ(seen.title, QStringLiteral("Esportazione comunicazione Comvex"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, 1);
        EXPECT_EQ(readFile(folder / "out" / "LV_PROTO.TXT"), "an earlier run");
        return seen;
    }
};

TEST_F(DesktopRefusalTest, AFolderInUseByAnotherRun) {
    // Takes the lock the way another run would. A flock belongs to the open file and not to the
    // process, so this descriptor also shuts out a run inside this same process. It is closed only
    // after the run.
    const int held = ::open((folder / "out" / ".sarvello.lock").c_str(), O_RDONLY | O_CREAT, 0644);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const SeenMessage seen = runIntoOut();
    ::close(held);
    EXPECT_EQ(seen.text, QStringLiteral("La cartella\n\n") + qpath(folder / "out") +
                             QStringLiteral("\n\nè in uso da un'altra generazione della "
                                            "comunicazione Comvex.\nAttendere che sia "
                                            "terminata, poi ripetere la generazione."));
    // The lock file is the one made here, and LV_PROTO.TXT the one made by runIntoOut: the refused
    // run has added nothing.
    EXPECT_EQ(namesIn(folder / "out"), (std::set<std::string>{".sarvello.lock", "LV_PROTO.TXT"}));
}

// The reason, which the batch program prints under the text, is one click away.
TEST_F(DesktopRefusalTest, ALinkInPlaceOfAFile) {
    // The link points at a real file, the database itself, so a run that followed it would
    // overwrite its own source.
    fs::create_symlink(database, folder / "out" / "LV_DTORA.TXT");
    const SeenMessage seen = runIntoOut();
    EXPECT_EQ(seen.text,
              QStringLiteral("Impossibile creare\n\n") + qpath(folder / "out" / "LV_DTORA.TXT"));
    EXPECT_EQ(seen.details,
              QStringLiteral("Causa: il nome è un collegamento simbolico, che non viene seguito"));
    // Only the link and the earlier file remain: the other files of the communication must not be
    // written when one of them cannot be.
    EXPECT_EQ(namesIn(folder / "out"), (std::set<std::string>{"LV_DTORA.TXT", "LV_PROTO.TXT"}));
    EXPECT_TRUE(fs::is_symlink(folder / "out" / "LV_DTORA.TXT"));
}

TEST_F(DesktopRunTest, TheDatabaseDialogOffersJetFilesAndThenEverything) {
    ModalScript script;
    script.then([](QDialog& dialog) {
        QFileDialog& files = fileDialog(dialog);
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(files.nameFilters(),
                  (QStringList{"Database JET (*.mdb; *.mde)", "Tutti i files (*.*)"}));
        auto* model = files.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // The list shown is governed by the model's patterns, so they are checked apart from the
        // wording of the filters.
        EXPECT_EQ(model->nameFilters(), (QStringList{"*.mdb", "*.mde"}));
        auto* types = files.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        // Setting the index from code does not send the signals that a person's choice sends, so
        // the two are emitted by hand for the dialog to react.
        types->setCurrentIndex(1);
        emit types->activated(1);
        emit types->textActivated(types->currentText());
        // The filter reads "*.*" but the pattern is "*", so that names without a dot are listed
        // too.
        EXPECT_EQ(model->nameFilters(), QStringList{"*"});
        files.reject();
    });
    EXPECT_EQ(desktop::chooseDatabaseFile(&window), std::nullopt);
}

TEST_F(DesktopRunTest, TheFolderDialogKeepsTheTypedNameWhenAllFilesAreShown) {
    QString kept;
    ModalScript script;
    script.then([&](QDialog& dialog) {
        QFileDialog& files = fileDialog(dialog);
        auto* name = files.findChild<QLineEdit*>("fileNameEdit");
        auto* types = files.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(types, nullptr);
        // Selecting first makes the typed keys replace the proposed name and not add to it.
        name->selectAll();
        QTest::keyClicks(name, "LV_PROTO.TXT");
        types->setCurrentIndex(1);
        emit types->activated(1);
        emit types->textActivated(types->currentText());
        // Read after the change of filter and before the dialog closes: a switch to all files must
        // not alter the name.
        kept = name->text();
        files.reject();
    });
    EXPECT_EQ(desktop::chooseOutputFile(&window), std::nullopt);
    EXPECT_EQ(kept, QStringLiteral("LV_PROTO.TXT"));
}

TEST_F(DesktopRunTest, TheFileDialogsKeepNothingBetweenRuns) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // What follows deletes and rewrites Qt's settings file under this location. The assertion
    // stops the case before it could touch the settings of the person running the tests.
    ASSERT_TRUE(config.startsWith(QStringLiteral(SARVELLO_BINARY_DIR))) << "the tests' own home";
    const QString stored = config + QStringLiteral("/QtProject.conf");
    // Opens the two file dialogs in turn and cancels each. When a pointer is given, each dialog
    // writes its starting folder there, so the value left is that of the second, the output
    // dialog.
    auto cancelBoth = [&](QString* openedIn) {
        ModalScript script;
        for (int dialog = 0; dialog < 2; ++dialog)
            script.then([openedIn](QDialog& dialog) {
                if (openedIn) *openedIn = fileDialog(dialog).directory().absolutePath();
                cancelDialog()(dialog);
            });
        EXPECT_EQ(desktop::chooseDatabaseFile(&window), std::nullopt);
        EXPECT_EQ(desktop::chooseOutputFile(&window), std::nullopt);
    };

    // Cancelled at once, they write nothing.
    QFile::remove(stored);
    cancelBoth(nullptr);
    EXPECT_FALSE(QFile::exists(stored));

    // And what a dialog of another program left there, they do not read.
    const QString earlierFolder = qpath(folder / "out");
    {
        // The inner block matters: the settings reach the disk at the latest when the object is
        // destroyed, before the file is read below.
        QSettings earlier(stored, QSettings::IniFormat);
        earlier.setValue("FileDialog/lastVisited", QUrl::fromLocalFile(earlierFolder).toString());
        earlier.setValue("FileDialog/history",
                         QStringList{QUrl::fromLocalFile(earlierFolder).toString()});
    }
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are kept to show afterwards that the dialogs have neither read the remembered
    // folder nor rewritten the file.
    const QByteArray before = file.readAll();
    file.close();
    QString openedIn;
    cancelBoth(&openedIn);
    EXPECT_NE(openedIn, earlierFolder);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    // Removes the made-up history, which would otherwise stay in the tests' home for later runs.
    QFile::remove(stored);
}

TEST_F(DesktopRunTest, TheFileDialogsSpeakItalianAndShowTheirColumnsWhole) {
    // A size and a date as long as they come.
    std::ofstream(folder / "orario estivo con un nome lungo.mdb", std::ios::binary)
        << std::string(312 * 1024 + 512, 'x');
    // A size and a date in Italian whatever the system's locale.
    fs::remove(database);
    std::ofstream(database, std::ios::binary) << "12345";
    {
        QFile stamped(qpath(database));
        ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
        // Set after the contents are written, since writing would stamp the file with the present
        // time. The date is local time, as is the one shown, so the expected text does not depend
        // on the time zone.
        ASSERT_TRUE(stamped.setFileTime(QDateTime(QDate(2026, 1, 15), QTime(10, 30)),
                                        QFileDevice::FileModificationTime));
    }
    auto look = [&](QFileDialog& files) {
        files.setDirectory(qpath(folder));
        auto* details = files.findChild<QTreeView*>("treeView");
        ASSERT_NE(details, nullptr);
        QAbstractItemModel* model = details->model();
        const QStringList headers{"Nome", "Dimensione", "Tipo", "Data di modifica"};
        for (int column = 0; column < headers.size(); ++column)
            EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), headers[column]);
        // The folder "out", the database and the long one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(details->rootIndex()) == 3; }));
        const QModelIndexList out =
            model->match(model->index(0, 0, details->rootIndex()), Qt::DisplayRole, "out");
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out.front().siblingAtColumn(2).data().toString(), QStringLiteral("Cartella"));
        const QModelIndexList db = model->match(model->index(0, 0, details->rootIndex()),
                                                Qt::DisplayRole, "vimo.mdb");
        ASSERT_EQ(db.size(), 1);
        EXPECT_EQ(db.front().siblingAtColumn(1).data().toString(), QStringLiteral("5 byte"));
        EXPECT_EQ(db.front().siblingAtColumn(2).data().toString(), QStringLiteral("Database JET"));
        EXPECT_EQ(db.front().siblingAtColumn(3).data().toString(),
                  QStringLiteral("15/01/26 10:30"));
        auto* source = files.findChild<QFileSystemModel*>();
        ASSERT_NE(source, nullptr);
        // Asked of the file system model by path, because the root is not among the rows of the
        // folder shown.
        EXPECT_EQ(source->type(source->index(QStringLiteral("/"))), QStringLiteral("Unità"));
        QHeaderView* header = details->header();
        const QAbstractItemView* view = details;  // where the width a column needs is public
        auto needs = [&](int column) {
            // A column must hold both its widest cell and its own heading, so it needs the larger
            // of the two.
            return std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        };
        // The columns fit themselves as the rows come in.
        (void)QTest::qWaitFor([&] {
            // The result of the wait is dropped on purpose: if a column stays too narrow, the loop
            // after it fails with the name of that column, which says more than a timeout.
            for (int column = 0; column < headers.size(); ++column)
                if (header->sectionSize(column) < needs(column)) return false;
            return true;
        });
        for (int column = 0; column < headers.size(); ++column)
            EXPECT_GE(header->sectionSize(column), needs(column)) << headers[column].toStdString();
    };
    ModalScript script;
    script.then([&](QDialog& dialog) {
        look(fileDialog(dialog));
        cancelDialog()(dialog);
    });
    EXPECT_EQ(desktop::chooseDatabaseFile(&window), std::nullopt);
}

// The view of the dialog's files that a person sees, with the row of name.
std::pair<QAbstractItemView*, QModelIndex> shownRow(QFileDialog& files, const QString& name) {
    // The dialog holds both a list and a detailed tree and shows one at a time, so the hidden one
    // is passed over.
    for (const char* viewName : {"listView", "treeView"}) {
        auto* view = files.findChild<QAbstractItemView*>(viewName);
        if (!view || !view->isVisible()) continue;
        QAbstractItemModel* model = view->model();
        QModelIndexList found;
        (void)QTest::qWaitFor([&] {
            // Polled because the rows come in the background. If the name never appears, found
            // stays empty and value(0) returns an invalid index, which the caller must check.
            found = model->match(model->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1,
                                 Qt::MatchExactly);
            return !found.isEmpty();
        });
        return {view, found.value(0)};
    }
    return {nullptr, {}};
}

// The editor open over one of the view's rows, if any.
QWidget* editorIn(QAbstractItemView* view) {
    // An item view puts the editor of a row inside its viewport as a line edit. Hidden ones are
    // skipped, as an editor already closed may still wait to be deleted.
    for (auto* editor : view->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) return editor;
    return nullptr;
}

// Tries the ways to change a listed file, the context menu, Delete and F2, in both dialogs. Making
// and naming a new folder must still work in the output dialog, which uses the same kind of row
// editor that F2 must not open.
TEST_F(DesktopRunTest, TheFileDialogsNeitherRenameNorDeleteWhatTheyList) {
    std::ofstream(folder / "LV_PROTO.TXT") << "0163\r\n";
    const struct {
        const char* what;
        std::function<void(QWidget*)> choose;
        const char* listed;  // a file the dialog lists
        bool newFolder;      // where the output goes, a folder can still be made and named
    } cases[] = {
        {"the database dialog", [](QWidget* w) { (void)desktop::chooseDatabaseFile(w); },
         "vimo.mdb", false},
        {"the folder dialog", [](QWidget* w) { (void)desktop::chooseOutputFile(w); },
         "LV_PROTO.TXT", true},
    };
    for (const auto& c : cases) {
        QStringList menu;
        // Starts as true so that a look that ends early, at one of its assertions, cannot pass for
        // one that found no editor.
        bool edited = true;
        ModalScript script;
        // Looks, then cancels, whatever the look found.
        auto look = [&](QFileDialog& files) {
            // An ASSERT in this lambda leaves the lambda only; the answer that calls it still
            // cancels the dialog, so the run cannot hang.
            files.setDirectory(qpath(folder));
            auto [view, row] = shownRow(files, c.listed);
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(row.isValid());
            view->setFocus();
            view->setCurrentIndex(row);
            // The menu runs a loop of its own: read it from inside.
            QTimer::singleShot(0, [&menu] {
                if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* action : popup->actions())
                        if (action->isVisible() && !action->isSeparator()) menu << action->text();
                    popup->close();
                }
            });
            // The position is in viewport coordinates, over the chosen row, so the menu offered is
            // the one for that file.
            emit view->customContextMenuRequested(view->visualRect(row).center());
            // Should a question come after all, it is answered No.
            QTimer guard;
            // With an interval of zero this fires whenever the event loop is idle, also in the
            // loop of a question box, which would otherwise hold up the key press for good. The
            // file dialog itself is left open.
            QObject::connect(&guard, &QTimer::timeout, [&files] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal && modal != &files) modal->close();
            });
            guard.start(0);
            QTest::keyClick(view, Qt::Key_Delete);
            QTest::keyClick(view, Qt::Key_F2);
            // Read straight after F2 and before the new folder is made, which opens an editor of
            // its own.
            edited = editorIn(view) != nullptr;
            guard.stop();
            if (c.newFolder) {
                auto* make = files.findChild<QAbstractButton*>("newFolderButton");
                ASSERT_NE(make, nullptr);
                make->click();
                ASSERT_TRUE(QTest::qWaitFor([&] { return editorIn(view) != nullptr; }));
                QWidget* editor = editorIn(view);
                // The editor opens with a proposed name in it; selecting everything makes the
                // typed one replace it.
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, "uscita");
                QTest::keyClick(editor, Qt::Key_Return);
                // The rename is checked on disk and not in the view, and waited for, as it follows
                // the closing of the editor.
                EXPECT_TRUE(QTest::qWaitFor([&] { return fs::is_directory(folder / "uscita"); }))
                    << c.what;
            }
        };
        script.then([&](QDialog& dialog) {
            look(fileDialog(dialog));
            cancelDialog()(dialog);
        });
        c.choose(&window);
        EXPECT_TRUE(fs::exists(folder / c.listed)) << c.what;
        EXPECT_FALSE(menu.contains(QStringLiteral("&Rinomina"))) << c.what;
        EXPECT_FALSE(menu.contains(QStringLiteral("&Elimina"))) << c.what;
        // An entry that must be there: it proves that the menu was opened and read, since an empty
        // list would satisfy the two checks before it.
        EXPECT_TRUE(menu.contains(QStringLiteral("Mostra i &file nascosti"))) << c.what;
        EXPECT_FALSE(edited) << c.what << ": F2 renames nothing";
    }
}

// One string holds descriptions and patterns for both filters. The patterns of the first, "*.mdb;
// *.mde", are split into two without the space, while the description keeps them in its text. The
// second turns "*.*" into "*".
TEST(FileDialogTextsTest, OneStringFiltersSplitIntoDescriptionsAndPatterns) {
    const auto filters = desktop::parseFilters(QString::fromUtf8(desktop::DATABASE_FILTERS));
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, QStringLiteral("Database JET (*.mdb; *.mde)"));
    EXPECT_EQ(filters[0].patterns, (QStringList{"*.mdb", "*.mde"}));
    EXPECT_EQ(filters[1].description, QStringLiteral("Tutti i files (*.*)"));
    EXPECT_EQ(filters[1].patterns, QStringList{"*"});
    const auto text = desktop::parseFilters(QString::fromUtf8(desktop::OUTPUT_FILTERS));
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].patterns, QStringList{"*.txt"});
}

// The name after the last slash is dropped, whatever it is. A file directly under the root gives
// "/", not an empty path.
TEST(FileDialogTextsTest, OnlyTheFolderOfTheChosenFileIsKept) {
    const struct {
        const char* chosen;
        const char* folder;
    } cases[] = {
        {"/home/anna/out/LV_PROTO.TXT", "/home/anna/out"},
        {"/home/anna/out/altro nome.txt", "/home/anna/out"},
        {"/LV_PROTO.TXT", "/"},
        {"LV_PROTO.TXT", "LV_PROTO.TXT"},  // no folder at all: kept whole
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::outputFolderOf(c.chosen), fs::path(c.folder)) << c.chosen;
}

}  // namespace
}  // namespace sarvello::testing
