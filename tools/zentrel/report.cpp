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
    std::snprintf(text, sizeof text, "%g", offset);
    return text;
}

TableRow rowOf(const Parameter& parameter) {
    return {parameter.name, orDash(parameter.record), orDash(parameter.field),
            usageName(parameter.usage), formatOffset(parameter.offset)};
}

void appendParameterJson(std::string& out, const Parameter& parameter) {
    out += "{\"name\":";
    appendJsonString(out, parameter.name);
    out += ",\"record\":";
    appendJsonString(out, parameter.record);
    out += ",\"field\":";
    appendJsonString(out, parameter.field);
    out += ",\"usage\":";
    appendJsonString(out, usageName(parameter.usage));
    out += ",\"offset\":";
    appendJsonNumber(out, parameter.offset);
    out += "}";
}

void appendResultJson(std::string& out, const CheckOutcome& outcome) {
    if (!outcome.hasError()) {
        out += std::to_string(ZENTREL_SUCCESS);
        return;
    }
    const std::optional<int32_t> code = errorCodeOfMessage(outcome.message);
    out += code ? std::to_string(*code) : "null";
}

void appendErrorJson(std::string& out, const CheckOutcome& outcome) {
    if (!outcome.hasError()) {
        out += "null";
        return;
    }
    out += "{\"message\":";
    appendJsonString(out, outcome.message);
    out += ",\"position\":" + std::to_string(outcome.position) + "}";
}

}  // namespace

std::string usageName(int32_t usage) {
    static constexpr std::array<const char*, 5> kNames = {
        "Unclassified", "Input", "Output", "InputOutput", "PartialOutput"};
    if (usage < 0 || usage >= static_cast<int32_t>(kNames.size())) return std::to_string(usage);
    return kNames[static_cast<size_t>(usage)];
}

std::string formatParameterTable(const std::vector<Parameter>& parameters) {
    std::vector<TableRow> rows{{"NAME", "RECORD", "FIELD", "USAGE", "OFFSET"}};
    for (const Parameter& parameter : parameters) rows.push_back(rowOf(parameter));
    return formatTable(rows);
}

std::string formatJsonReport(const CheckOutcome& outcome) {
    std::string out = "{\"result\":";
    appendResultJson(out, outcome);
    out += ",\"error\":";
    appendErrorJson(out, outcome);
    out += ",\"parameters\":[";
    for (size_t i = 0; i < outcome.parameters.size(); ++i) {
        if (i > 0) out += ",";
        appendParameterJson(out, outcome.parameters[i]);
    }
    out += "]}\n";
    return out;
}

}  // namespace zentrel_tool
