// One run of a calculation through the library's run entry, as the engine's scheduler makes it.
#ifndef ZENTREL_ENGINE_RUN_CALCULATION_H
#define ZENTREL_ENGINE_RUN_CALCULATION_H

#include <string>

#include "engine_calculation.h"

namespace engine {

struct RunOptions {
    bool namingMode = false;  // the alternative naming mode
    bool timeShiftCalls = false;
    bool suppressTagSetValue = false;
};

struct RunOutcome {
    std::string message;  // what the library put into the calculation; empty after a clean run
    LONG position = 0;

    bool failed() const { return !message.empty(); }
};

// Clears the error slot and every parameter's store count first, so that the outcome and the
// counts speak of this run only.
RunOutcome runCalculation(EngineCalculation& calculation, const std::string& script,
                          const RunOptions& options);

}  // namespace engine

#endif
