#pragma once
// The desktop program's category order: Qt's collator for the Italian
// language, letter case ignored.

#include <QCollator>

#include "app/CategoryOrder.h"

namespace sarvello::desktop {

class QtCategoryCollation final : public CategoryCollation {
  public:
    QtCategoryCollation();

    int compare(std::u16string_view a, std::u16string_view b) const override;
    bool sameButForCase(std::u16string_view a, std::u16string_view b) const override;

  private:
    QCollator collator_;
};

}  // namespace sarvello::desktop
