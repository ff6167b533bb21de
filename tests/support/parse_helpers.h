// Parsing through the internal entry, with a recording host, and rendering what came out.
#ifndef TESTS_SUPPORT_PARSE_HELPERS_H
#define TESTS_SUPPORT_PARSE_HELPERS_H

#include <string>

#include "binding/parameter_table.h"
#include "frontend/lexer.h"
#include "binding/binder.h"
#include "frontend/parser.h"
#include "support/recording_host.h"

namespace testing_support {

struct ParseOptions {
    bool simpleCalc = true;
    bool keltrax = false;
    bool timeShiftCalls = false;
    bool withHost = true;
    std::string refuse;  // a parameter name the host refuses with E_FAIL
    bool statementwise = false;  // built, and compiled, a statement at a time
};

// Owns a context parsed from a script; releases it, and the host, at the end.
class ParsedScript {
public:
    explicit ParsedScript(const std::string& script, ParseOptions options = {});
    ~ParsedScript();
    ParsedScript(const ParsedScript&) = delete;
    ParsedScript& operator=(const ParsedScript&) = delete;

    Errors result() const { return result_; }
    const std::string& message() const { return host_->message; }
    LONG position() const { return host_->position; }
    ScriptContext& context() { return context_; }
    RecordingCalculation& host() { return *host_; }
    // "name:usage" of every entry in table order, separated by blanks.
    std::string usages() const;
    // The bound tree as nested lists, e.g. "(Assign x (Plus a b))".
    std::string tree() const;

private:
    std::string script_;
    ScriptContext context_{};
    RecordingCalculation* host_;
    Errors result_;
};

std::string renderNode(const SyntaxNode* node);
const char* usageName(ParamUsage usage);

}  // namespace testing_support

#endif
