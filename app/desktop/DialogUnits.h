#pragma once
// Dialog templates give positions in dialog units, which scale with the
// dialog's font: a quarter of its average letter width across, an eighth of
// its height down.

#include <QFont>
#include <QRect>

namespace sarvello::desktop {

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseWidth, int baseHeight) : baseWidth_(baseWidth), baseHeight_(baseHeight) {}

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(int x, int y, int width, int height) const;

    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }

  private:
    int baseWidth_;
    int baseHeight_;
};

}  // namespace sarvello::desktop
