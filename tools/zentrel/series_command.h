// zentrel run --series: a calculation run once per input row, as an engine's scheduler runs it
// on each new set of input values, with the output rows written as the runs finish.
#ifndef ZENTREL_TOOL_SERIES_COMMAND_H
#define ZENTREL_TOOL_SERIES_COMMAND_H

#include <string>

#include "calculation_document.h"
#include "command_line.h"
#include "engine_calculation.h"

namespace zentrel_tool {

// The calculation holds the document installed; scriptName is how a failed row's diagnostic
// names the script. Reports on standard error and returns the exit code.
int runSeries(const RunOptions& options, const engine::CalculationDocument& document,
              engine::EngineCalculation& calculation, const std::string& script,
              const std::string& scriptName);

}  // namespace zentrel_tool

#endif
