// The parse entry: scanning and parsing, then binding, under the one catcher of both.
#include <new>

#include "binding/binder.h"
#include "frontend/parser.h"

// Exceptions of other types escape, skipping the resets below.
Errors catchingScriptErrors(ScriptContext& context, void (*pass)(ScriptContext&)) {
    Errors result = Success;
    try {
        pass(context);
    } catch (const ScriptError& error) {
        result = error.code;
    } catch (const std::bad_alloc&) {
        result = reportMemoryFull(context);
    }
    // Done after a failure as well, since a throw leaves the depth wherever the pass had got to.
    context.nestingDepth = 0;
    context.parameterCursor = context.parameters;
    return result;
}

Errors parseScript(ScriptContext& context) {
    return catchingScriptErrors(
        context,
        [](ScriptContext& parsed) {
            SyntaxNode* list = parseStatements(parsed);
            bindTree(parsed, list);
            // Set last: if parsing or binding throws, root keeps the value it had before.
            parsed.root = list;
        });
}
