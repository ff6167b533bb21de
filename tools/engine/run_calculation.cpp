/*
 * Runs a script through the library against one calculation. The library reports errors by writing
 * them into the calculation, so the outcome is read from there after the call returns.
 */
#include "run_calculation.h"

#include "zentrel/zentrel.h"

namespace engine {

RunOutcome runCalculation(EngineCalculation& calculation, const std::string& script,
                          const RunOptions& options) {
    calculation.clearError();
    for (EngineParameter* parameter : calculation.parameters()) parameter->state().stores = 0;
    execute_zentrel_exx(&calculation, options.namingMode ? 1 : 0, script.c_str(),
                        options.timeShiftCalls ? 1 : 0, options.suppressTagSetValue ? 1 : 0);
    return {calculation.errorMessage(), calculation.errorPosition()};
}

}  // namespace engine
