#include "app/desktop/FileDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "app/desktop/ModalDialogs.h"

namespace sarvello::desktop {
namespace {

std::filesystem::path toPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// Italian labels, to match the rest of the program.
void labelInItalian(QFileDialog& dialog, const QString& acceptText) {
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Cerca in:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nome file:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo file:"));
    dialog.setLabelText(QFileDialog::Accept, acceptText);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annulla"));
}

// Qt would take a filter's patterns from its description, split at blanks,
// which reads "*.mdb;" for "(*.mdb; *.mde)" and lets "*.*" miss names without
// a dot; the dialog's model gets the real patterns instead.
void setFilters(QFileDialog& dialog, const std::vector<FileFilter>& filters) {
    QStringList descriptions;
    for (const FileFilter& filter : filters) descriptions << filter.description;
    dialog.setNameFilters(descriptions);
    // In a save dialog Qt also gives the typed name the first pattern's
    // suffix, which for "*.*" makes "LV_PROTO.TXT" into "LV_PROTO.*": keep
    // the name as it was typed.
    auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto typedName = std::make_shared<QString>();
    if (nameEdit)
        QObject::connect(nameEdit, &QLineEdit::textChanged, &dialog,
                         [typedName](const QString& name) {
                             if (!name.endsWith(QLatin1String(".*"))) *typedName = name;
                         });
    auto usePatterns = [&dialog, filters, nameEdit, typedName](const QString& chosen) {
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            for (const FileFilter& filter : filters)
                if (filter.description == chosen) model->setNameFilters(filter.patterns);
        if (nameEdit && nameEdit->text().endsWith(QLatin1String(".*")))
            nameEdit->setText(*typedName);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, usePatterns);
    dialog.selectNameFilter(descriptions.value(0));
    usePatterns(descriptions.value(0));
}

// Qt's file dialog reads its history, last folder and column widths from the
// user's settings when it opens and writes them back when it closes, even
// when cancelled. The program keeps nothing between runs, so Qt's user
// settings live where no folder can ever be (/dev/null is a device, not a
// folder): nothing is read, and writing fails quietly. Before any dialog is
// made, since the dialog reads them as it is built.
void keepNoSettings() {
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// Wide enough for the sizes, types and dates to read whole beside a name;
// the name takes the room left.
void fitColumns(QFileDialog& dialog) {
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    const QScreen* screen = dialog.screen();
    const int room = screen ? screen->availableGeometry().width() * 9 / 10 : 1024;
    const int wide = dialog.fontMetrics().averageCharWidth() * 120;
    dialog.resize(std::max(dialog.sizeHint().width(), std::min(wide, room)),
                  std::max(dialog.sizeHint().height(), dialog.height()));
}

// The dialogs choose a file; they never rename, move or delete what they
// list: no "Rinomina" or "Elimina" in the menu, no Delete key, no F2, no
// dragging files into folders. Qt's new folder, named as it is made, stays.
void keepFilesAsTheyAre(QFileDialog& dialog) {
    for (const char* name : {"qt_rename_action", "qt_delete_action"})
        if (auto* action = dialog.findChild<QAction*>(QLatin1String(name)))
            action->setVisible(false);
    for (const char* name : {"listView", "treeView"}) {
        auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name));
        if (!view) continue;
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragDropMode(QAbstractItemView::NoDragDrop);
        view->setDragEnabled(false);
        view->setAcceptDrops(false);
        for (auto* shortcut : view->findChildren<QShortcut*>())
            if (shortcut->key() == QKeySequence(QKeySequence::Delete)) shortcut->setEnabled(false);
    }
}

// The files' sizes and dates in Italian whatever the system's locale, which
// Qt's model follows ("bytes" and English month names under some).
class ItalianSizesAndDates : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    static constexpr int SIZE_COLUMN = 1;
    static constexpr int DATE_COLUMN = 3;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        const QLocale italian(QLocale::Italian, QLocale::Italy);
        if (index.column() == SIZE_COLUMN && !files->isDir(file))
            return italian.formattedDataSize(files->size(file));
        if (index.column() == DATE_COLUMN)
            return italian.toString(files->lastModified(file), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Our own dialog rather than the desktop's: the same on every desktop, and
// the tests drive the widgets a person sees.
void setUp(QFileDialog& dialog, const char* title, const char* filters,
           QFileDialog::AcceptMode mode) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ItalianSizesAndDates(&dialog));
    keepFilesAsTheyAre(dialog);
    dialog.setWindowTitle(QString::fromUtf8(title));
    dialog.setAcceptMode(mode);
    labelInItalian(
        dialog, mode == QFileDialog::AcceptOpen ? QStringLiteral("Apri") : QStringLiteral("Salva"));
    setFilters(dialog, parseFilters(QString::fromUtf8(filters)));
    fitColumns(dialog);
}

// The save dialog that confirms its answer before it closes, as the user
// expects of a "save as": replace an existing file, create a missing one,
// and only in a folder that exists.
class OutputFileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QString chosen = selectedFiles().value(0);
        const QFileInfo info(chosen);
        if (chosen.isEmpty() || info.isDir()) {
            QFileDialog::accept();  // opens the folder
            return;
        }
        const QString caption = windowTitle();
        if (!info.absoluteDir().exists()) {
            showMessageBox(this, caption,
                           chosen + QStringLiteral("\nPercorso inesistente.\nVerificare che il "
                                                   "percorso specificato sia corretto."),
                           MessageIcon::Warning);
            return;
        }
        // Replacing is the riskier answer, so it is not the default.
        const bool confirmed =
            info.exists()
                ? askYesNo(this, caption,
                           info.fileName() + QStringLiteral(" esiste già.\nSostituirlo?"), false)
                : askYesNo(this, caption,
                           info.fileName() + QStringLiteral("\nIl file non esiste.\nCrearlo?"),
                           true);
        if (confirmed) QFileDialog::accept();
    }
};

}  // namespace

std::vector<FileFilter> parseFilters(const QString& oneString) {
    std::vector<FileFilter> filters;
    const QStringList parts = oneString.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;  // the closing "||"
        FileFilter filter{parts[i], {}};
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            filter.patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        filters.push_back(filter);
    }
    return filters;
}

std::optional<std::filesystem::path> chooseDatabaseFile(QWidget* owner) {
    keepNoSettings();
    QFileDialog dialog(owner);
    setUp(dialog, DATABASE_DIALOG_TITLE, DATABASE_FILTERS, QFileDialog::AcceptOpen);
    // Nothing to make here either: the files and folders as Qt's model leaves them.
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (execModal(dialog) != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return toPath(files.front());
}

std::optional<std::filesystem::path> chooseOutputFile(QWidget* owner) {
    keepNoSettings();
    OutputFileDialog dialog(owner);
    setUp(dialog, OUTPUT_DIALOG_TITLE, OUTPUT_FILTERS, QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The replace and create questions are ours (see OutputFileDialog).
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    dialog.selectFile(QStringLiteral("LV_PROTO"));
    if (execModal(dialog) != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return toPath(files.front());
}

std::filesystem::path outputFolderOf(const std::filesystem::path& chosenFile) {
    const std::filesystem::path folder = chosenFile.parent_path();
    return folder.empty() ? chosenFile : folder;
}

}  // namespace sarvello::desktop
