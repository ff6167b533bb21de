// One parameter of an engine calculation: every attribute the library reads or writes, kept
// the way an engine keeps a calculation's tag or value between runs.
#ifndef ZENTREL_ENGINE_ENGINE_PARAMETER_H
#define ZENTREL_ENGINE_ENGINE_PARAMETER_H

#include <array>
#include <string>

#include "host_value.h"
#include "hostkit/automation_host.h"
#include "hostkit/host_base.h"

namespace engine {

// The quality codes a value carries.
enum Quality : SHORT {
    kStatusGood = -1,
    kStatusNoStatus = -2,
    kStatusSuspect = -3,
    kStatusBad = -6,
    kLevelNoLevel = -1,
    kLevelGood = 0,
    kLevelSuspect = 1,
    kLevelBad = 2,
};

// The level of a status and the status of a level, as the script language maps them.
SHORT levelOfStatus(SHORT status);
SHORT statusOfLevel(SHORT level);

struct ParameterState {
    std::string name;  // a plain name or "{REC}:{FLD}"
    HostValue value;
    // A VT_DISPATCH while the parameter holds one of the document's objects (value is then
    // Object); the run hands it to the script in place of value. Empty otherwise.
    hostkit::Variant object;
    // Good quality unless said otherwise, as a tag that the historian reads without trouble.
    SHORT status = kStatusGood;
    SHORT level = kLevelGood;
    DATE timestamp = 0;
    LONG recordId = 0, fieldTag = 0, recordAux = 0;
    LONG hostIntegerA = 0, hostIntegerB = 0;
    std::array<std::string, 4> hostTexts;
    SHORT direction = kDirectionInputOutput;  // the host's direction codes (calc_interfaces.h)
    HostValue defaultValue;
    LONG writtenByFormula = 0;
    // Given by the document, not made because a script asked for the name.
    bool defined = false;
    // The document named the value's type, rather than leaving it to be inferred.
    bool typed = false;
    // How often the library stored a value since the engine last cleared it.
    int stores = 0;
};

class EngineParameter final : public hostkit::CalcParameterBase {
public:
    explicit EngineParameter(ParameterState state) : state_(std::move(state)) {}

    ParameterState& state() { return state_; }
    const ParameterState& state() const { return state_; }

    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, SHORT* level, SHORT* status,
                                       DATE* timestamp) override;
    HRESULT STDMETHODCALLTYPE SetValue(VARIANT* value, SHORT* level, SHORT* status,
                                       DATE* timestamp) override;
    HRESULT STDMETHODCALLTYPE GetRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) override;
    HRESULT STDMETHODCALLTYPE PutRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) override;
    HRESULT STDMETHODCALLTYPE get_DefaultValue(VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE get_Direction(SHORT* direction) override;
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_WrittenByFormula(LONG* flag) override;
    HRESULT STDMETHODCALLTYPE get_HostIntegerA(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_HostIntegerA(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_HostIntegerB(LONG* value) override;
    HRESULT STDMETHODCALLTYPE put_HostIntegerB(LONG value) override;
    HRESULT STDMETHODCALLTYPE get_HostText1(BSTR* text) override { return getText(0, text); }
    HRESULT STDMETHODCALLTYPE put_HostText1(BSTR text) override { return putText(0, text); }
    HRESULT STDMETHODCALLTYPE get_HostText2(BSTR* text) override { return getText(1, text); }
    HRESULT STDMETHODCALLTYPE put_HostText2(BSTR text) override { return putText(1, text); }
    HRESULT STDMETHODCALLTYPE get_HostText3(BSTR* text) override { return getText(2, text); }
    HRESULT STDMETHODCALLTYPE put_HostText3(BSTR text) override { return putText(2, text); }
    HRESULT STDMETHODCALLTYPE get_HostText4(BSTR* text) override { return getText(3, text); }
    HRESULT STDMETHODCALLTYPE put_HostText4(BSTR text) override { return putText(3, text); }

private:
    HRESULT getText(size_t index, BSTR* text);
    HRESULT putText(size_t index, BSTR text);

    ParameterState state_;
};

}  // namespace engine

#endif
