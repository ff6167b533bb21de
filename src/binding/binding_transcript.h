// What binding asked a host's formulas, in the order it asked, so that a kept script can ask
// them again at its next run, as binding would, and check that the answers are still the ones
// its bound tree and code stand on: the same parameter names for each formula, and the same
// direction for each argument. Between the steps, binding made entries of the table and took
// their host parameters; each step records how many, so that a replay takes them at the same
// points.
#ifndef BINDING_BINDING_TRANSCRIPT_H
#define BINDING_BINDING_TRANSCRIPT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/formula_binding.h"
#include "frontend/syntax_node.h"
#include "platform/win_types.h"

struct ICalculation;

struct FormulaStep {
    enum Kind : uint8_t {
        Found,     // a named call's formula found
        Listed,    // a positional call's formula found and its parameters listed
        Argument,  // the direction of the parameter an argument goes to
        Dropped,   // the call's formula instance dropped
    };
    Kind kind;
    TokenKind direction;     // Argument: the link's kind binding gave it
    int32_t entriesBefore;   // the table's entries made before the step
    int32_t position;        // where the step's errors are raised
    const char* formula;     // Found, Listed: the formula's name, tree or pool text,
    BSTR text;               // and as a BSTR, the transcript's (null if it could not be made)
    uint32_t firstName;      // Listed: its names in the transcript's names; Argument: the
    uint32_t nameCount;      // parameter's (one)
    int32_t listedIndex;     // Argument: its name's place in the call's listing; -1: named
};

struct BindingTranscript {
    BindingTranscript() = default;
    ~BindingTranscript();
    BindingTranscript(const BindingTranscript&) = delete;
    BindingTranscript& operator=(const BindingTranscript&) = delete;

    std::vector<FormulaStep> steps;
    std::vector<std::string> names;
    // A replay's listings, one for each call being replayed within another, and formula
    // instances, kept for the next replay.
    std::vector<std::unique_ptr<ListedNames>> listings;
    std::vector<ICalculation*> instances;
};

// Thrown by a replay that meets a formula whose parameters or directions changed since the
// script was bound: the script must be bound afresh.
struct BindingChanged {};

// The context's transcript, made on first use: while binding meets formula calls with a host.
BindingTranscript& transcriptOf(ScriptContext& context);
void releaseTranscript(ScriptContext& context);

// The table's entries so far.
int32_t entriesMade(const ScriptContext& context);

// Takes the host parameters of a kept script's table, in the order binding took them, and
// asks the formulas again between them as binding did; raises as binding would, and throws
// BindingChanged when an answer differs from binding's.
void replayBinding(ScriptContext& context);

#endif
