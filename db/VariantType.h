#pragma once
// The variant type a result field carries, as the original engine reports it:
// the JET column's own type, or Null for a null value.

#include <string_view>

#include "db/JetFile.h"

namespace sarvello {

enum class VariantType {
    Null,    // VT_NULL
    UI1,     // Byte
    I2,      // Integer
    I4,      // Long
    I8,      // Large number
    R4,      // Single
    R8,      // Double
    Bool,    // Boolean
    Cy,      // Currency
    Date,    // Date/Time, extended or not
    Bstr,    // Text, Memo, GUID
    Binary,  // Binary, OLE object
};

// The declared column type of a mirrored JET column. Each name is chosen for
// the storage affinity it gives: INT for integers, REAL for numbers and dates,
// TEXT for texts (so that a memo of digits stays a text), BLOB for bytes.
std::string_view declaredTypeOf(JetType type);

// The variant type of a mirrored column from its declared type; Null when the
// name is none of ours.
VariantType variantTypeOfDeclared(std::string_view declaredType);

}  // namespace sarvello
