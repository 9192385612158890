/*
 * One table ties each JET column type to the name its mirrored column is declared with and to the
 * variant type that name is later turned back into.
 */
#include "db/VariantType.h"

#include <array>
#include <utility>

namespace sarvello {
namespace {

struct Declared {
    JetType jet;
    std::string_view name;
    VariantType variant;
};

// The names must stay distinct, since the first match wins, while variants may repeat: Text, Memo
// and Guid all give Bstr. SQLite looks for INT first, so those letters anywhere in a name give the
// column integer affinity.
constexpr std::array<Declared, 18> DECLARED = {{
    {JetType::Boolean, "JET_BOOLEAN_INT", VariantType::Bool},
    {JetType::Byte, "JET_BYTE_INT", VariantType::UI1},
    {JetType::Integer, "JET_SHORT_INT", VariantType::I2},
    {JetType::Long, "JET_LONG_INT", VariantType::I4},
    {JetType::Currency, "JET_CURRENCY_REAL", VariantType::Cy},
    {JetType::Single, "JET_SINGLE_REAL", VariantType::R4},
    {JetType::Double, "JET_DOUBLE_REAL", VariantType::R8},
    {JetType::DateTime, "JET_DATETIME_REAL", VariantType::Date},
    {JetType::Binary, "JET_BINARY_BLOB", VariantType::Binary},
    {JetType::Text, "JET_TEXT", VariantType::Bstr},
    {JetType::Ole, "JET_OLE_BLOB", VariantType::Binary},
    {JetType::Memo, "JET_MEMO_TEXT", VariantType::Bstr},
    {JetType::Guid, "JET_GUID_TEXT", VariantType::Bstr},
    {JetType::Decimal, "JET_DECIMAL_REAL", VariantType::R8},
    {JetType::Complex, "JET_COMPLEX_INT", VariantType::I4},
    {JetType::BigInt, "JET_BIGINT_INT", VariantType::I8},
    {JetType::ExtendedDateTime, "JET_EXTDATE_REAL", VariantType::Date},
    {JetType::Unknown, "JET_UNKNOWN_BLOB", VariantType::Binary},
}};

}  // namespace

std::string_view declaredTypeOf(JetType type) {
    for (const auto& d : DECLARED)
        if (d.jet == type) return d.name;
    // A type without a row gets the name of Unknown, which leads back to Binary.
    return "JET_UNKNOWN_BLOB";
}

VariantType variantTypeOfDeclared(std::string_view declaredType) {
    for (const auto& d : DECLARED)
        if (d.name == declaredType) return d.variant;
    // The match is exact, case included.
    return VariantType::Null;
}

}  // namespace sarvello
