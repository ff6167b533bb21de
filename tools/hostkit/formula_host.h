// Formula libraries for hosts of the tools and the tests: parameters with every attribute the
// library reads and writes, formula definitions, their instances (a calculation of their own,
// whose Execute runs its script through execute_zentrel_exx with the instance as the
// calculation, so formulas can call formulas) and libraries looked up by name. A formula that
// is running gives no instance. Every object counts its references; the libraries count the
// instances alive, so a test can see that none is left after a run.
#ifndef HOSTKIT_FORMULA_HOST_H
#define HOSTKIT_FORMULA_HOST_H

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "com/bstr_text.h"
#include "hostkit/fault_plan.h"
#include "hostkit/host_base.h"
#include "platform/ole_auto.h"
#include "zentrel/zentrel.h"

namespace hostkit {

inline bool sameNameAnyCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A parameter: its value with quality and time, record reference, host integers and texts,
// direction, default value, and whether its formula stored it.
class Parameter : public CalcParameterBase {
public:
    Parameter(std::string parameterName, SHORT parameterDirection)
        : name(std::move(parameterName)), direction(parameterDirection) {
        VariantInit(&value);
        VariantInit(&defaultValue);
    }
    ~Parameter() override {
        VariantClear(&value);
        VariantClear(&defaultValue);
    }

    const std::string name;
    const SHORT direction;
    VARIANT defaultValue;  // owned
    VARIANT value;         // owned
    SHORT level = -1;
    SHORT status = -2;
    DATE timestamp = 0;
    LONG recordId = 0, fieldTag = 0, recordAux = 0;
    LONG hostIntegerA = 0, hostIntegerB = 0;
    std::string hostText[4];
    LONG writtenByFormula = 0;
    // Set while the formula the parameter belongs to runs: what is stored then, the formula
    // stored.
    const bool* formulaRunning = nullptr;
    // Where the library's calls on the parameter are noted, when set.
    std::vector<std::string>* calls = nullptr;

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* text) override {
        HOSTKIT_FAULT_POINT(text);
        note("name");
        return give(name, text);
    }
    HRESULT STDMETHODCALLTYPE get_Direction(SHORT* result) override {
        HOSTKIT_FAULT_POINT(result);
        note("direction");
        *result = direction;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_DefaultValue(VARIANT* result) override {
        HOSTKIT_FAULT_POINT(result);
        note("default");
        return VariantCopy(result, &defaultValue);
    }
    HRESULT STDMETHODCALLTYPE GetValue(VARIANT* result, SHORT* resultLevel, SHORT* resultStatus,
                                       DATE* resultTime) override {
        HOSTKIT_FAULT_POINT(result);
        note("get");
        if (result != nullptr) VariantCopy(result, &value);
        if (resultLevel != nullptr) *resultLevel = level;
        if (resultStatus != nullptr) *resultStatus = status;
        if (resultTime != nullptr) *resultTime = timestamp;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(VARIANT* given, SHORT* givenLevel, SHORT* givenStatus,
                                       DATE* givenTime) override {
        HOSTKIT_FAULT_POINT();
        note(given != nullptr ? "set" : "set quality");
        if (given != nullptr) VariantCopy(&value, given);
        if (givenLevel != nullptr) level = *givenLevel;
        if (givenStatus != nullptr) status = *givenStatus;
        if (givenTime != nullptr) timestamp = *givenTime;
        if (formulaRunning != nullptr && *formulaRunning) writtenByFormula = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecordRef(LONG* record, LONG* field, LONG* third) override {
        HOSTKIT_FAULT_POINT();
        *record = recordId;
        *field = fieldTag;
        *third = recordAux;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutRecordRef(LONG* record, LONG* field, LONG* third) override {
        HOSTKIT_FAULT_POINT();
        recordId = *record;
        fieldTag = *field;
        recordAux = *third;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WrittenByFormula(LONG* result) override {
        HOSTKIT_FAULT_POINT();
        note("written");
        *result = writtenByFormula;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostIntegerA(LONG* result) override {
        HOSTKIT_FAULT_POINT();
        *result = hostIntegerA;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HostIntegerA(LONG given) override {
        HOSTKIT_FAULT_POINT();
        hostIntegerA = given;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostIntegerB(LONG* result) override {
        HOSTKIT_FAULT_POINT();
        *result = hostIntegerB;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HostIntegerB(LONG given) override {
        HOSTKIT_FAULT_POINT();
        hostIntegerB = given;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostText1(BSTR* text) override {
        HOSTKIT_FAULT_POINT(text);
        return give(hostText[0], text);
    }
    HRESULT STDMETHODCALLTYPE get_HostText2(BSTR* text) override {
        HOSTKIT_FAULT_POINT(text);
        return give(hostText[1], text);
    }
    HRESULT STDMETHODCALLTYPE get_HostText3(BSTR* text) override {
        HOSTKIT_FAULT_POINT(text);
        return give(hostText[2], text);
    }
    HRESULT STDMETHODCALLTYPE get_HostText4(BSTR* text) override {
        HOSTKIT_FAULT_POINT(text);
        return give(hostText[3], text);
    }
    HRESULT STDMETHODCALLTYPE put_HostText1(BSTR text) override {
        HOSTKIT_FAULT_POINT();
        return take(hostText[0], text);
    }
    HRESULT STDMETHODCALLTYPE put_HostText2(BSTR text) override {
        HOSTKIT_FAULT_POINT();
        return take(hostText[1], text);
    }
    HRESULT STDMETHODCALLTYPE put_HostText3(BSTR text) override {
        HOSTKIT_FAULT_POINT();
        return take(hostText[2], text);
    }
    HRESULT STDMETHODCALLTYPE put_HostText4(BSTR text) override {
        HOSTKIT_FAULT_POINT();
        return take(hostText[3], text);
    }

private:
    void note(const char* call) const {
        if (calls != nullptr) calls->push_back(name + " " + call);
    }
    static HRESULT give(const std::string& text, BSTR* result) {
        *result = bstrFromAnsi(text.c_str());
        return S_OK;
    }
    static HRESULT take(std::string& text, BSTR given) {
        text = ansiFromBstr(given);
        return S_OK;
    }
};

// The parameters of a calculation in order, the return value first; holds a reference on each.
class ParameterList : public ParameterCollectionBase {
public:
    explicit ParameterList(const std::vector<Parameter*>& parameters) : items_(parameters) {
        for (Parameter* parameter : items_) parameter->AddRef();
    }
    ~ParameterList() override {
        for (Parameter* parameter : items_) parameter->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
        HOSTKIT_FAULT_POINT();
        *count = static_cast<LONG>(items_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(LONG index, IUnknown** item) override {
        HOSTKIT_FAULT_POINT(item);
        if (index < 1 || static_cast<size_t>(index) > items_.size()) {
            *item = nullptr;
            return E_INVALIDARG;
        }
        Parameter* parameter = items_[static_cast<size_t>(index - 1)];
        parameter->AddRef();
        *item = static_cast<ICalcParameter*>(parameter);
        return S_OK;
    }

private:
    std::vector<Parameter*> items_;
};

// What a formula is: its name, its script and its parameters (the return value, named
// "ReturnValue", is added first), each with a direction and a default value.
struct FormulaParameter {
    std::string name;
    SHORT direction;
    double defaultValue = 0;  // a VT_R8 default; VT_EMPTY when hasDefault is false
    bool hasDefault = false;
};

struct Formula {
    std::string name;
    std::string script;
    std::vector<FormulaParameter> parameters;
};

class FormulaLibraries;

// One formula's state while it is in use: running while its Execute runs the script.
struct FormulaState {
    Formula formula;
    bool running = false;
    int endUses = 0;
};

class FormulaInstance : public ReportingCalculation {
public:
    FormulaInstance(std::shared_ptr<FormulaState> state, FormulaLibraries* libraries);
    ~FormulaInstance() override;

    std::vector<Parameter*> parameters;  // one reference each; the return value first

    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override {
        HOSTKIT_FAULT_POINT(result);
        const std::string wanted = ansiFromBstr(name);
        note("parameter " + wanted);
        for (Parameter* parameter : parameters) {
            if (sameNameAnyCase(parameter->name, wanted)) {
                parameter->AddRef();
                *result = parameter;
                return S_OK;
            }
        }
        *result = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_Parameters(IParameterCollection** result) override {
        HOSTKIT_FAULT_POINT(result);
        note("parameters");
        *result = new ParameterList(parameters);
        return S_OK;
    }
    // Runs the formula's script with this instance as the calculation.
    HRESULT STDMETHODCALLTYPE Execute() override {
        HOSTKIT_FAULT_POINT();
        note("execute");
        message.clear();
        state_->running = true;
        {
            const LibrarySide library;
            execute_zentrel_exx(this, 0, state_->formula.script.c_str(), 0, 0);
        }
        state_->running = false;
        return message.empty() ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE FindFormula(BSTR name, IFormulaDefinition** definition,
                                          LONG* several) override;
    HRESULT STDMETHODCALLTYPE EndUse() override {
        HOSTKIT_FAULT_POINT();
        note("end use");
        ++state_->endUses;
        return S_OK;
    }

private:
    void note(const std::string& call) const;
    void addParameter(const std::string& name, SHORT direction,
                      const FormulaParameter* withDefault);

    std::shared_ptr<FormulaState> state_;
    FormulaLibraries* libraries_;
};

class FormulaDefinition : public FormulaDefinitionBase {
public:
    FormulaDefinition(std::shared_ptr<FormulaState> state, FormulaLibraries* libraries)
        : state_(std::move(state)), libraries_(libraries) {}
    // No instance of a formula that is running: a formula that calls itself is caught so.
    HRESULT STDMETHODCALLTYPE GetInstance(ICalculation** instance, LONG) override {
        HOSTKIT_FAULT_POINT(instance);
        *instance = state_->running ? nullptr : new FormulaInstance(state_, libraries_);
        return S_OK;
    }

private:
    std::shared_ptr<FormulaState> state_;
    FormulaLibraries* libraries_;
};

// Libraries of formulas, each a list; a name is found in none, one or several of them.
class FormulaLibraries {
public:
    // Adds the formula to library number `library` (from 0), made when first named.
    FormulaState& add(size_t library, Formula formula) {
        if (libraries_.size() <= library) libraries_.resize(library + 1);
        auto state = std::make_shared<FormulaState>();
        state->formula = std::move(formula);
        libraries_[library].push_back(state);
        return *state;
    }
    // ICalculation's FindFormula, for the calculations that use these libraries.
    HRESULT find(BSTR name, IFormulaDefinition** definition, LONG* several) {
        HOSTKIT_FAULT_POINT(definition);
        const std::string wanted = ansiFromBstr(name);
        if (calls != nullptr) calls->push_back("find " + wanted);
        std::shared_ptr<FormulaState> found;
        int count = 0;
        for (const auto& library : libraries_) {
            for (const auto& state : library) {
                if (!sameNameAnyCase(state->formula.name, wanted)) continue;
                found = state;
                ++count;
                break;
            }
        }
        *definition = nullptr;
        *several = count > 1 ? 1 : 0;
        if (count != 1) return E_FAIL;
        *definition = new FormulaDefinition(found, this);
        return S_OK;
    }
    int liveInstances() const { return live_; }
    // Where the library's calls on the formulas, their instances and parameters are noted,
    // in order, when set: "find NAME", then "NAME instance", "NAME parameters", ...
    std::vector<std::string>* calls = nullptr;

private:
    friend class FormulaInstance;
    std::vector<std::vector<std::shared_ptr<FormulaState>>> libraries_;
    int live_ = 0;
};

// A host calculation whose FindFormula looks in the libraries it is given; with none, it finds
// no formula.
template <class Calculation>
class WithFormulas : public Calculation {
public:
    using Calculation::Calculation;
    FormulaLibraries* libraries = nullptr;

    HRESULT STDMETHODCALLTYPE FindFormula(BSTR name, IFormulaDefinition** definition,
                                          LONG* several) override {
        if (libraries != nullptr) return libraries->find(name, definition, several);
        *definition = nullptr;
        *several = 0;
        return E_FAIL;
    }
};

inline FormulaInstance::FormulaInstance(std::shared_ptr<FormulaState> state,
                                        FormulaLibraries* libraries)
    : state_(std::move(state)), libraries_(libraries) {
    // Counted only once made: an instance whose making ran out of memory never lived.
    try {
        addParameter("ReturnValue", kDirectionOutput, nullptr);
        for (const FormulaParameter& given : state_->formula.parameters) {
            addParameter(given.name, given.direction, given.hasDefault ? &given : nullptr);
        }
        note("instance");
    } catch (...) {
        for (Parameter* parameter : parameters) parameter->Release();
        throw;
    }
    ++libraries_->live_;
}

inline void FormulaInstance::addParameter(const std::string& name, SHORT direction,
                                          const FormulaParameter* withDefault) {
    parameters.reserve(parameters.size() + 1);
    auto* parameter = new Parameter(name, direction);
    parameter->formulaRunning = &state_->running;
    parameter->calls = libraries_->calls;
    if (withDefault != nullptr) {
        parameter->defaultValue.vt = VT_R8;
        parameter->defaultValue.dblVal = withDefault->defaultValue;
    }
    parameters.push_back(parameter);
}

inline FormulaInstance::~FormulaInstance() {
    note("released");
    for (Parameter* parameter : parameters) parameter->Release();
    --libraries_->live_;
}

inline void FormulaInstance::note(const std::string& call) const {
    if (libraries_->calls != nullptr) libraries_->calls->push_back(state_->formula.name + " " + call);
}

inline HRESULT STDMETHODCALLTYPE FormulaInstance::FindFormula(BSTR name,
                                                              IFormulaDefinition** definition,
                                                              LONG* several) {
    return libraries_->find(name, definition, several);
}

}  // namespace hostkit

#endif
