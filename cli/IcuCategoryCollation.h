#pragma once
// The batch program's category order: ICU's Italian collation, set as the
// desktop program's collator sets it, so that both programs order the
// categories alike (letter case ignored, accents counted after the letters).

#include <string_view>

#include "app/CategoryOrder.h"

struct UCollator;

namespace sarvello::cli {

class IcuCategoryCollation final : public CategoryCollation {
  public:
    // Throws std::bad_alloc when ICU cannot open the collator.
    IcuCategoryCollation();
    ~IcuCategoryCollation() override;
    IcuCategoryCollation(const IcuCategoryCollation&) = delete;
    IcuCategoryCollation& operator=(const IcuCategoryCollation&) = delete;

    int compare(std::u16string_view a, std::u16string_view b) const override;
    bool sameButForCase(std::u16string_view a, std::u16string_view b) const override;

  private:
    UCollator* collator_;
};

}  // namespace sarvello::cli
