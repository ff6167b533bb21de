// A host calculation whose parameters hold values: it answers the run entry's loads from
// them and records every store, so tests see exactly what a run read and wrote.
#ifndef TESTS_SUPPORT_FAKE_HOST_H
#define TESTS_SUPPORT_FAKE_HOST_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "com/bstr_text.h"
#include "hostkit/formula_host.h"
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
    // The host attributes the parameter reports besides its value.
    std::string hostText1 = "text one", hostText2, hostText3, hostText4;
    LONG hostIntegerA = 0, hostIntegerB = 0;
    // When false, GetValue fails and leaves the caller's cells as they were.
    bool answersValue = true;
    // Every slot the library called, by name, with how often.
    std::map<std::string, int> calls;
    // What GetValue found in the caller's cells, before it filled them.
    VARTYPE givenType = 0xFFFF;
    SHORT givenLevel = 99, givenStatus = 99;

    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, SHORT* level, SHORT* status,
                                       DATE* timestamp) override {
        ++loads;
        ++calls["GetValue"];
        givenType = value->vt;
        givenLevel = *level;
        givenStatus = *status;
        if (!answersValue) return E_FAIL;
        VariantCopy(value, &held.value);
        *level = held.level;
        *status = held.status;
        *timestamp = held.timestamp;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(VARIANT* value, SHORT* level, SHORT* status,
                                       DATE* timestamp) override {
        ++stores;
        ++calls["SetValue"];
        if (value != nullptr) VariantCopy(&held.value, value);
        if (level != nullptr) held.level = *level;
        if (status != nullptr) held.status = *status;
        if (timestamp != nullptr) held.timestamp = *timestamp;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) override {
        ++calls["GetRecordRef"];
        *recordId = held.recordId;
        *fieldTag = held.fieldTag;
        *third = held.recordAux;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutRecordRef(LONG*, LONG*, LONG*) override {
        ++calls["PutRecordRef"];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostText1(BSTR* text) override {
        return giveText("get_HostText1", hostText1, text);
    }
    HRESULT STDMETHODCALLTYPE get_HostText2(BSTR* text) override {
        return giveText("get_HostText2", hostText2, text);
    }
    HRESULT STDMETHODCALLTYPE get_HostText3(BSTR* text) override {
        return giveText("get_HostText3", hostText3, text);
    }
    HRESULT STDMETHODCALLTYPE get_HostText4(BSTR* text) override {
        return giveText("get_HostText4", hostText4, text);
    }
    HRESULT STDMETHODCALLTYPE get_HostIntegerA(LONG* value) override {
        ++calls["get_HostIntegerA"];
        *value = hostIntegerA;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostIntegerB(LONG* value) override {
        ++calls["get_HostIntegerB"];
        *value = hostIntegerB;
        return S_OK;
    }
    // The puts are counted only: a run must never write the attributes back.
    HRESULT STDMETHODCALLTYPE put_HostText1(BSTR) override { return counted("put_HostText1"); }
    HRESULT STDMETHODCALLTYPE put_HostText2(BSTR) override { return counted("put_HostText2"); }
    HRESULT STDMETHODCALLTYPE put_HostText3(BSTR) override { return counted("put_HostText3"); }
    HRESULT STDMETHODCALLTYPE put_HostText4(BSTR) override { return counted("put_HostText4"); }
    HRESULT STDMETHODCALLTYPE put_HostIntegerA(LONG) override { return counted("put_HostIntegerA"); }
    HRESULT STDMETHODCALLTYPE put_HostIntegerB(LONG) override { return counted("put_HostIntegerB"); }

private:
    HRESULT giveText(const char* slot, const std::string& given, BSTR* text) {
        ++calls[slot];
        *text = bstrFromAnsi(given.c_str());
        return S_OK;
    }
    HRESULT counted(const char* slot) {
        ++calls[slot];
        return S_OK;
    }
};

// Its FindFormula looks in the libraries it is given (none at first).
class FakeCalculation : public hostkit::WithFormulas<hostkit::ReportingCalculation> {
public:
    FakeCalculation() : WithFormulas(-1) {}
    ~FakeCalculation() override {
        for (auto& [name, parameter] : parameters) parameter->Release();
    }

    std::set<std::string> refused;      // names GetParameterByName fails for
    std::vector<std::string> requests;  // every name asked for, in order

    // The host's parameter of that name, made on first use.
    FakeParameter& parameter(const std::string& name) {
        FakeParameter*& slot = parameters[name];
        if (slot == nullptr) slot = new FakeParameter;
        return *slot;
    }
    bool has(const std::string& name) const { return parameters.count(name) != 0; }
    const std::map<std::string, FakeParameter*>& all() const { return parameters; }

    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override {
        const std::string key = ansiFromBstr(name);
        requests.push_back(key);
        if (refused.count(key) != 0) {
            *result = nullptr;
            return E_FAIL;
        }
        FakeParameter& found = parameter(key);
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
