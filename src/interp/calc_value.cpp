/*
 * Copies, retypes and releases the values that compiled scripts keep in slots. A full copy through
 * copyValue sets the kind, lets copyAttributes carry quality, record reference and texts, then
 * copies just the payload that kind uses. Object payloads go through setObject, which keeps the
 * reference counts balanced.
 */
#include "interp/calc_value.h"

#include "platform/com_base.h"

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
    // Taken before the old reference is dropped, so storing the object already held cannot destroy
    // it midway.
    if (object != nullptr) object->AddRef();
    IDispatch* previous = value.object;
    value.object = object;
    if (previous != nullptr) previous->Release();
}

namespace {

// Most values carry no host texts: two empty texts need no assignment, and values are copied
// on every read of a name.
void copyText(std::string& target, const std::string& source) {
    if (!source.empty() || !target.empty()) target = source;
}

}  // namespace

void copyAttributes(CalcValue& target, const CalcValue& source) {
    target.level = source.level;
    target.status = source.status;
    target.recordId = source.recordId;
    target.fieldTag = source.fieldTag;
    target.recordAux = source.recordAux;
    target.timestamp = source.timestamp;
    target.attrLong2 = source.attrLong2;
    target.attrLong1 = source.attrLong1;
    // The OR is 0 only when all eight texts are empty. Target lengths count too: source 0 and
    // target 5 give 5, so the copies run and clear the stale text.
    const size_t texts = source.attrText1.size() | source.attrText2.size() |
                         source.attrText3.size() | source.attrText4.size() |
                         target.attrText1.size() | target.attrText2.size() |
                         target.attrText3.size() | target.attrText4.size();
    if (texts == 0) return;
    copyText(target.attrText1, source.attrText1);
    copyText(target.attrText2, source.attrText2);
    copyText(target.attrText3, source.attrText3);
    copyText(target.attrText4, source.attrText4);
}

void copyValue(CalcValue& target, const CalcValue& source) {
    if (&target == &source) return;
    target.type = source.type;
    copyAttributes(target, source);
    switch (source.type) {
    case Integer: target.intValue = source.intValue; break;
    case Real: case Real4: case TimestampValue: target.realValue = source.realValue; break;
    case Character: target.textValue = source.textValue; break;
    case Object: setObject(target, source.object); break;
    // Other kinds, such as NullValue, leave the target's earlier payload in place, an object
    // reference included.
    default: break;
    }
}

// Changes the kind alone; status, level, attributes and old payload stay.
void makeNull(CalcValue& value) { value.type = NullValue; }

void markConstant(CalcValue& value) {
    value.status = kStatusNoStatus;
    value.level = kLevelNoLevel;
}
