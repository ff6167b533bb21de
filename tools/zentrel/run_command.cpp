/*
 * Runs a calculation once or as a series, and turns the outcome into output and an exit code. The
 * input becomes a document even when it is a bare script; the --param settings are folded into it,
 * and only then is it installed in an engine calculation and run. That calculation holds the
 * parameters afterwards, and both the report and --save read them through shownParameters. Input
 * that can't be used ends with kExitUsage, a script error in a single run with kExitScriptError.
 */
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
#ifdef ZENTREL_SERIES
#include "series_command.h"
#endif
#include "source_file.h"

namespace zentrel_tool {
namespace {

namespace fs = std::filesystem;

// Lets unique_ptr give the calculation up through Release() where it would otherwise call delete.
struct Releaser {
    void operator()(engine::EngineCalculation* calculation) const { calculation->Release(); }
};

void print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Returns the exit code so that a caller can print and leave in one statement. loadInput and
// applyParams ignore it and signal failure by their own result.
int refuse(const std::string& message) {
    print(stderr, "zentrel: " + message + "\n");
    return kExitUsage;
}

// Standard input holds a document when it opens as a JSON object does: a brace, then a key's
// quote or the closing brace. A script may open with a brace too, but only as a tag's
// "{RECORD}".
bool opensAsObject(const std::string& text) {
    const size_t brace = text.find_first_not_of(" \t\r\n");
    if (brace == std::string::npos || text[brace] != '{') return false;
    const size_t next = text.find_first_not_of(" \t\r\n", brace + 1);
    return next != std::string::npos && (text[next] == '"' || text[next] == '}');
}

struct Input {
    engine::CalculationDocument document;
    bool isDocument = false;  // rather than a bare script
};

std::optional<Input> loadInput(const std::string& file) {
    std::optional<SourceText> source;
    // A ".json" file is left for loadDocument to read, and source stays unset to mark that case.
    // The comparison is exact, so "CALC.JSON" is read as a script.
    if (file == "-" || fs::path(file).extension() != ".json") {
        source = readSource(file);
        if (!source->ok) {
            refuse("cannot read " + displayName(file) + ": " + source->error);
            return std::nullopt;
        }
    }
    Input input;
    try {
        if (!source) {
            input.document = engine::loadDocument(file);
            input.isDocument = true;
        } else if (file == "-" && opensAsObject(source->bytes)) {
            // Its script file is found from the current directory.
            input.document = engine::parseDocument(source->bytes, fs::current_path());
            input.isDocument = true;
        } else {
            // A bare script runs as a document holding nothing but the script.
            input.document.script = source->bytes;
            input.document.directory = fs::current_path();
        }
    } catch (const engine::DocumentError& error) {
        // The message is already printed when nullopt is returned, so the caller only has to
        // leave.
        refuse(displayName(file) + ": " + error.what());
        return std::nullopt;
    }
    return input;
}

// Folds the --param settings into the document's parameters; false after a message.
bool applyParams(const std::vector<std::string>& params, engine::CalculationDocument& document) {
    for (const std::string& param : params) {
        // Splits at the first equals sign: "A=B=C" sets A to "B=C". An empty value is accepted, an
        // empty name is not.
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
            // The pointer is taken after the vector has grown, since growing may move the
            // elements. The defined flag marks the parameter as given, which shownParameters tests
            // for the return value.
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
std::string scriptName(const RunOptions& options, const Input& input) {
    if (!input.isDocument) return displayName(options.file);
    const engine::CalculationDocument& document = input.document;
    // The path operator drops the directory when scriptFile is absolute, so such a path is shown
    // as it stands.
    if (!document.scriptFile.empty()) return (document.directory / document.scriptFile).string();
    return displayName(options.file) + "[script]";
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

// Returns the final exit code: a failed save turns a clean run into kExitUsage, although the
// report is already out.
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
    // With --json an error is part of the object on stdout. In plain form the diagnostic on stderr
    // replaces the table. The exit code depends only on whether there is a message.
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

// Tries a 32-bit integer, then a double, then falls back to text. "5" becomes I4 and "1.5" R8;
// "3000000000" overflows the integer and becomes R8 as well. "+5" stays text, because from_chars
// takes no plus sign, while "inf" and "nan" count as numbers.
engine::HostValue paramValue(const std::string& text) {
    engine::HostValue value;
    const char* begin = text.data();
    const char* end = begin + text.size();
    int32_t integer = 0;
    const auto asInteger = std::from_chars(begin, end, integer);
    // The end test demands that the whole text was used; without it "12abc" would pass as 12 and
    // "1.5" as 1.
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
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    value.text = quoted ? text.substr(1, text.size() - 2) : text;
    return value;
}

int runRun(const RunOptions& options) {
    std::optional<Input> input = loadInput(options.file);
    // Both helpers have printed their message by the time they fail. The settings must go in
    // before installDocument, which passes the document on to the calculation.
    if (!input || !applyParams(options.params, input->document)) return kExitUsage;
    const engine::CalculationDocument& document = input->document;

    const std::unique_ptr<engine::EngineCalculation, Releaser> calculation(
        new engine::EngineCalculation(document.strict));
    engine::installDocument(document, *calculation);
    // The same cut text is run and later searched by locate, so that positions agree.
    const std::string script = scriptText(document.script);
    int exitCode = kExitClean;
    if (!options.series.empty()) {
#ifdef ZENTREL_SERIES
        exitCode = runSeries(options, document, *calculation, script, scriptName(options, *input));
#else
        return refuse("--series: this build runs no series (it has no CSV library)");
#endif
    } else {
        const engine::RunOutcome outcome =
            engine::runCalculation(*calculation, script, document.run);
        // locate takes a negative position as the start of the script, so it can be called
        // whatever the outcome.
        const RunReport result{outcome.message, outcome.position,
                               locate(script, outcome.position), shownParameters(*calculation)};
        exitCode = report(options, result, scriptName(options, *input), script);
    }
    // Only a clean exit code gets as far as saving, so after a script error the --save file is not
    // written. The parameters are read from the calculation again, as the run left them.
    if (exitCode == kExitClean && !options.save.empty()) {
        return save(options, document, shownParameters(*calculation));
    }
    return exitCode;
}

}  // namespace zentrel_tool
