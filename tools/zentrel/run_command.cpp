#include "run_command.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "calculation_document.h"
#include "diagnostic.h"
#include "engine_calculation.h"
#include "run_report.h"
#include "source_file.h"

namespace zentrel_tool {
namespace {

namespace fs = std::filesystem;

struct Releaser {
    void operator()(engine::EngineCalculation* calculation) const { calculation->Release(); }
};

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int refuse(const std::string& message) {
    print(stderr, "zentrel: " + message + "\n");
    return kExitUsage;
}

bool isDocument(const std::string& file) { return fs::path(file).extension() == ".json"; }

// A bare script runs as a document holding nothing but the script.
std::optional<engine::CalculationDocument> loadScript(const std::string& file) {
    const SourceText source = readSource(file);
    if (!source.ok) {
        refuse("cannot read " + displayName(file) + ": " + source.error);
        return std::nullopt;
    }
    engine::CalculationDocument document;
    document.script = source.bytes;
    document.directory = fs::current_path();
    return document;
}

std::optional<engine::CalculationDocument> loadInput(const std::string& file) {
    if (!isDocument(file)) return loadScript(file);
    try {
        return engine::loadDocument(file);
    } catch (const engine::DocumentError& error) {
        refuse(file + ": " + error.what());
        return std::nullopt;
    }
}

// Folds the --param settings into the document's parameters; false after a message.
bool applyParams(const std::vector<std::string>& params, engine::CalculationDocument& document) {
    for (const std::string& param : params) {
        const size_t equals = param.find('=');
        if (equals == std::string::npos || equals == 0) {
            refuse("--param " + param + ": expected NAME=VALUE");
            return false;
        }
        const std::string name = param.substr(0, equals);
        engine::ParameterState* target = nullptr;
        for (engine::ParameterState& state : document.parameters) {
            if (engine::sameName(state.name, name)) target = &state;
        }
        if (target == nullptr) {
            target = &document.parameters.emplace_back();
            target->name = name;
            target->defined = true;
        }
        target->value = paramValue(param.substr(equals + 1));
    }
    return true;
}

// The library reads the script up to its first NUL; positions and lines count in that text.
std::string scriptText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// How a diagnostic names the script: its own file, or the document it is inline in.
std::string scriptName(const RunOptions& options, const engine::CalculationDocument& document) {
    if (!isDocument(options.file)) return displayName(options.file);
    if (!document.scriptFile.empty()) return (document.directory / document.scriptFile).string();
    return options.file + "[script]";
}

// What is left to show: the return value only when the document gave it or the run wrote it.
std::vector<engine::ParameterState> shownParameters(const engine::EngineCalculation& calc) {
    std::vector<engine::ParameterState> shown;
    for (const engine::EngineParameter* parameter : calc.parameters()) {
        const engine::ParameterState& state = parameter->state();
        if (state.name == engine::kReturnValueName && !state.defined && state.stores == 0) continue;
        shown.push_back(state);
    }
    return shown;
}

int save(const RunOptions& options, const engine::CalculationDocument& document,
         const std::vector<engine::ParameterState>& parameters) {
    try {
        const fs::path target = options.save;
        engine::saveDocument(engine::documentToJson(document, parameters, target.parent_path()),
                             target);
    } catch (const std::exception& error) {
        return refuse(std::string("--save: ") + error.what());
    }
    return kExitClean;
}

int report(const RunOptions& options, const RunReport& outcome, const std::string& name,
           const std::string& script) {
    if (options.json) {
        print(stdout, formatRunJson(outcome));
    } else if (!outcome.message.empty()) {
        print(stderr, formatDiagnostic(name, script, outcome.message, outcome.position));
    } else {
        print(stdout, formatRunTable(outcome.parameters));
    }
    return outcome.message.empty() ? kExitClean : kExitScriptError;
}

}  // namespace

engine::HostValue paramValue(const std::string& text) {
    engine::HostValue value;
    const char* begin = text.data();
    const char* end = begin + text.size();
    int32_t integer = 0;
    const auto asInteger = std::from_chars(begin, end, integer);
    if (!text.empty() && asInteger.ec == std::errc() && asInteger.ptr == end) {
        value.type = engine::ValueType::I4;
        value.integer = integer;
        return value;
    }
    double real = 0;
    const auto asReal = std::from_chars(begin, end, real);
    if (!text.empty() && asReal.ec == std::errc() && asReal.ptr == end) {
        value.type = engine::ValueType::R8;
        value.real = real;
        return value;
    }
    value.type = engine::ValueType::Bstr;
    const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    value.text = quoted ? text.substr(1, text.size() - 2) : text;
    return value;
}

int runRun(const RunOptions& options) {
    std::optional<engine::CalculationDocument> document = loadInput(options.file);
    if (!document || !applyParams(options.params, *document)) return kExitUsage;

    const std::unique_ptr<engine::EngineCalculation, Releaser> calculation(
        new engine::EngineCalculation(document->strict));
    engine::installDocument(*document, *calculation);
    const std::string script = scriptText(document->script);
    const engine::RunOutcome outcome = engine::runCalculation(*calculation, script, document->run);
    const RunReport result{outcome.message, outcome.position, locate(script, outcome.position),
                           shownParameters(*calculation)};

    const int exitCode = report(options, result, scriptName(options, *document), script);
    if (exitCode == kExitClean && !options.save.empty()) {
        return save(options, *document, result.parameters);
    }
    return exitCode;
}

}  // namespace zentrel_tool
