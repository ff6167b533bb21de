/*
 * Keeps a calculation's parameters in one ordered list of reference-counted objects and hands them
 * to the library by index or by name. The return value is put in first, at construction; the rest
 * come from add, or from a lookup by name, which creates an unknown parameter unless the
 * calculation is strict. Error text, error position and formula lookups go through the same
 * object. Failures leave as HRESULT codes.
 */
#include "engine_calculation.h"

#include <new>

#include "com/bstr_text.h"

namespace engine {
namespace {

// Folds A to Z alone, whatever the locale, so accented letters must match byte for byte.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A view of the calculation's parameters that keeps the calculation alive.
class ParameterCollection final : public hostkit::ParameterCollectionBase {
public:
    explicit ParameterCollection(EngineCalculation& owner) : owner_(owner) { owner_.AddRef(); }
    ~ParameterCollection() override { owner_.Release(); }

    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
        if (count == nullptr) return E_POINTER;
        *count = static_cast<LONG>(owner_.parameters().size());
        return S_OK;
    }
    // Counted from 1.
    HRESULT STDMETHODCALLTYPE Item(LONG index, IUnknown** item) override {
        if (item == nullptr) return E_POINTER;
        *item = nullptr;
        const auto& all = owner_.parameters();
        // Index 1 is the return value, all[0]. The lower bound matters for 0, which would
        // otherwise read all[-1].
        if (index < 1 || static_cast<size_t>(index) > all.size()) return E_INVALIDARG;
        EngineParameter* parameter = all[static_cast<size_t>(index) - 1];
        parameter->AddRef();
        *item = parameter;
        return S_OK;
    }

private:
    // Stays valid because the constructor takes a reference on it and the destructor gives it
    // back.
    EngineCalculation& owner_;
};

}  // namespace

bool sameName(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (asciiLower(left[i]) != asciiLower(right[i])) return false;
    }
    return true;
}

EngineCalculation::EngineCalculation(bool strict) : strict_(strict) {
    ParameterState returnValue;
    returnValue.name = kReturnValueName;
    returnValue.direction = kDirectionOutput;
    returnValue.status = kStatusNoStatus;
    returnValue.level = kLevelNoLevel;
    parameters_.push_back(new EngineParameter(std::move(returnValue)));
}

EngineCalculation::~EngineCalculation() {
    // Drops the list's own reference; a parameter the caller still holds outlives the calculation.
    for (EngineParameter* parameter : parameters_) parameter->Release();
}

// A name already present keeps its object and its index, and only the state is replaced, so
// pointers handed out earlier see the new values. Adding "FLOW" and then "flow" leaves one
// parameter, spelled "flow".
EngineParameter& EngineCalculation::add(ParameterState state) {
    if (EngineParameter* existing = find(state.name)) {
        existing->state() = std::move(state);
        return *existing;
    }
    parameters_.push_back(new EngineParameter(std::move(state)));
    return *parameters_.back();
}

// The pointer is borrowed: a caller that passes it on must add a reference first.
EngineParameter* EngineCalculation::find(const std::string& name) const {
    for (EngineParameter* parameter : parameters_) {
        if (sameName(parameter->state().name, name)) return parameter;
    }
    return nullptr;
}

void EngineCalculation::clearError() {
    message_.clear();
    position_ = 0;
}

// An empty message comes back as a null BSTR with S_OK, which COM treats as an empty string.
HRESULT EngineCalculation::get_ErrorMessage(BSTR* message) {
    if (message == nullptr) return E_POINTER;
    *message = message_.empty() ? nullptr : bstrFromAnsi(message_.c_str(), message_.size());
    return S_OK;
}

HRESULT EngineCalculation::put_ErrorMessage(BSTR message) {
    // No exception may cross back into the library.
    try {
        message_ = ansiFromBstr(message);
    } catch (...) {
        message_ = "Memory Full";
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT EngineCalculation::get_ErrorPosition(LONG* position) {
    if (position == nullptr) return E_POINTER;
    *position = position_;
    return S_OK;
}

HRESULT EngineCalculation::put_ErrorPosition(LONG position) {
    position_ = position;
    return S_OK;
}

HRESULT EngineCalculation::get_Parameters(IParameterCollection** collection) {
    if (collection == nullptr) return E_POINTER;
    *collection = new (std::nothrow) ParameterCollection(*this);
    return *collection == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT EngineCalculation::GetParameterByName(BSTR name, ICalcParameter** parameter) {
    if (parameter == nullptr) return E_POINTER;
    *parameter = nullptr;
    try {
        const std::string key = ansiFromBstr(name);
        EngineParameter* found = find(key);
        if (found == nullptr) {
            if (strict_) return E_INVALIDARG;
            // A value nobody gave yet has no quality either.
            ParameterState made;
            made.name = key;
            made.status = kStatusNoStatus;
            made.level = kLevelNoLevel;
            // The new parameter stays in the list, so later lookups return the same object and the
            // collection's Count grows by one.
            found = &add(std::move(made));
        }
        found->AddRef();
        *parameter = found;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT EngineCalculation::FindFormula(BSTR name, IFormulaDefinition** definition,
                                       LONG* several) {
    if (definition == nullptr || several == nullptr) return E_POINTER;
    try {
        // The search's own result code passes through unchanged.
        return formulas_.find(name, definition, several);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace engine
