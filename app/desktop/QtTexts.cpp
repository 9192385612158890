#include "app/desktop/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace sarvello::desktop {
namespace {

// The few texts of Qt's that its Italian translations leave in English.
class MissingQtTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        // The file dialogs' types of a folder and of a drive (a file's comes
        // from the system's file types, in the default locale's language).
        static const struct {
            const char* english;
            const char* italian;
        } types[] = {{"Folder", "Cartella"}, {"Drive", "Unità"}};
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        for (const auto& type : types)
            if (qstrcmp(sourceText, type.english) == 0) return QString::fromUtf8(type.italian);
        return QString();
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

bool installItalianQtTexts() {
    QCoreApplication* application = QCoreApplication::instance();
    // Qt's own formatting and the system's file types speak the program's
    // language, whatever the system's locale.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Owned by the application, which they serve until the end. The one
    // installed last is asked first.
    QCoreApplication::installTranslator(new MissingQtTexts(application));
    auto* translator = new QTranslator(application);
    if (!translator->load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace sarvello::desktop
