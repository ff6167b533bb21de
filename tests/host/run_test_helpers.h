// Running scripts through execute_zentrel_exx against a fake host, and reading back what the
// run stored.
#ifndef TESTS_HOST_RUN_TEST_HELPERS_H
#define TESTS_HOST_RUN_TEST_HELPERS_H

#include <cstdio>
#include <functional>
#include <string>

#include "support/fake_host.h"
#include "zentrel/zentrel.h"

namespace testing_support {

// Owns the host of one run.
class ScriptRun {
public:
    explicit ScriptRun(const std::string& script,
                 const std::function<void(FakeCalculation&)>& setup = nullptr, bool timeShift = false)
        : host_(new FakeCalculation) {
        if (setup) setup(*host_);
        execute_zentrel_exx(host_, 0, script.c_str(), timeShift ? 1 : 0, 0);
    }
    ~ScriptRun() { host_->Release(); }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    FakeCalculation& host() { return *host_; }
    const std::string& message() const { return host_->message; }
    // "TYPE:value" of what the run stored into the parameter, or "not stored".
    std::string stored(const std::string& name) {
        if (!host_->has(name) || host_->parameter(name).stores == 0) return "not stored";
        return render(host_->parameter(name).held);
    }
    std::string quality(const std::string& name) {
        const HostValue& held = host_->parameter(name).held;
        return "level " + std::to_string(held.level) + " status " + std::to_string(held.status);
    }

    // The error message of a failed run; else what it stored into the parameter, to the bit,
    // with its quality and timestamp, so that runs can be compared exactly.
    std::string outcome(const std::string& name) {
        if (!message().empty()) return message();
        if (!host_->has(name) || host_->parameter(name).stores == 0) return "not stored";
        const HostValue& held = host_->parameter(name).held;
        return exact(held.value) + " " + quality(name) + " time " + exactNumber(held.timestamp);
    }

    static std::string render(const HostValue& held) {
        char text[128];
        const VARIANT& v = held.value;
        switch (v.vt) {
        case VT_EMPTY: return "EMPTY";
        case VT_I4: std::snprintf(text, sizeof text, "I4:%d", static_cast<int>(v.lVal)); return text;
        case VT_R4: std::snprintf(text, sizeof text, "R4:%g", static_cast<double>(v.fltVal)); return text;
        case VT_R8: std::snprintf(text, sizeof text, "R8:%.10g", v.dblVal); return text;
        case VT_DATE: std::snprintf(text, sizeof text, "DATE:%.10g", v.date); return text;
        case VT_BSTR: return "BSTR:" + ansiFromBstr(v.bstrVal);
        default: std::snprintf(text, sizeof text, "VT:%d", v.vt); return text;
        }
    }

private:
    // %a: two numbers that differ in any bit, the sign of a zero included, read differently.
    static std::string exactNumber(double number) {
        char text[64];
        std::snprintf(text, sizeof text, "%a", number);
        return text;
    }
    static std::string exact(const VARIANT& v) {
        switch (v.vt) {
        case VT_R4: return "R4:" + exactNumber(static_cast<double>(v.fltVal));
        case VT_R8: return "R8:" + exactNumber(v.dblVal);
        case VT_DATE: return "DATE:" + exactNumber(v.date);
        case VT_I4: return "I4:" + std::to_string(v.lVal);
        case VT_EMPTY: return "EMPTY";
        case VT_BSTR: return "BSTR:" + ansiFromBstr(v.bstrVal);
        default: return "VT:" + std::to_string(v.vt);
        }
    }

    FakeCalculation* host_;
};

}  // namespace testing_support

#endif
