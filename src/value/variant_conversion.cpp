/*
 * Translates between the host's VARIANT and the interpreter's value in both directions, choosing
 * by type code and answering a result code for types it does not take. Inbound, a code that
 * matches no plain case goes to byReferenceToValue if it carries VT_BYREF. Texts are converted
 * between BSTR and ANSI, and objects gain a reference, so value and VARIANT can be released
 * independently.
 */
#include "value/variant_conversion.h"

#include <new>

#include "com/bstr_text.h"
#include "value/text_budget.h"
#include "platform/com_base.h"

namespace {

// Shorts and bytes are widened on the way in: a VT_I2 of -5 stays -5, and a VT_UI1 of 200 stays
// 200 because the byte is unsigned.
void setInteger(CalcValue& target, int32_t value) {
    target.type = Integer;
    target.intValue = value;
}

void setReal(CalcValue& target, ValueType type, double value) {
    target.type = type;
    target.realValue = value;
}

void setDispatch(CalcValue& target, IDispatch* object) {
    target.type = Object;
    setObject(target, object);
}

// VT_BYREF with a plain type: read through the reference; a null reference is refused.
int32_t byReferenceToValue(const VARIANT& variant, CalcValue& target) {
    if (variant.byref == nullptr) return kConversionRefused;
    // Clearing the flag leaves the plain code: 0x4003 becomes 3, which is VT_I4. VT_BSTR has no
    // case here, so a text by reference is refused.
    switch (variant.vt & ~VT_BYREF) {
    case VT_I2: setInteger(target, *variant.piVal); return kConversionDone;
    case VT_I4: setInteger(target, *variant.plVal); return kConversionDone;
    case VT_UI1: setInteger(target, *variant.pbVal); return kConversionDone;
    case VT_R4: setReal(target, Real4, *variant.pfltVal); return kConversionDone;
    case VT_R8: setReal(target, Real, *variant.pdblVal); return kConversionDone;
    case VT_DATE: setReal(target, TimestampValue, *variant.pdate); return kConversionDone;
    case VT_DISPATCH: setDispatch(target, *variant.ppdispVal); return kConversionDone;
    default: return kConversionRefused;
    }
}

}  // namespace

int32_t variantToValue(const VARIANT& variant, CalcValue& target) {
    // Cleared before the switch, so that a new integer is not later written by toText in the
    // display format of the field this slot held before.
    target.recordId = 0;
    switch (variant.vt) {
    case VT_EMPTY: target.type = NullValue; return kConversionDone;
    case VT_I2: setInteger(target, variant.iVal); return kConversionDone;
    case VT_I4: setInteger(target, variant.lVal); return kConversionDone;
    case VT_UI1: setInteger(target, variant.bVal); return kConversionDone;
    case VT_R4: setReal(target, Real4, variant.fltVal); return kConversionDone;
    case VT_R8: setReal(target, Real, variant.dblVal); return kConversionDone;
    case VT_DATE: setReal(target, TimestampValue, variant.date); return kConversionDone;
    case VT_BSTR:
        target.type = Character;
        target.textValue = ansiFromBstr(variant.bstrVal);
        // Made already, as the host's own is: past the bounds, the run ends and lets it go.
        checkTextGrowth(target.textValue.size(), 0);
        return kConversionDone;
    case VT_DISPATCH: setDispatch(target, variant.pdispVal); return kConversionDone;
    default:
        if ((variant.vt & VT_BYREF) != 0) return byReferenceToValue(variant, target);
        return kConversionRefused;
    }
}

int32_t valueToVariant(const CalcValue& value, VARIANT& target) {
    switch (value.type) {
    case Integer: target.vt = VT_I4; target.lVal = value.intValue; return kConversionDone;
    case Real: target.vt = VT_R8; target.dblVal = value.realValue; return kConversionDone;
    case Real4:
        target.vt = VT_R4;
        // The payload is a double; a number that came in as VT_R4 was widened exactly and narrows
        // back to the same float.
        target.fltVal = static_cast<float>(value.realValue);
        return kConversionDone;
    case Character:
        target.vt = VT_BSTR;
        target.bstrVal = bstrFromAnsi(value.textValue.data(), value.textValue.size());
        return target.bstrVal != nullptr ? kConversionDone : kConversionNoMemory;
    case TimestampValue: target.vt = VT_DATE; target.date = value.realValue; return kConversionDone;
    case Object:
        target.vt = VT_DISPATCH;
        target.pdispVal = value.object;
        // The VARIANT holds a reference of its own, which VariantClear releases; without this one
        // the value's reference would be dropped twice.
        if (value.object != nullptr) value.object->AddRef();
        return kConversionDone;
    case NullValue: target.vt = VT_EMPTY; return kConversionDone;
    default: return kConversionRefused;
    }
}

int32_t valueToVariantOrThrow(const CalcValue& value, VARIANT& target) {
    const int32_t result = valueToVariant(value, target);
    // Only lack of memory throws. A refused type still comes back as a code, so callers must look
    // at the result.
    if (result == kConversionNoMemory) throw std::bad_alloc();
    return result;
}
