// The one way every phase reports a script error: format, hand to the host, throw.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "frontend/script_context.h"
#include "frontend/syntax_node.h"
#include "com/bstr_text.h"
#include "com/calc_interfaces.h"
#include "platform/ole_auto.h"

namespace {

std::string formatMessage(const char* format, const char* argument1, const char* argument2) {
    // The first call only measures; the second may write size() + 1 bytes because its terminating
    // zero falls on the string's own. A formatting failure gives an empty message.
    const int length = std::snprintf(nullptr, 0, format, argument1, argument2);
    if (length <= 0) return std::string();
    std::string message(static_cast<size_t>(length), '\0');
    std::snprintf(message.data(), message.size() + 1, format, argument1, argument2);
    return message;
}

// Made before the heap can run out, and kept for the process: what the host is told when the
// heap has no room left even for an error's message.
BSTR preparedMemoryFull() noexcept {
    static std::atomic<BSTR> made{nullptr};
    BSTR text = made.load(std::memory_order_acquire);
    if (text != nullptr) return text;
    BSTR fresh = bstrFromAnsi(errorMessageFormat(MemoryFull));
    if (fresh == nullptr) return nullptr;
    // Two threads may both get here: the first to publish wins, the other finds the winner's text
    // loaded into text by the failed exchange and frees its own. A failed allocation above is not
    // stored, so a later call tries again.
    if (made.compare_exchange_strong(text, fresh, std::memory_order_acq_rel)) return fresh;
    SysFreeString(fresh);
    return text;
}

void reportToHost(ICalculation* host, const std::string& message, int32_t position) {
    if (host == nullptr) return;
    BstrHolder text(bstrFromAnsi(message.c_str(), message.size()));
    // A message the heap has no room for: out of memory is then the error to report.
    host->put_ErrorMessage(text.get() != nullptr || message.empty() ? text.get()
                                                                     : preparedMemoryFull());
    host->put_ErrorPosition(position);
}

// Memory Full when not even its formatted message could be made.
void reportPreparedMemoryFull(ScriptContext* context, ICalculation* host) noexcept {
    // The string assignment can throw when the heap is exhausted; the catch swallows it, as the
    // callers are noexcept. A held report takes precedence, and the host then hears nothing.
    try {
        if (context != nullptr && context->heldReport != nullptr) {
            context->heldReport->message = errorMessageFormat(MemoryFull);
            context->heldReport->position = 0;
            return;
        }
        if (host == nullptr) return;
        host->put_ErrorMessage(preparedMemoryFull());
        host->put_ErrorPosition(0);
    } catch (...) {
    }
}

}  // namespace

int32_t lineOfPosition(int32_t position, const char* text) {
    int32_t line = 1;
    if (text == nullptr) return line;
    for (int32_t i = 0; i < position && text[i] != '\0'; ++i) {
        if (text[i] == '\n') ++line;
    }
    return line;
}

std::string formatScriptError(Errors code, const ScriptContext& context, int32_t position,
                              const char* argument1, const char* argument2) {
    std::string message = formatMessage(errorMessageFormat(code), argument1 ? argument1 : "",
                                        argument2 ? argument2 : "");
    if (position >= 0 && context.text != nullptr) {
        message += " at line ";
        message += std::to_string(lineOfPosition(position, context.text));
    }
    return message;
}

void raiseScriptError(Errors code, ScriptContext& context, int32_t position,
                      const char* argument1, const char* argument2) {
    // Formatted before either receiver is touched: if this throws for lack of memory, nothing has
    // been reported yet, and reportMemoryFull can fall back on the prepared text.
    std::string message = formatScriptError(code, context, position, argument1, argument2);
    if (context.heldReport != nullptr) {
        context.heldReport->message = std::move(message);
        context.heldReport->position = position;
    } else {
        reportToHost(context.host, message, position);
    }
    // Only the code travels with the exception; message and position have been handed over by now.
    throw ScriptError{code};
}

void reportHeld(ScriptContext& context, const HeldReport& report) {
    reportToHost(context.host, report.message, report.position);
}

void raiseScannerError(Errors code, ScriptContext& context, const char* text) {
    raiseScriptError(code, context, context.tokenStart, text, "");
}

void raiseNodeError(Errors code, const SyntaxNode* node, const char* argument1,
                    const char* argument2) {
    // The node leads back to its context, so a phase that holds only a node can raise errors at
    // its position.
    raiseScriptError(code, *node->context, node->position, argument1, argument2);
}

void raiseSyntaxError(ScriptContext& context, const char* expected) {
    // Building this text takes pool memory, so an exhausted pool raises MemoryFull here in place
    // of the Expecting error.
    const char* found = describeToken(context, context.tokenKind, &context.tokenValue);
    raiseScriptError(Expecting, context, context.tokenStart, expected, found);
}

Errors reportMemoryFull(ScriptContext& context) noexcept {
    // Raising and catching reuses the choice between held report and host. A caught ScriptError
    // shows that the report was handed over; any other exception leads on to the prepared text
    // below.
    try {
        raiseScriptError(MemoryFull, context, 0, "", "");
    } catch (const ScriptError&) {
        return MemoryFull;
    } catch (...) {
    }
    reportPreparedMemoryFull(&context, context.host);
    return MemoryFull;
}

void prepareMemoryFullReport() noexcept { preparedMemoryFull(); }

void reportMemoryFullToHost(ICalculation* host, const char* script) noexcept {
    try {
        std::string message = errorMessageFormat(MemoryFull);
        if (script != nullptr) message += " at line 1";
        reportToHost(host, message, 0);
        return;
    } catch (...) {
    }
    reportPreparedMemoryFull(nullptr, host);
}

const char* describeToken(ScriptContext& context, TokenKind kind, const TokenValue* value) {
    char number[64];
    const char* display = tokenDisplayText(kind);
    std::string text;
    switch (kind) {
    case Int_Const:
        if (value == nullptr) return "integer constant";
        std::snprintf(number, sizeof number, "%d", value->integer);
        text = std::string("integer constant \"") + number + "\"";
        break;
    case Real_Const:
        if (value == nullptr) return "real constant";
        // At most six significant digits: 0.12345678 is shown as 0.123457.
        std::snprintf(number, sizeof number, "%g", *value->real);
        text = std::string("real constant \"") + number + "\"";
        break;
    case Char_Const:
        if (value == nullptr) return "character constant";
        text = std::string("character constant \"") + value->text + "\"";
        break;
    case Name:
        if (value == nullptr) return "name";
        text = std::string("name \"") + value->text + "\"";
        break;
    default:
        if (isReservedWordKind(kind)) {
            text = std::string("reserved word \"") + display + "\"";
        } else {
            text = std::string("\"") + display + "\"";
        }
        break;
    }
    // The local string dies on return, so its text moves to the pool; the fixed phrases returned
    // above are literals and need no copy.
    return poolCopyText(text.c_str(), static_cast<int32_t>(text.size()), context);
}
