/*
 * Turns the state of the parameters after a run into text, either as a table or as one line of
 * JSON. Both forms take the same parameter list in the order given and count a parameter as
 * written once its stores exceed zero. The table passes each value through displayValue(), while
 * the JSON leaves values to the engine's own conversion and adds the run's result and error.
 * Nothing here prints or keeps state.
 */
#include "run_report.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "calculation_document.h"
#include "error_codes.h"
#include "ole_date.h"
#include "text_table.h"
#include "zentrel/zentrel.h"

namespace zentrel_tool {
namespace {

using engine::ValueType;
using json = nlohmann::ordered_json;

// The shortest text that reads back as the same number, with a decimal point whatever the
// locale.
template <class Real>
std::string shortest(Real number) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, number);
    return std::string(text, written.ptr);
}

// An empty message alone means success. A message with no known code gives null, so a null result
// is still a failed run.
json resultJson(const RunReport& report) {
    if (report.message.empty()) return ZENTREL_SUCCESS;
    const std::optional<int32_t> code = errorCodeOfMessage(report.message);
    return code ? json(*code) : json(nullptr);
}

// Null after a clean run, so a reader can test this key alone for failure.
json errorJson(const RunReport& report) {
    if (report.message.empty()) return nullptr;
    json error = json::object();
    error["message"] = report.message;
    error["line"] = report.location.line;
    error["column"] = report.location.column;
    error["position"] = report.position;
    return error;
}

json parameterJson(const engine::ParameterState& state) {
    json entry = json::object();
    entry["name"] = state.name;
    entry["type"] = engine::typeName(state.value.type);
    entry["value"] = engine::valueToJson(state.value);
    entry["status"] = state.status;
    entry["level"] = state.level;
    entry["timestamp"] = state.timestamp;
    entry["timestamp_iso"] = engine::isoFromOleDate(state.timestamp);
    entry["written"] = state.stores > 0;
    return entry;
}

}  // namespace

// An R4 is narrowed to float before printing, so that one holding 0.1 shows as 0.1 and not as the
// double 0.10000000149011612.
std::string displayValue(const engine::HostValue& value) {
    switch (value.type) {
    case ValueType::Empty: return "Empty";
    case ValueType::Null: return "Null";
    case ValueType::I2:
    case ValueType::I4:
    case ValueType::UI1: return std::to_string(value.integer);
    case ValueType::R4: return shortest(static_cast<float>(value.real));
    case ValueType::R8: return shortest(value.real);
    case ValueType::Date: return engine::isoFromOleDate(value.real);
    case ValueType::Bstr: return "\"" + value.text + "\"";
    case ValueType::Bool: return value.boolean ? "True" : "False";
    case ValueType::Object: return "<object>";
    }
    // Reached only by a type outside the cases above.
    return "?";
}

std::string formatRunTable(const std::vector<engine::ParameterState>& parameters) {
    std::vector<TableRow> rows{{"NAME", "TYPE", "VALUE", "STATUS", "LEVEL", "TIMESTAMP", "WRITTEN"}};
    for (const engine::ParameterState& state : parameters) {
        rows.push_back({state.name, engine::typeName(state.value.type), displayValue(state.value),
                        std::to_string(state.status), std::to_string(state.level),
                        engine::isoFromOleDate(state.timestamp), state.stores > 0 ? "yes" : "no"});
    }
    return formatTable(rows);
}

std::string formatRunJson(const RunReport& report) {
    json root = json::object();
    root["result"] = resultJson(report);
    root["error"] = errorJson(report);
    // Made as an array at once, so that a run without parameters gives [] and not null.
    json parameters = json::array();
    for (const engine::ParameterState& state : report.parameters) {
        parameters.push_back(parameterJson(state));
    }
    root["parameters"] = parameters;
    // Texts come from the host code page and need not be UTF-8.
    return root.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace zentrel_tool
