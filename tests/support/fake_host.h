// A host calculation whose parameters hold values: it answers the run entry's loads from
// them and records every store, so tests see exactly what a run read and wrote.
#ifndef TESTS_SUPPORT_FAKE_HOST_H
#define TESTS_SUPPORT_FAKE_HOST_H

#include <map>
#include <string>
#include <vector>

#include "com/bstr_text.h"
#include "hostkit/host_base.h"
#include "platform/ole_auto.h"

namespace testing_support {

struct HostValue {
    VARIANT value;  // owned
    SHORT level = 0;
    SHORT status = -1;
    DATE timestamp = 0;
    LONG recordId = 0, fieldTag = 0, recordAux = 0;
};

class FakeParameter : public hostkit::CalcParameterBase {
public:
    FakeParameter() { VariantInit(&held.value); }
    ~FakeParameter() override { VariantClear(&held.value); }

    HostValue held;
    int loads = 0;
    int stores = 0;
    std::string hostText1 = "text one";

    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, SHORT* level, SHORT* status,
                                       DATE* timestamp) override {
        ++loads;
        VariantCopy(value, &held.value);
        *level = held.level;
        *status = held.status;
        *timestamp = held.timestamp;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(VARIANT* value, SHORT* level, SHORT* status,
                                       DATE* timestamp) override {
        ++stores;
        if (value != nullptr) VariantCopy(&held.value, value);
        if (level != nullptr) held.level = *level;
        if (status != nullptr) held.status = *status;
        if (timestamp != nullptr) held.timestamp = *timestamp;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) override {
        *recordId = held.recordId;
        *fieldTag = held.fieldTag;
        *third = held.recordAux;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostText1(BSTR* text) override {
        *text = bstrFromAnsi(hostText1.c_str());
        return S_OK;
    }
};

class FakeCalculation : public hostkit::CalculationBase {
public:
    ~FakeCalculation() override {
        for (auto& [name, parameter] : parameters) parameter->Release();
    }

    std::string message;
    LONG position = -1;
    int messagePuts = 0;

    // The host's parameter of that name, made on first use.
    FakeParameter& parameter(const std::string& name) {
        FakeParameter*& slot = parameters[name];
        if (slot == nullptr) slot = new FakeParameter;
        return *slot;
    }
    bool has(const std::string& name) const { return parameters.count(name) != 0; }

    HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR text) override {
        message = ansiFromBstr(text);
        ++messagePuts;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ErrorPosition(LONG value) override {
        position = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override {
        FakeParameter& found = parameter(ansiFromBstr(name));
        found.AddRef();
        *result = &found;
        return S_OK;
    }

private:
    std::map<std::string, FakeParameter*> parameters;
};

inline void setInteger(FakeParameter& parameter, LONG number) {
    VariantClear(&parameter.held.value);
    parameter.held.value.vt = VT_I4;
    parameter.held.value.lVal = number;
}

inline void setReal(FakeParameter& parameter, double number) {
    VariantClear(&parameter.held.value);
    parameter.held.value.vt = VT_R8;
    parameter.held.value.dblVal = number;
}

inline void setText(FakeParameter& parameter, const char* text) {
    VariantClear(&parameter.held.value);
    parameter.held.value.vt = VT_BSTR;
    parameter.held.value.bstrVal = bstrFromAnsi(text);
}

}  // namespace testing_support

#endif
