/*
 * Orders category names with an Italian collator set up once in the constructor, and tests
 * equality apart from letter case without it. Both wrap the caller's characters in views, with no
 * copy.
 */
#include "app/desktop/QtCategoryCollation.h"

#include <QLocale>
#include <QStringView>

namespace sarvello::desktop {

QtCategoryCollation::QtCategoryCollation() : collator_(QLocale(QLocale::Italian, QLocale::Italy)) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

int QtCategoryCollation::compare(std::u16string_view a, std::u16string_view b) const {
    return collator_.compare(QStringView(a.data(), static_cast<qsizetype>(a.size())),
                             QStringView(b.data(), static_cast<qsizetype>(b.size())));
}

// Compares case-folded characters, not collation weights: "IC" matches "ic", but "è" and "E" stay
// different.
bool QtCategoryCollation::sameButForCase(std::u16string_view a, std::u16string_view b) const {
    return QStringView(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QStringView(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

}  // namespace sarvello::desktop
