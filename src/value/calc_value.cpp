/*
 * Copies and drops what a value owns, its texts and one counted object reference, and sets its
 * null and constant states. The header's inline copyValue handles numbers itself and sends texts
 * and objects to copyOwnedPayload. That copies the attributes first, then the payload, and reaches
 * copyHostTexts when either side's hostTexts flag is set.
 */
#include "value/calc_value.h"

#include "platform/com_base.h"
#include "value/text_budget.h"

void releaseObject(IDispatch* object) { object->Release(); }

const char* typeName(int32_t type) {
    switch (type) {
    case Integer: return "INTEGER";
    case Real: return "REAL";
    case Real4: return "REAL*4";
    case Character: return "CHARACTER";
    case TimestampValue: return "TIMESTAMP";
    case NullValue: return "NULL";
    default: return "UNKNOWN";
    }
}

void setObject(CalcValue& value, IDispatch* object) {
    // The new reference is taken before the old one is dropped, so setting the same object again
    // cannot release its last reference.
    if (object != nullptr) object->AddRef();
    IDispatch* previous = value.object;
    value.object = object;
    if (previous != nullptr) previous->Release();
}

// Called only when one side has any.
void copyHostTexts(CalcValue& target, const CalcValue& source) {
    auto copyText = [](std::string& to, const std::string& from) {
        // An empty source is still assigned over a filled target, or the old text would survive
        // the copy.
        if (!from.empty() || !to.empty()) to = from;
    };
    copyText(target.attrText1, source.attrText1);
    copyText(target.attrText2, source.attrText2);
    copyText(target.attrText3, source.attrText3);
    copyText(target.attrText4, source.attrText4);
    target.hostTexts = source.hostTexts;
}

void noteHostTexts(CalcValue& value) {
    value.hostTexts = !(value.attrText1.empty() && value.attrText2.empty() &&
                        value.attrText3.empty() && value.attrText4.empty());
}

void copyOwnedPayload(CalcValue& target, const CalcValue& source) {
    if (&target == &source) return;
    target.type = source.type;
    copyAttributes(target, source);
    switch (source.type) {
    case Integer: target.intValue = source.intValue; break;
    case Real: case Real4: case TimestampValue: target.realValue = source.realValue; break;
    case Character:
        // The target's capacity counts as room: 2 MB copied into a text with 3 MB reserved never
        // reaches the run's sum.
        checkTextGrowth(source.textValue.size(), target.textValue.capacity());
        target.textValue = source.textValue;
        break;
    case Object: setObject(target, source.object); break;
    default: break;
    }
}

// A text or object held before stays owned until it is overwritten or the value is destroyed.
void makeNull(CalcValue& value) { value.type = NullValue; }

void markConstant(CalcValue& value) {
    setStatus(value, kStatusNoStatus);
    value.level = kLevelNoLevel;
}
