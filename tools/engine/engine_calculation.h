// The engine's calculation: the parameters it runs with, the return value first, and the
// error slot the library reports into.
#ifndef ZENTREL_ENGINE_ENGINE_CALCULATION_H
#define ZENTREL_ENGINE_ENGINE_CALCULATION_H

#include <string>
#include <string_view>
#include <vector>

#include "engine_parameter.h"
#include "hostkit/formula_host.h"
#include "hostkit/host_base.h"

namespace engine {

inline constexpr const char* kReturnValueName = "ReturnValue";

// Scripts name parameters without regard to ASCII case (whatever the locale), and so does the
// engine.
bool sameName(std::string_view left, std::string_view right);

class EngineCalculation final : public hostkit::CalculationBase {
public:
    // A strict calculation refuses names it was not given; otherwise a name the script asks
    // for becomes a new, empty parameter, as an engine creates a calculation's local value.
    explicit EngineCalculation(bool strict);
    ~EngineCalculation() override;

    // Replaces a parameter of the same name, keeping its place.
    EngineParameter& add(ParameterState state);
    // By sameName.
    EngineParameter* find(const std::string& name) const;
    // In the host's order: the return value, then the others as they were added or asked for.
    const std::vector<EngineParameter*>& parameters() const { return parameters_; }

    // The formula libraries the calculation's script finds its formulas in.
    hostkit::FormulaLibraries& formulas() { return formulas_; }

    const std::string& errorMessage() const { return message_; }
    LONG errorPosition() const { return position_; }
    // An engine clears the slot before a run to tell a fresh error from an old one.
    void clearError();

    HRESULT STDMETHODCALLTYPE get_ErrorMessage(BSTR* message) override;
    HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR message) override;
    HRESULT STDMETHODCALLTYPE get_ErrorPosition(LONG* position) override;
    HRESULT STDMETHODCALLTYPE put_ErrorPosition(LONG position) override;
    HRESULT STDMETHODCALLTYPE get_Parameters(IParameterCollection** collection) override;
    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** parameter) override;
    HRESULT STDMETHODCALLTYPE FindFormula(BSTR name, IFormulaDefinition** definition,
                                          LONG* several) override;

private:
    bool strict_;
    hostkit::FormulaLibraries formulas_;
    std::vector<EngineParameter*> parameters_;  // each holds one reference of ours
    std::string message_;
    LONG position_ = 0;
};

}  // namespace engine

#endif
