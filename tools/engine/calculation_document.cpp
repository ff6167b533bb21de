/*
 * Reads a calculation document from JSON, puts its contents into an EngineCalculation and turns a
 * calculation's parameters back into JSON for saving. Loading goes from the file's bytes through
 * the parser to documentFromJson, whose readers check each part and throw a DocumentError naming
 * the place at the first problem. Parameters are read before objects, because the names of objects
 * are checked against them. Script files are found relative to the document's directory, which is
 * kept so that saving elsewhere can rewrite their paths. Building the JSON and writing it to disk
 * are separate steps for the caller.
 */
#include "calculation_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <sstream>
#include <system_error>

#include "ole_date.h"

namespace engine {
namespace {

using json = nlohmann::ordered_json;

// Being noreturn, it can end a function that has a result, such as readDate, without a return
// after it. The message starts with the place, as in "options.strict: expected true or false".
[[noreturn]] void fail(const std::string& place, const std::string& what) {
    throw DocumentError(place + ": " + what);
}

// The document itself has an empty place, so its keys appear without a leading dot: "script", but
// "options.strict".
std::string join(const std::string& place, const std::string& key) {
    return place.empty() ? key : place + "." + key;
}

// Returns the reference it was given, so the check can stand inside an expression such as the
// range of a loop. The value must outlive that use.
const json& expectObject(const json& value, const std::string& place) {
    if (!value.is_object()) fail(place, "expected an object");
    return value;
}

bool readBool(const json& value, const std::string& place) {
    if (!value.is_boolean()) fail(place, "expected true or false");
    return value.get<bool>();
}

std::string readText(const json& value, const std::string& place) {
    if (!value.is_string()) fail(place, "expected a text");
    return value.get<std::string>();
}

// Takes the three forms in which the JSON library holds a number: floating, unsigned and signed.
// Both limits are inclusive and appear in the message. The callers' upper limits are not negative,
// which the unsigned comparison below relies on.
int64_t readInteger(const json& value, const std::string& place, int64_t low, int64_t high) {
    const std::string range = " from " + std::to_string(low) + " to " + std::to_string(high);
    // 5.0 is an integer to JSON Schema, and so to the engine.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The range is tested before the conversion, because converting a double that int64_t
        // cannot hold is undefined. 5.0 gives 5, while 5.5 differs from its truncated value and is
        // refused.
        if (number != std::trunc(number) || number < static_cast<double>(low) ||
            number > static_cast<double>(high)) {
            fail(place, "expected an integer" + range);
        }
        return static_cast<int64_t>(number);
    }
    if (!value.is_number_integer()) fail(place, "expected an integer" + range);
    // Compared as unsigned first: 18446744073709551615 would turn into -1 as an int64_t and then
    // pass the limits of a 16-bit field.
    if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(high)) {
        fail(place, "expected an integer" + range);
    }
    const int64_t number = value.get<int64_t>();
    if (number < low || number > high) fail(place, "expected an integer" + range);
    return number;
}

double readNumber(const json& value, const std::string& place) {
    if (!value.is_number()) fail(place, "expected a number");
    return value.get<double>();
}

// A number is taken as the date without further checks. A text that cannot be parsed ends in the
// same message as a value of the wrong kind.
double readDate(const json& value, const std::string& place) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        if (const auto date = oleDateFromIso(value.get<std::string>())) return *date;
    }
    fail(place, "expected an OLE date number or an ISO 8601 text (2024-03-01T06:30:00)");
}

// The type decides which member of HostValue is filled: integer for I2, I4 and UI1, real for R4,
// R8 and Date. Each integer type brings its own range, so 300 is refused for UI1. An R4 is not
// rounded to a float here.
HostValue typedValue(const json& value, ValueType type, const std::string& place) {
    HostValue out;
    out.type = type;
    switch (type) {
    case ValueType::I2: out.integer = readInteger(value, place, -32768, 32767); break;
    case ValueType::I4:
        out.integer = readInteger(value, place, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max());
        break;
    case ValueType::UI1: out.integer = readInteger(value, place, 0, 255); break;
    case ValueType::R4:
    case ValueType::R8: out.real = readNumber(value, place); break;
    case ValueType::Date: out.real = readDate(value, place); break;
    case ValueType::Bstr: out.text = readText(value, place); break;
    case ValueType::Bool: out.boolean = readBool(value, place); break;
    // These types carry no JSON value; anything but null is refused rather than dropped.
    case ValueType::Empty:
    case ValueType::Null:
    case ValueType::Object:
        if (!value.is_null()) fail(place, std::string("expected null for type ") + typeName(type));
        break;
    }
    return out;
}

ValueType readType(const json& value, const std::string& place) {
    if (value.is_string()) {
        if (const auto type = typeOfName(value.get<std::string>())) return *type;
    }
    fail(place, "expected one of I2, I4, UI1, R4, R8, DATE, BSTR, BOOL, EMPTY, NULL");
}

// Reads the pair of "value" and "type". Without a type the value's JSON form decides, so 5 becomes
// an I4; with one, the value must fit it. With neither key the result is a default HostValue.
HostValue readValue(const json& entry, const std::string& place) {
    const json* value = entry.contains("value") ? &entry.at("value") : nullptr;
    if (!entry.contains("type")) {
        return value == nullptr ? HostValue{} : valueFromJson(*value, join(place, "value"));
    }
    const ValueType type = readType(entry.at("type"), join(place, "type"));
    // A default-constructed json is null, the form typedValue expects for EMPTY and NULL. It
    // stands in for the absent value of those two types, and the check below refuses the absence
    // for the others.
    static const json kNull;
    if (value == nullptr && type != ValueType::Empty && type != ValueType::Null) {
        fail(join(place, "value"), std::string("missing; type ") + typeName(type) +
                                       " needs a value");
    }
    return typedValue(value == nullptr ? kNull : *value, type, join(place, "value"));
}

// Comparing a JSON value that is not a text with these literals gives false, so a number or null
// also ends in the message below.
SHORT readDirection(const json& value, const std::string& place) {
    if (value == "input") return kDirectionInput;
    if (value == "output") return kDirectionOutput;
    if (value == "both") return kDirectionInputOutput;
    fail(place, "expected \"input\", \"output\" or \"both\"");
}

// The keys of a parameter besides value and type, each with how it is read.
using FieldReader = std::function<void(ParameterState&, const json&, const std::string&)>;

// The 32-bit range is checked before the cast, so the narrowing loses nothing.
LONG readLong(const json& value, const std::string& place) {
    return static_cast<LONG>(readInteger(value, place, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
}

SHORT readShort(const json& value, const std::string& place) {
    return static_cast<SHORT>(readInteger(value, place, -32768, 32767));
}

// Maps each key to the code that stores it, and so also serves as the list of known keys. "value"
// and "type" are present with readers that do nothing: they must count as known, but depend on
// each other and are read together by readValue. The texts count from 1 in the document and from 0
// in hostTexts. The map is built once, at the first call.
const std::map<std::string, FieldReader>& fieldReaders() {
    static const std::map<std::string, FieldReader> readers = {
        {"value", [](ParameterState&, const json&, const std::string&) {}},
        {"type", [](ParameterState&, const json&, const std::string&) {}},
        {"status", [](ParameterState& s, const json& v, const std::string& p) { s.status = readShort(v, p); }},
        {"level", [](ParameterState& s, const json& v, const std::string& p) { s.level = readShort(v, p); }},
        {"timestamp", [](ParameterState& s, const json& v, const std::string& p) { s.timestamp = readDate(v, p); }},
        {"record_id", [](ParameterState& s, const json& v, const std::string& p) { s.recordId = readLong(v, p); }},
        {"field_tag", [](ParameterState& s, const json& v, const std::string& p) { s.fieldTag = readLong(v, p); }},
        {"record_aux", [](ParameterState& s, const json& v, const std::string& p) { s.recordAux = readLong(v, p); }},
        {"host_integer_a", [](ParameterState& s, const json& v, const std::string& p) { s.hostIntegerA = readLong(v, p); }},
        {"host_integer_b", [](ParameterState& s, const json& v, const std::string& p) { s.hostIntegerB = readLong(v, p); }},
        {"host_text_1", [](ParameterState& s, const json& v, const std::string& p) { s.hostTexts[0] = readText(v, p); }},
        {"host_text_2", [](ParameterState& s, const json& v, const std::string& p) { s.hostTexts[1] = readText(v, p); }},
        {"host_text_3", [](ParameterState& s, const json& v, const std::string& p) { s.hostTexts[2] = readText(v, p); }},
        {"host_text_4", [](ParameterState& s, const json& v, const std::string& p) { s.hostTexts[3] = readText(v, p); }},
        {"direction", [](ParameterState& s, const json& v, const std::string& p) { s.direction = readDirection(v, p); }},
        {"default", [](ParameterState& s, const json& v, const std::string& p) { s.defaultValue = valueFromJson(v, p); }},
        {"written_by_formula", [](ParameterState& s, const json& v, const std::string& p) { s.writtenByFormula = readBool(v, p) ? 1 : 0; }},
    };
    return readers;
}

// Fills a state from one entry: first the keys that stand alone, in document order, then value and
// type, and last the half of the quality that was not given. Keys that are absent leave the
// defaults of ParameterState.
ParameterState readParameter(const std::string& name, const json& entry,
                             const std::string& place) {
    expectObject(entry, place);
    ParameterState state;
    state.name = name;
    state.defined = true;
    for (const auto& [key, value] : entry.items()) {
        const auto reader = fieldReaders().find(key);
        if (reader == fieldReaders().end()) fail(join(place, key), "unknown key");
        reader->second(state, value, join(place, key));
    }
    state.value = readValue(entry, place);
    // Remembers whether the document named the type, which the value alone no longer shows.
    state.typed = entry.contains("type");
    // Either half of the quality alone implies the other, so that "status": -6 reads as bad.
    if (entry.contains("status") && !entry.contains("level")) {
        state.level = levelOfStatus(state.status);
    } else if (entry.contains("level") && !entry.contains("status")) {
        state.status = statusOfLevel(state.level);
    }
    // When both halves are given they are kept as they are, even if they do not match; when
    // neither is, both defaults stay.
    return state;
}

// Counts from 0, so the second library is "formula_libraries[1]".
std::string item(const std::string& place, size_t index) {
    return place + "[" + std::to_string(index) + "]";
}

const json& expectArray(const json& value, const std::string& place) {
    if (!value.is_array()) fail(place, "expected an array");
    return value;
}

// Refuses a key outside the list, so that a misspelt optional key is reported instead of silently
// having no effect. It does not require the listed keys; callers check for the ones they need.
void expectKeys(const json& object, const std::string& place,
                std::initializer_list<const char*> known) {
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            fail(join(place, key), "unknown key");
        }
    }
}

// The direction is input unless given. Unlike a document parameter's default, this one must be a
// number.
hostkit::FormulaParameter readFormulaParameter(const json& entry, const std::string& place) {
    expectObject(entry, place);
    expectKeys(entry, place, {"name", "direction", "default"});
    if (!entry.contains("name")) fail(place, "expected a \"name\"");
    hostkit::FormulaParameter parameter{readText(entry.at("name"), join(place, "name")),
                                        kDirectionInput};
    if (entry.contains("direction")) {
        parameter.direction = readDirection(entry.at("direction"), join(place, "direction"));
    }
    if (entry.contains("default")) {
        parameter.defaultValue = readNumber(entry.at("default"), join(place, "default"));
        // The flag tells a default of 0 apart from no default.
        parameter.hasDefault = true;
    }
    return parameter;
}

// Reads the whole file in binary mode, so line ends reach the caller unchanged. The place names
// the document key to blame, which for a script is its "script_file".
std::string readFile(const std::filesystem::path& path, const std::string& place) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(place, "cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The script of a document or of a formula: inline or in a file beside the document.
void readScriptOf(const json& object, const std::string& place,
                  const std::filesystem::path& directory, std::string& script,
                  std::string& scriptFile) {
    const bool inline_ = object.contains("script");
    // Equal means both keys or neither; exactly one must be there.
    if (inline_ == object.contains("script_file")) {
        fail(place.empty() ? "document" : place, "expected either \"script\" or \"script_file\"");
    }
    if (inline_) {
        script = readText(object.at("script"), join(place, "script"));
        // The file name stays empty for an inline script, and that is how saving later tells the
        // two forms apart.
        return;
    }
    scriptFile = readText(object.at("script_file"), join(place, "script_file"));
    // The name is kept as the document gives it and joined to the directory just for reading.
    // Saving needs the original form to work out a new relative path.
    script = readFile(directory / scriptFile, join(place, "script_file"));
}

// Reads one formula. The name and one form of script are required; without "parameters" the list
// stays empty.
FormulaEntry readFormula(const json& entry, const std::string& place,
                         const std::filesystem::path& directory) {
    expectObject(entry, place);
    expectKeys(entry, place, {"name", "script", "script_file", "parameters"});
    if (!entry.contains("name")) fail(place, "expected a \"name\"");
    FormulaEntry formula;
    formula.name = readText(entry.at("name"), join(place, "name"));
    readScriptOf(entry, place, directory, formula.script, formula.scriptFile);
    if (entry.contains("parameters")) {
        const json& parameters = expectArray(entry.at("parameters"), join(place, "parameters"));
        for (size_t i = 0; i < parameters.size(); ++i) {
            formula.parameters.push_back(
                readFormulaParameter(parameters[i], item(join(place, "parameters"), i)));
        }
    }
    return formula;
}

// Both keys of a library are optional. A library without formulas is still added, because
// installDocument identifies libraries by their index and leaving one out would shift those after
// it.
void readLibraries(const json& libraries, CalculationDocument& document) {
    const std::string place = "formula_libraries";
    expectArray(libraries, place);
    for (size_t i = 0; i < libraries.size(); ++i) {
        const std::string at = item(place, i);
        const json& entry = expectObject(libraries[i], at);
        expectKeys(entry, at, {"name", "formulas"});
        FormulaLibrary library;
        if (entry.contains("name")) library.name = readText(entry.at("name"), join(at, "name"));
        if (entry.contains("formulas")) {
            const json& formulas = expectArray(entry.at("formulas"), join(at, "formulas"));
            for (size_t f = 0; f < formulas.size(); ++f) {
                library.formulas.push_back(
                    readFormula(formulas[f], item(join(at, "formulas"), f), document.directory));
            }
        }
        document.libraries.push_back(std::move(library));
    }
}

// An option that is absent keeps its default; one that is present must be a boolean, and an
// unknown one is an error.
void readOptions(const json& options, CalculationDocument& document) {
    expectObject(options, "options");
    for (const auto& [key, value] : options.items()) {
        const std::string place = join("options", key);
        if (key == "naming_mode") {
            document.run.namingMode = readBool(value, place);
        } else if (key == "time_shift_calls") {
            document.run.timeShiftCalls = readBool(value, place);
        } else if (key == "suppress_tag_set_value") {
            document.run.suppressTagSetValue = readBool(value, place);
        } else if (key == "strict") {
            document.strict = readBool(value, place);
        } else {
            fail(place, "unknown option");
        }
    }
}

// Automation objects: "objects": {"NAME": {"kind": "values", "values": [...]}} or
// {"kind": "properties", "properties": {...}}.

ListElement readListElement(const json& entry, const std::string& place) {
    ListElement element;
    if (!entry.is_object()) {
        // Remembers that the element was a bare value, so that elementToJson writes it back bare.
        element.plain = true;
        element.value = valueFromJson(entry, place);
        return element;
    }
    // Checked here first because readParameter would also accept keys such as "record_id", which a
    // list element has no place for.
    expectKeys(entry, place, {"value", "type", "status", "level", "timestamp"});
    // A host value's quality and time are read, and defaulted, as a parameter's are.
    const ParameterState read = readParameter(place, entry, place);
    element.value = read.value;
    element.status = read.status;
    element.level = read.level;
    element.timestamp = read.timestamp;
    return element;
}

// Reads one object by its "kind", which has to be known before the other keys can be checked:
// "values" belongs to one kind and "properties" to the other, and having the wrong one is an
// error.
DocumentObject readObject(const std::string& name, const json& entry, const std::string& place) {
    expectObject(entry, place);
    DocumentObject object;
    object.name = name;
    if (!entry.contains("kind")) fail(place, "expected a \"kind\"");
    const json& kind = entry.at("kind");
    if (kind == "values") {
        expectKeys(entry, place, {"kind", "values"});
        const std::string at = join(place, "values");
        if (!entry.contains("values")) fail(place, "expected \"values\"");
        const json& values = expectArray(entry.at("values"), at);
        for (size_t i = 0; i < values.size(); ++i) {
            object.elements.push_back(readListElement(values[i], item(at, i)));
        }
    } else if (kind == "properties") {
        // The "values" branch does not set the kind and leaves it at its default.
        object.kind = DocumentObject::Kind::Properties;
        expectKeys(entry, place, {"kind", "properties"});
        const std::string at = join(place, "properties");
        if (!entry.contains("properties")) fail(place, "expected \"properties\"");
        for (const auto& [key, value] : expectObject(entry.at("properties"), at).items()) {
            if (key.empty()) fail(at, "a property name is empty");
            const std::string here = join(at, key);
            // An object here is a value with its type, such as {"type": "R8", "value": 5}. A bare
            // 5 would be taken as an I4.
            if (value.is_object()) {
                expectKeys(value, here, {"value", "type"});
                object.properties.emplace_back(key, readValue(value, here));
            } else {
                object.properties.emplace_back(key, valueFromJson(value, here));
            }
        }
    } else {
        fail(join(place, "kind"), "expected \"values\" or \"properties\"");
    }
    return object;
}

// Parameters must already be read, because names are checked against them. Objects enter the
// calculation through the same add call as parameters, so the two share one set of names. Names
// are compared with sameName, against the parameters and the objects read before.
void readObjects(const json& objects, CalculationDocument& document) {
    for (const auto& [name, entry] : expectObject(objects, "objects").items()) {
        const std::string place = join("objects", name);
        if (name.empty()) fail("objects", "an object name is empty");
        for (const ParameterState& parameter : document.parameters) {
            if (sameName(parameter.name, name)) fail(place, "a parameter has the same name");
        }
        for (const DocumentObject& other : document.objects) {
            if (sameName(other.name, name)) fail(place, "another object has the same name");
        }
        document.objects.push_back(readObject(name, entry, place));
    }
}


// Floats print as their shortest decimal, so that a saved R4 reads back as the same float.
json realToJson(const HostValue& value) {
    // A float widened to double shows digits it does not have: 0.1 as R4 would print as
    // 0.10000000149011612. Written as a float it is "0.1", and reading that as a double gives the
    // number that prints the same way.
    if (value.type != ValueType::R4) return value.real;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, static_cast<float>(value.real));
    double widened = 0;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

// ISO text when it reads back as exactly the same date, the number otherwise.
json dateToJson(double date) {
    const std::string text = isoFromOleDate(date);
    // The parser returns an optional, so a text it cannot read also leads to the number.
    const auto back = oleDateFromIso(text);
    if (back && *back == date) return text;
    return date;
}

// Type, value, status, level and timestamp are written for each parameter; the rest appear just
// when they differ from a new ParameterState, which keeps the saved document short.
json parameterToJson(const ParameterState& state) {
    json entry = json::object();
    // An object cannot be expressed as a value, so it is written as EMPTY, and valueToJson gives
    // the null that goes with it.
    entry["type"] = typeName(state.value.type == ValueType::Object ? ValueType::Empty
                                                                   : state.value.type);
    entry["value"] = valueToJson(state.value);
    entry["status"] = state.status;
    entry["level"] = state.level;
    entry["timestamp"] = dateToJson(state.timestamp);
    // An untouched state to compare with, so the defaults are not repeated here and follow
    // ParameterState when it changes.
    const ParameterState plain;
    if (state.recordId != plain.recordId) entry["record_id"] = state.recordId;
    if (state.fieldTag != plain.fieldTag) entry["field_tag"] = state.fieldTag;
    if (state.recordAux != plain.recordAux) entry["record_aux"] = state.recordAux;
    if (state.hostIntegerA != plain.hostIntegerA) entry["host_integer_a"] = state.hostIntegerA;
    if (state.hostIntegerB != plain.hostIntegerB) entry["host_integer_b"] = state.hostIntegerB;
    for (size_t i = 0; i < state.hostTexts.size(); ++i) {
        if (!state.hostTexts[i].empty()) {
            // Counts from 1 as the keys in fieldReaders do: hostTexts[0] is "host_text_1".
            entry["host_text_" + std::to_string(i + 1)] = state.hostTexts[i];
        }
    }
    if (state.direction != plain.direction) {
        entry["direction"] = state.direction == kDirectionInput ? "input" : "output";
    }
    if (!(state.defaultValue == plain.defaultValue)) {
        entry["default"] = valueToJson(state.defaultValue);
    }
    if (state.writtenByFormula != 0) entry["written_by_formula"] = true;
    return entry;
}

// A script file named as seen from where the saved document goes.
std::string relocated(const CalculationDocument& document, const std::string& scriptFile,
                      const std::filesystem::path& outputDirectory) {
    // Both paths are made absolute first, since a relative path cannot be expressed against an
    // absolute one. With the document in /a/docs and the output in /a/out, "s.bas" becomes
    // "../docs/s.bas". The generic form uses forward slashes on each platform.
    const std::filesystem::path script = std::filesystem::absolute(document.directory / scriptFile);
    return script.lexically_relative(std::filesystem::absolute(outputDirectory)).generic_string();
}

json formulaToJson(const CalculationDocument& document, const FormulaEntry& formula,
                   const std::filesystem::path& outputDirectory) {
    json entry = json::object();
    entry["name"] = formula.name;
    // A script that came from a file is saved as a reference to that file, not as its text.
    if (formula.scriptFile.empty()) {
        entry["script"] = formula.script;
    } else {
        entry["script_file"] = relocated(document, formula.scriptFile, outputDirectory);
    }
    json parameters = json::array();
    for (const hostkit::FormulaParameter& parameter : formula.parameters) {
        json given = json::object();
        given["name"] = parameter.name;
        given["direction"] = parameter.direction == kDirectionInput    ? "input"
                             : parameter.direction == kDirectionOutput ? "output"
                                                                       : "both";
        // Written just when one was given, so that a formula without a default does not come back
        // with 0.
        if (parameter.hasDefault) given["default"] = parameter.defaultValue;
        parameters.push_back(given);
    }
    entry["parameters"] = parameters;
    return entry;
}

// Keeps libraries in their order, including those without formulas, so their indexes are the same
// after loading again.
json librariesToJson(const CalculationDocument& document,
                     const std::filesystem::path& outputDirectory) {
    json libraries = json::array();
    for (const FormulaLibrary& library : document.libraries) {
        json entry = json::object();
        if (!library.name.empty()) entry["name"] = library.name;
        json formulas = json::array();
        for (const FormulaEntry& formula : library.formulas) {
            formulas.push_back(formulaToJson(document, formula, outputDirectory));
        }
        entry["formulas"] = formulas;
        libraries.push_back(entry);
    }
    return libraries;
}

// Options that are off are left out. With none on, the result is empty and documentToJson drops
// the whole key.
json optionsToJson(const CalculationDocument& document) {
    json options = json::object();
    if (document.run.namingMode) options["naming_mode"] = true;
    if (document.run.timeShiftCalls) options["time_shift_calls"] = true;
    if (document.run.suppressTagSetValue) options["suppress_tag_set_value"] = true;
    if (document.strict) options["strict"] = true;
    return options;
}

json elementToJson(const ListElement& element) {
    // A plain element keeps its short form; its quality and time were not in the document and are
    // not added.
    if (element.plain) return valueToJson(element.value);
    json entry = json::object();
    entry["type"] = typeName(element.value.type);
    entry["value"] = valueToJson(element.value);
    entry["status"] = element.status;
    entry["level"] = element.level;
    entry["timestamp"] = dateToJson(element.timestamp);
    return entry;
}

json objectsToJson(const CalculationDocument& document) {
    json objects = json::object();
    for (const DocumentObject& object : document.objects) {
        json entry = json::object();
        if (object.kind == DocumentObject::Kind::Values) {
            entry["kind"] = "values";
            json values = json::array();
            for (const ListElement& element : object.elements) values.push_back(elementToJson(element));
            entry["values"] = values;
        } else {
            entry["kind"] = "properties";
            json properties = json::object();
            for (const auto& [name, value] : object.properties) {
                // The two nested pairs make the JSON library build an object rather than an array.
                // The type is written even for a property that was given bare, so 5 comes back as
                // {"type": "I4", "value": 5}.
                properties[name] = {{"type", typeName(value.type)}, {"value", valueToJson(value)}};
            }
            entry["properties"] = properties;
        }
        objects[object.name] = entry;
    }
    return objects;
}

// Tells document objects from ordinary parameters by name, with the comparison readObjects used to
// keep the names apart.
bool isDocumentObject(const CalculationDocument& document, const std::string& name) {
    return std::any_of(document.objects.begin(), document.objects.end(),
                       [&](const DocumentObject& object) { return sameName(object.name, name); });
}

// Gives the calculation each document object as an input parameter whose value is of type Object.
// They therefore also turn up among the calculation's parameters, and documentToJson has to filter
// them out.
void installObjects(const CalculationDocument& document, EngineCalculation& calculation) {
    for (const DocumentObject& object : document.objects) {
        ParameterState state;
        state.name = object.name;
        state.defined = true;
        state.direction = kDirectionInput;
        state.value.type = ValueType::Object;
        state.object = makeObject(object);
        calculation.add(std::move(state));
    }
}

}  // namespace

// Chooses the type from the JSON form alone. Null gives a default HostValue, an integer within 32
// bits an I4, and a number with a fraction or exponent an R8, so 5 and 5.0 end up with different
// types. Arrays and objects are refused.
HostValue valueFromJson(const json& value, const std::string& place) {
    HostValue out;
    if (value.is_null()) return out;
    if (value.is_boolean()) {
        out.type = ValueType::Bool;
        out.boolean = value.get<bool>();
    } else if (value.is_number_integer() && value >= std::numeric_limits<int32_t>::min() &&
               value <= std::numeric_limits<int32_t>::max()) {
        out.type = ValueType::I4;
        out.integer = value.get<int64_t>();
    } else if (value.is_number()) {
        // Also takes integers beyond 32 bits, such as 3000000000, which I4 cannot hold.
        out.type = ValueType::R8;
        out.real = value.get<double>();
    } else if (value.is_string()) {
        out.type = ValueType::Bstr;
        out.text = value.get<std::string>();
    } else {
        fail(place, "expected a number, a text, true, false or null");
    }
    return out;
}

// Gives the bare value without its type. I2 and I4 look alike in the result, so callers that must
// keep the type write it beside the value.
json valueToJson(const HostValue& value) {
    switch (value.type) {
    case ValueType::I2:
    case ValueType::I4:
    case ValueType::UI1: return value.integer;
    case ValueType::R4:
    case ValueType::R8: return realToJson(value);
    case ValueType::Date: return dateToJson(value.real);
    case ValueType::Bstr: return value.text;
    case ValueType::Bool: return value.boolean;
    case ValueType::Empty:
    case ValueType::Null:
    case ValueType::Object: break;
    }
    // Becomes JSON null, for EMPTY, NULL and objects alike.
    return nullptr;
}

CalculationDocument documentFromJson(const json& root, const std::filesystem::path& directory) {
    expectObject(root, "document");
    CalculationDocument document;
    document.directory = directory;
    // Unknown keys are refused before any part is read, so a misspelt key is reported ahead of
    // errors inside the known ones and before a script file is opened.
    for (const auto& [key, value] : root.items()) {
        if (key != "script" && key != "script_file" && key != "parameters" && key != "options" &&
            key != "description" && key != "formula_libraries" && key != "objects") {
            fail(key, "unknown key");
        }
    }
    if (root.contains("formula_libraries")) readLibraries(root.at("formula_libraries"), document);
    if (root.contains("description")) {
        document.description = readText(root.at("description"), "description");
    }
    // The empty place makes errors name the bare key, and "document" when both keys or neither is
    // given.
    readScriptOf(root, "", directory, document.script, document.scriptFile);
    if (root.contains("options")) readOptions(root.at("options"), document);
    if (root.contains("parameters")) {
        for (const auto& [name, entry] : expectObject(root.at("parameters"), "parameters").items()) {
            if (name.empty()) fail("parameters", "a parameter name is empty");
            document.parameters.push_back(readParameter(name, entry, join("parameters", name)));
        }
    }
    // Has to follow the parameters, whose names it checks against.
    if (root.contains("objects")) readObjects(root.at("objects"), document);
    return document;
}

// The file's own directory becomes the base for its script files. For a bare file name that
// directory is empty, and scripts are then looked up from the working directory.
CalculationDocument loadDocument(const std::filesystem::path& path) {
    return parseDocument(readFile(path, "document"), path.parent_path());
}

CalculationDocument parseDocument(const std::string& bytes,
                                  const std::filesystem::path& directory) {
    json root;
    try {
        root = json::parse(bytes);
    } catch (const json::parse_error& error) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        const std::string what = error.what();
        const size_t tag = what.find("] ");
        fail("document", "invalid JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
    }
    return documentFromJson(root, directory);
}

// The parameters come from the caller and not from the document, so a calculation's current values
// can be saved. Script references are rewritten for the output directory, which should be where
// the result is going to be stored.
json documentToJson(const CalculationDocument& document,
                    const std::vector<ParameterState>& parameters,
                    const std::filesystem::path& outputDirectory) {
    json root = json::object();
    if (!document.description.empty()) root["description"] = document.description;
    if (document.scriptFile.empty()) {
        root["script"] = document.script;
    } else {
        root["script_file"] = relocated(document, document.scriptFile, outputDirectory);
    }
    const json options = optionsToJson(document);
    if (!options.empty()) root["options"] = options;
    json entries = json::object();
    for (const ParameterState& state : parameters) {
        // Objects are installed as parameters too; they are left out here and written under
        // "objects" from the document, or loading would find the same name twice.
        if (!isDocumentObject(document, state.name)) entries[state.name] = parameterToJson(state);
    }
    root["parameters"] = entries;
    if (!document.objects.empty()) root["objects"] = objectsToJson(document);
    if (!document.libraries.empty()) root["formula_libraries"] = librariesToJson(document, outputDirectory);
    return root;
}

// Writes a temporary file and then renames it over the target, so a failed write leaves the
// previous document as it was. Failures here are std::runtime_error, not DocumentError.
void saveDocument(const json& root, const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    // Appends to the file name, giving "calc.json.tmp" in the same directory, so the rename does
    // not have to cross to another file system.
    temporary += ".tmp";
    {
        // The stream lives in its own block so that it is closed before the rename; Windows does
        // not rename a file that is open this way.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // Texts come from the host code page and need not be UTF-8.
        out << root.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
        // Forces the buffered text out before the check, since a full disk may show up only then.
        out.flush();
        if (!out) {
            // A failed removal is ignored, so that the exception reports the write that went
            // wrong.
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    // The form with an error code does not throw, which leaves room to remove the temporary file
    // first.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot replace " + path.string());
    }
}

// Parameters go in first, then objects, then formulas. States are copied, so the document stays
// unchanged and can be used again for saving.
void installDocument(const CalculationDocument& document, EngineCalculation& calculation) {
    for (const ParameterState& state : document.parameters) calculation.add(state);
    installObjects(document, calculation);
    for (size_t index = 0; index < document.libraries.size(); ++index) {
        for (const FormulaEntry& formula : document.libraries[index].formulas) {
            // The library's index, not its name, tells the calculation where the formula belongs.
            calculation.formulas().add(index, {formula.name, formula.script, formula.parameters});
        }
    }
}

}  // namespace engine
