/*
 * Formats a check's outcome as a table of parameters or as a single JSON object. Both take the
 * usage name from usageName, but they differ on gaps: the table shows a dash for an empty record
 * or field, while the JSON keeps the empty string. The JSON sets result, error and parameters
 * whether or not the check failed.
 */
#include "report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "error_codes.h"
#include "json_writer.h"
#include "text_table.h"
#include "zentrel/zentrel.h"

namespace zentrel_tool {
namespace {

std::string orDash(const std::string& text) { return text.empty() ? "-" : text; }

std::string formatOffset(double offset) {
    char text[32];
    // Six significant digits: an offset of 1234567 shows as 1.23457e+06. The JSON report goes
    // through jsonNumber instead and keeps the full value.
    std::snprintf(text, sizeof text, "%g", offset);
    return text;
}

TableRow rowOf(const Parameter& parameter) {
    return {parameter.name, orDash(parameter.record), orDash(parameter.field),
            usageName(parameter.usage), formatOffset(parameter.offset)};
}

Json parameterJson(const Parameter& parameter) {
    Json entry = Json::object();
    entry["name"] = parameter.name;
    entry["record"] = parameter.record;
    entry["field"] = parameter.field;
    entry["usage"] = usageName(parameter.usage);
    entry["offset"] = jsonNumber(parameter.offset);
    return entry;
}

Json resultJson(const CheckOutcome& outcome) {
    if (!outcome.hasError()) return ZENTREL_SUCCESS;
    const std::optional<int32_t> code = errorCodeOfMessage(outcome.message);
    // The code is recovered from the message text, so a message that fits no known format gives
    // null while the error object still carries the text.
    return code ? Json(*code) : Json(nullptr);
}

Json errorJson(const CheckOutcome& outcome) {
    if (!outcome.hasError()) return nullptr;
    Json error = Json::object();
    error["message"] = outcome.message;
    error["position"] = outcome.position;
    return error;
}

}  // namespace

std::string usageName(int32_t usage) {
    static constexpr std::array<const char*, 5> kNames = {
        "Unclassified", "Input", "Output", "InputOutput", "PartialOutput"};
    // The names are indexed by the usage value, so their order matters. A value outside 0 to 4
    // prints as its number: 5 gives "5".
    if (usage < 0 || usage >= static_cast<int32_t>(kNames.size())) return std::to_string(usage);
    return kNames[static_cast<size_t>(usage)];
}

std::string formatParameterTable(const std::vector<Parameter>& parameters) {
    std::vector<TableRow> rows{{"NAME", "RECORD", "FIELD", "USAGE", "OFFSET"}};
    for (const Parameter& parameter : parameters) rows.push_back(rowOf(parameter));
    return formatTable(rows);
}

std::string formatJsonReport(const CheckOutcome& outcome) {
    Json root = Json::object();
    root["result"] = resultJson(outcome);
    root["error"] = errorJson(outcome);
    Json parameters = Json::array();
    for (const Parameter& parameter : outcome.parameters) {
        parameters.push_back(parameterJson(parameter));
    }
    root["parameters"] = parameters;
    return jsonLine(root);
}

}  // namespace zentrel_tool
