/*
 * Answers the library's calls on one calculation parameter out of a single ParameterState.
 * GetValue and the getters copy attributes out, SetValue and the putters replace them, and what
 * one run stores stays for the next to read. Failures come back as HRESULTs: E_POINTER for a null
 * output pointer, E_OUTOFMEMORY when converting incoming data throws. The two free functions map
 * between status and level codes.
 */
#include "engine_parameter.h"

#include "com/bstr_text.h"

namespace engine {

// Several statuses share a level, so the way back through statusOfLevel loses detail: -4 gives
// kLevelSuspect, which gives -3, and the initial 0 comes back as -1. An unlisted status counts as
// bad.
SHORT levelOfStatus(SHORT status) {
    switch (status) {
    case 0:  // initial
    case kStatusGood: return kLevelGood;
    case kStatusNoStatus: return kLevelNoLevel;
    case kStatusSuspect:
    case -4:  // clamped high
    case -5:  // clamped low
        return kLevelSuspect;
    default: return kLevelBad;
    }
}

SHORT statusOfLevel(SHORT level) {
    switch (level) {
    case kLevelNoLevel: return kStatusNoStatus;
    case kLevelGood: return kStatusGood;
    case kLevelSuspect: return kStatusSuspect;
    default: return kStatusBad;
    }
}

HRESULT EngineParameter::GetValue(VARIANT* value, SHORT* level, SHORT* status, DATE* timestamp) {
    if (value == nullptr || level == nullptr || status == nullptr || timestamp == nullptr) {
        return E_POINTER;
    }
    // The caller's VARIANT must already be initialised, because clearing it frees the text or
    // object it holds before the new value is written.
    VariantClear(value);
    // A held object takes precedence over state_.value, and VariantCopy adds a reference that the
    // caller must release.
    if (state_.object.vt() == VT_DISPATCH) {
        VariantCopy(value, const_cast<VARIANT*>(&state_.object.get()));
    } else {
        toVariant(state_.value, value);
    }
    *level = state_.level;
    *status = state_.status;
    *timestamp = state_.timestamp;
    return S_OK;
}

// Each of the four may be null: that attribute keeps what it held.
HRESULT EngineParameter::SetValue(VARIANT* value, SHORT* level, SHORT* status, DATE* timestamp) {
    // No exception may cross back into the library; a value that cannot be kept is not stored.
    try {
        // The value goes first because its conversion is the one step that can throw: on failure
        // level, status, timestamp and stores are still as they were.
        if (value != nullptr) {
            state_.value = fromVariant(*value);
            state_.object = {};  // the stored value takes the object's place
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (level != nullptr) state_.level = *level;
    if (status != nullptr) state_.status = *status;
    if (timestamp != nullptr) state_.timestamp = *timestamp;
    // Counts each successful call, even one that passes just a level and leaves the value alone.
    ++state_.stores;
    return S_OK;
}

HRESULT EngineParameter::GetRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) {
    if (recordId == nullptr || fieldTag == nullptr || third == nullptr) return E_POINTER;
    *recordId = state_.recordId;
    *fieldTag = state_.fieldTag;
    *third = state_.recordAux;
    return S_OK;
}

HRESULT EngineParameter::PutRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) {
    if (recordId != nullptr) state_.recordId = *recordId;
    if (fieldTag != nullptr) state_.fieldTag = *fieldTag;
    if (third != nullptr) state_.recordAux = *third;
    return S_OK;
}

HRESULT EngineParameter::get_DefaultValue(VARIANT* value) {
    if (value == nullptr) return E_POINTER;
    VariantClear(value);
    toVariant(state_.defaultValue, value);
    return S_OK;
}

HRESULT EngineParameter::get_Direction(SHORT* direction) {
    if (direction == nullptr) return E_POINTER;
    *direction = state_.direction;
    return S_OK;
}

HRESULT EngineParameter::get_Name(BSTR* name) {
    if (name == nullptr) return E_POINTER;
    *name = bstrFromAnsi(state_.name.c_str(), state_.name.size());
    return S_OK;
}

HRESULT EngineParameter::get_WrittenByFormula(LONG* flag) {
    if (flag == nullptr) return E_POINTER;
    *flag = state_.writtenByFormula;
    return S_OK;
}

HRESULT EngineParameter::get_HostIntegerA(LONG* value) {
    if (value == nullptr) return E_POINTER;
    *value = state_.hostIntegerA;
    return S_OK;
}

HRESULT EngineParameter::put_HostIntegerA(LONG value) {
    state_.hostIntegerA = value;
    return S_OK;
}

HRESULT EngineParameter::get_HostIntegerB(LONG* value) {
    if (value == nullptr) return E_POINTER;
    *value = state_.hostIntegerB;
    return S_OK;
}

HRESULT EngineParameter::put_HostIntegerB(LONG value) {
    state_.hostIntegerB = value;
    return S_OK;
}

HRESULT EngineParameter::getText(size_t index, BSTR* text) {
    if (text == nullptr) return E_POINTER;
    // The index runs from 0 to 3, for HostText1 to HostText4. An empty text goes out as a null
    // BSTR, which COM treats as an empty string.
    const std::string& held = state_.hostTexts[index];
    *text = held.empty() ? nullptr : bstrFromAnsi(held.c_str(), held.size());
    return S_OK;
}

HRESULT EngineParameter::putText(size_t index, BSTR text) {
    try {
        state_.hostTexts[index] = ansiFromBstr(text);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace engine
