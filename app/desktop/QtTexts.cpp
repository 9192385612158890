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
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0 &&
            qstrcmp(sourceText, "Folder") == 0)
            return QStringLiteral("Cartella");  // the file dialogs' type of a folder
        return QString();
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

bool installItalianQtTexts() {
    QCoreApplication* application = QCoreApplication::instance();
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
