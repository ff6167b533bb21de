// The host calculation the interpreter benchmarks run against. Its parameters hold VARIANT
// values, like the tests' fake host, but names are found by comparing
// the BSTR in place: a run's figure is then the library's cost, not that of converting and
// hashing names on the host's side.
#ifndef BENCH_BENCH_HOST_H
#define BENCH_BENCH_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "com/bstr_text.h"
#include "hostkit/host_base.h"
#include "platform/ole_auto.h"

namespace bench {

// The host's own heap blocks, counted by the host objects of this thread as they make them:
// the BSTRs the interfaces make the host give.
inline thread_local uint64_t hostBlocks = 0;

class BenchParameter : public hostkit::CalcParameterBase {
public:
    explicit BenchParameter(std::string parameterName) : name(std::move(parameterName)) {
        VariantInit(&value);
    }
    ~BenchParameter() override { VariantClear(&value); }

    const std::string name;
    VARIANT value;  // owned
    SHORT level = 0;
    SHORT status = -1;
    DATE timestamp = 0;
    // A short text, as a host's descriptor would be: loaded with every input, carried by
    // every value made from it. Held as the host's own UTF-16 text, which it copies out.
    const std::u16string hostText1 = u"text one";

    void setReal(double number) {
        VariantClear(&value);
        value.vt = VT_R8;
        value.dblVal = number;
    }

    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* out, SHORT* outLevel, SHORT* outStatus,
                                       DATE* outTimestamp) override {
        VariantCopy(out, &value);
        *outLevel = level;
        *outStatus = status;
        *outTimestamp = timestamp;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(VARIANT* in, SHORT* inLevel, SHORT* inStatus,
                                       DATE* inTimestamp) override {
        if (in != nullptr) VariantCopy(&value, in);
        if (inLevel != nullptr) level = *inLevel;
        if (inStatus != nullptr) status = *inStatus;
        if (inTimestamp != nullptr) timestamp = *inTimestamp;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) override {
        *recordId = 0;
        *fieldTag = 0;
        *third = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostText1(BSTR* text) override {
        ++hostBlocks;
        *text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(hostText1.data()),
                                  static_cast<UINT>(hostText1.size()));
        return S_OK;
    }
};

class BenchCalculation : public hostkit::CalculationBase {
public:
    ~BenchCalculation() override {
        for (BenchParameter* parameter : parameters_) parameter->Release();
    }

    std::string message;  // the last error the library reported; empty after a clean run

    // The parameter of that name (ASCII, matched without regard to case), made on first use.
    BenchParameter& parameter(const std::string& name) {
        for (BenchParameter* parameter : parameters_) {
            if (sameName(parameter->name, name)) return *parameter;
        }
        parameters_.push_back(new BenchParameter(name));
        return *parameters_.back();
    }

    HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR text) override {
        message = ansiFromBstr(text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ErrorPosition(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override {
        const UINT length = SysStringLen(name);
        BenchParameter* found = nullptr;
        for (BenchParameter* parameter : parameters_) {
            if (sameName(parameter->name, name, length)) {
                found = parameter;
                break;
            }
        }
        if (found == nullptr) found = &parameter(ansiFromBstr(name));
        found->AddRef();
        *result = found;
        return S_OK;
    }

private:
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

    static bool sameName(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (upper(a[i]) != upper(b[i])) return false;
        }
        return true;
    }

    // Names are ASCII here, so a UTF-16 unit compares with the narrow character directly.
    static bool sameName(const std::string& a, BSTR b, UINT length) {
        if (a.size() != length) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const char16_t unit = b[i];
            if (unit > 0x7f || upper(a[i]) != upper(static_cast<char>(unit))) return false;
        }
        return true;
    }

    std::vector<BenchParameter*> parameters_;
};

}  // namespace bench

#endif
