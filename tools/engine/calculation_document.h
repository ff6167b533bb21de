// Calculation documents: a script and the parameters it runs with, as a JSON file an engineer
// writes by hand (the format is described in docs/documents.md).
#ifndef ZENTREL_ENGINE_CALCULATION_DOCUMENT_H
#define ZENTREL_ENGINE_CALCULATION_DOCUMENT_H

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "document_objects.h"
#include "engine_calculation.h"
#include "engine_parameter.h"
#include "run_calculation.h"

namespace engine {

// A formula as a document gives it: its script inline or as a file, and its parameters after
// the return value, each with a direction and an optional number as its default.
struct FormulaEntry {
    std::string name;
    std::string script;
    std::string scriptFile;  // relative to the document; empty when the script is inline
    std::vector<hostkit::FormulaParameter> parameters;
};

struct FormulaLibrary {
    std::string name;  // for the reader; the engine looks in every library by formula name
    std::vector<FormulaEntry> formulas;
};

struct CalculationDocument {
    std::string description;  // free text for the reader, kept on save
    std::string script;
    // The script's file as the document names it, relative to the document; empty when the
    // script is inline.
    std::string scriptFile;
    std::filesystem::path directory;  // where scriptFile is looked for
    RunOptions run;
    bool strict = false;
    std::vector<ParameterState> parameters;  // in the document's order, each marked defined
    std::vector<FormulaLibrary> libraries;
    // Each becomes an input parameter of its name holding a new object, after the parameters.
    std::vector<DocumentObject> objects;
};

// What is wrong with a document: "parameters.FLOW.status: expected an integer".
class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// directory resolves script_file. Throws DocumentError.
CalculationDocument documentFromJson(const nlohmann::ordered_json& json,
                                     const std::filesystem::path& directory);
// Reads, parses and checks the file, and reads its script file. Throws DocumentError.
CalculationDocument loadDocument(const std::filesystem::path& path);
// The same for a document's text, read from elsewhere (standard input). Throws DocumentError.
CalculationDocument parseDocument(const std::string& bytes,
                                  const std::filesystem::path& directory);

// Gives the calculation the document's parameters, objects and formula libraries.
void installDocument(const CalculationDocument& document, EngineCalculation& calculation);

// The document with the parameters given (usually as a run left them) in place of its own;
// its objects are written as it gave them, and a parameter named as one of them is left out.
// A script file is named relative to outputDirectory, where the result is to be written.
nlohmann::ordered_json documentToJson(const CalculationDocument& document,
                              const std::vector<ParameterState>& parameters,
                              const std::filesystem::path& outputDirectory);

// Writes through a temporary file beside the target, renamed into place, so that a failed
// save leaves the old file whole. Throws std::runtime_error.
void saveDocument(const nlohmann::ordered_json& json, const std::filesystem::path& path);

// The JSON form of a value, and back (for --param and the like: the value's type inferred).
nlohmann::ordered_json valueToJson(const HostValue& value);
HostValue valueFromJson(const nlohmann::ordered_json& value, const std::string& place);

}  // namespace engine

#endif
