/*
 * Converts a parameter's value between the engine's HostValue and the library's VARIANT, and a
 * value type to and from its name in documents. The type member decides which other member carries
 * the value. Objects do not survive the passage: fromVariant records just the type, and toVariant
 * then writes VT_EMPTY.
 */
#include "host_value.h"

#include <array>
#include <utility>

#include "com/bstr_text.h"

namespace engine {
namespace {

// Both name lookups search this table, so a new ValueType needs a row here and a larger array
// size; without the row typeName answers "?".
constexpr std::array<std::pair<ValueType, const char*>, 11> kNames = {{
    {ValueType::Empty, "EMPTY"},
    {ValueType::Null, "NULL"},
    {ValueType::I2, "I2"},
    {ValueType::I4, "I4"},
    {ValueType::UI1, "UI1"},
    {ValueType::R4, "R4"},
    {ValueType::R8, "R8"},
    {ValueType::Date, "DATE"},
    {ValueType::Bstr, "BSTR"},
    {ValueType::Bool, "BOOL"},
    {ValueType::Object, "OBJECT"},
}};

}  // namespace

const char* typeName(ValueType type) {
    for (const auto& [known, name] : kNames) {
        if (known == type) return name;
    }
    return "?";
}

// The match is exact, case included: "I4" is found, "i4" gives nullopt.
std::optional<ValueType> typeOfName(std::string_view name) {
    for (const auto& [type, known] : kNames) {
        // An object cannot be written down in a document.
        if (name == known && type != ValueType::Object) return type;
    }
    return std::nullopt;
}

// Sets vt and the union without clearing first, so a text or object already in target would leak.
// A text becomes a new BSTR, which the target's owner frees with VariantClear.
void toVariant(const HostValue& value, VARIANT* target) {
    switch (value.type) {
    case ValueType::Empty:
    case ValueType::Object:
        target->vt = VT_EMPTY;
        break;
    case ValueType::Null:
        target->vt = VT_NULL;
        break;
    case ValueType::I2:
        target->vt = VT_I2;
        target->iVal = static_cast<SHORT>(value.integer);
        break;
    case ValueType::I4:
        target->vt = VT_I4;
        target->lVal = static_cast<LONG>(value.integer);
        break;
    case ValueType::UI1:
        target->vt = VT_UI1;
        target->bVal = static_cast<BYTE>(value.integer);
        break;
    case ValueType::R4:
        target->vt = VT_R4;
        target->fltVal = static_cast<float>(value.real);
        break;
    case ValueType::R8:
        target->vt = VT_R8;
        target->dblVal = value.real;
        break;
    case ValueType::Date:
        target->vt = VT_DATE;
        target->date = value.real;
        break;
    case ValueType::Bstr:
        target->vt = VT_BSTR;
        target->bstrVal = bstrFromAnsi(value.text.c_str(), value.text.size());
        break;
    case ValueType::Bool:
        target->vt = VT_BOOL;
        target->boolVal = value.boolean ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
}

// The whole vt must match, so VT_BYREF | VT_I4 comes back as Empty. Members the type does not use
// keep their defaults, which lets == compare two results.
HostValue fromVariant(const VARIANT& source) {
    HostValue value;
    switch (source.vt) {
    case VT_NULL: value.type = ValueType::Null; break;
    case VT_I2: value.type = ValueType::I2; value.integer = source.iVal; break;
    case VT_I4: value.type = ValueType::I4; value.integer = source.lVal; break;
    case VT_UI1: value.type = ValueType::UI1; value.integer = source.bVal; break;
    case VT_R4: value.type = ValueType::R4; value.real = source.fltVal; break;
    case VT_R8: value.type = ValueType::R8; value.real = source.dblVal; break;
    case VT_DATE: value.type = ValueType::Date; value.real = source.date; break;
    case VT_BSTR: value.type = ValueType::Bstr; value.text = ansiFromBstr(source.bstrVal); break;
    // Any nonzero word is true, so a 1 read here goes back out as VARIANT_TRUE, which is -1.
    case VT_BOOL: value.type = ValueType::Bool; value.boolean = source.boolVal != 0; break;
    case VT_DISPATCH: value.type = ValueType::Object; break;
    default: break;
    }
    return value;
}

}  // namespace engine
