// A host calculation double: records the error message and position it is given, and
// answers parameter requests from a table of its own.
#ifndef TESTS_SUPPORT_RECORDING_HOST_H
#define TESTS_SUPPORT_RECORDING_HOST_H

#include <map>
#include <string>
#include <vector>

#include "com/bstr_text.h"
#include "hostkit/host_base.h"

namespace testing_support {

class RecordingParameter : public hostkit::CalcParameterBase {
public:
    explicit RecordingParameter(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class RecordingCalculation : public hostkit::ReportingCalculation {
public:
    RecordingCalculation() : ReportingCalculation(-12345) {}

    std::vector<std::string> parameterRequests;
    std::map<std::string, HRESULT> refusals;  // names the host refuses, with the result

    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** parameter) override {
        const std::string key = ansiFromBstr(name);
        parameterRequests.push_back(key);
        const auto refused = refusals.find(key);
        if (refused != refusals.end()) {
            *parameter = nullptr;
            return refused->second;
        }
        *parameter = new RecordingParameter(key);
        return S_OK;
    }
};

}  // namespace testing_support

#endif
