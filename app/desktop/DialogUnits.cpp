/*
 * Measures a font once, then converts dialog units to pixels from the two stored base sizes.
 */
#include "app/desktop/DialogUnits.h"

#include <QFontMetrics>

namespace sarvello::desktop {
namespace {

// units * base / divisor, rounded half away from zero.
int scale(int units, int base, int divisor) {
    // Division truncates toward zero, so half the divisor is added with the product's sign: 7
    // units at base 6 over 4 give 42, then 44 / 4 = 11; -7 gives -11.
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average; adding 1 and halving rounds it: 339 gives 13, then 7.
    baseWidth_ = (letters / 26 + 1) / 2;
    baseHeight_ = metrics.height();
}

int DialogUnits::toPixelsX(int units) const {
    return scale(units, baseWidth_, 4);
}
int DialogUnits::toPixelsY(int units) const {
    return scale(units, baseHeight_, 8);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height));
}

}  // namespace sarvello::desktop
