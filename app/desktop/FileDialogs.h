#pragma once
// The run's two file dialogs: the source database, and the output file whose
// folder receives the communication.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

class QWidget;

namespace sarvello::desktop {

inline constexpr const char* DATABASE_DIALOG_TITLE = "Selezione del Database VIMO di origine";
inline constexpr const char* DATABASE_FILTERS =
    "Database JET (*.mdb; *.mde)|*.mdb; *.mde|Tutti i files (*.*)|*.*||";
inline constexpr const char* OUTPUT_DIALOG_TITLE =
    "Cartella di generazione della comunicazione Comvex";
inline constexpr const char* OUTPUT_FILTERS =
    "File di testo (*.txt)|*.txt|Tutti i files (*.*)|*.*||";

struct FileFilter {
    QString description;   // what the dialog shows
    QStringList patterns;  // what it matches, case ignored
};

// Splits the one-string form "description|patterns|...||" (patterns separated
// by ';') into its filters.
std::vector<FileFilter> parseFilters(const QString& oneString);

// An existing file, or nothing when the user cancels.
std::optional<std::filesystem::path> chooseDatabaseFile(QWidget* owner);

// A file name for saving in an existing folder, confirmed by the user both
// when the file exists (replace it?) and when it does not (create it?); the
// file is not created. Nothing when the user cancels.
std::optional<std::filesystem::path> chooseOutputFile(QWidget* owner);

// The folder of the chosen output file: only that is used, whatever name was typed.
std::filesystem::path outputFolderOf(const std::filesystem::path& chosenFile);

}  // namespace sarvello::desktop
