#include "cli/IcuCategoryCollation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <new>

namespace sarvello::cli {

IcuCategoryCollation::IcuCategoryCollation() {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("it_IT", &status);
    if (U_FAILURE(status)) throw std::bad_alloc();
    // The desktop's collator, case-insensitive: canonical equivalents equal,
    // case the only difference ignored, digits as characters, blanks and
    // signs counted.
    ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator_, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator_);
        throw std::bad_alloc();
    }
}

IcuCategoryCollation::~IcuCategoryCollation() {
    ucol_close(collator_);
}

int IcuCategoryCollation::compare(std::u16string_view a, std::u16string_view b) const {
    // An empty text before any other, as Qt's collator has it; ICU alone
    // would make it equal to a text of control characters, which it ignores.
    if (a.empty() || b.empty()) return static_cast<int>(!a.empty()) - static_cast<int>(!b.empty());
    return ucol_strcoll(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                        static_cast<int32_t>(b.size()));
}

// Character by character under Unicode's simple case folding, as Qt compares
// texts ignoring case: "ß" stays apart from "SS".
bool IcuCategoryCollation::sameButForCase(std::u16string_view a, std::u16string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (u_foldCase(a[i], U_FOLD_CASE_DEFAULT) != u_foldCase(b[i], U_FOLD_CASE_DEFAULT))
            return false;
    return true;
}

}  // namespace sarvello::cli
