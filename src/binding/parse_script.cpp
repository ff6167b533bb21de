// The parse entry: scanning and parsing, then binding, under the one catcher of both.
#include <new>

#include "binding/binder.h"
#include "frontend/parser.h"

Errors parseScript(ScriptContext& context) {
    Errors result = Success;
    try {
        SyntaxNode* list = parseStatements(context);
        bindTree(context, list);
        context.root = list;
    } catch (const ScriptError& error) {
        result = error.code;
    } catch (const std::bad_alloc&) {
        result = reportMemoryFull(context);
    }
    context.nestingDepth = 0;
    context.parameterCursor = context.parameters;
    return result;
}
