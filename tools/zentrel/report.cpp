#include "report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "error_codes.h"
#include "json_writer.h"
#include "zentrel/zentrel.h"

namespace zentrel_tool {
namespace {

constexpr size_t kColumnCount = 5;
using Row = std::array<std::string, kColumnCount>;

// Terminal cells, taking every UTF-8 character as one.
size_t displayWidth(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string orDash(const std::string& text) { return text.empty() ? "-" : text; }

std::string formatOffset(double offset) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", offset);
    return text;
}

Row rowOf(const Parameter& parameter) {
    return {parameter.name, orDash(parameter.record), orDash(parameter.field),
            usageName(parameter.usage), formatOffset(parameter.offset)};
}

std::string joinRow(const Row& row, const std::array<size_t, kColumnCount>& widths) {
    std::string line;
    for (size_t column = 0; column < kColumnCount; ++column) {
        line += row[column];
        // The last column is not padded, so lines carry no trailing blanks.
        if (column + 1 == kColumnCount) break;
        line.append(widths[column] - displayWidth(row[column]) + 2, ' ');
    }
    return line + "\n";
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
    std::vector<Row> rows{{"NAME", "RECORD", "FIELD", "USAGE", "OFFSET"}};
    for (const Parameter& parameter : parameters) rows.push_back(rowOf(parameter));
    std::array<size_t, kColumnCount> widths{};
    for (const Row& row : rows) {
        for (size_t column = 0; column < kColumnCount; ++column) {
            widths[column] = std::max(widths[column], displayWidth(row[column]));
        }
    }
    std::string table;
    for (const Row& row : rows) table += joinRow(row, widths);
    return table;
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
