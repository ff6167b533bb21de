// The one way every phase reports a script error: format, hand to the host, throw.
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
    const int length = std::snprintf(nullptr, 0, format, argument1, argument2);
    if (length <= 0) return std::string();
    std::string message(static_cast<size_t>(length), '\0');
    std::snprintf(message.data(), message.size() + 1, format, argument1, argument2);
    return message;
}

void reportToHost(ICalculation* host, const std::string& message, int32_t position) {
    if (host == nullptr) return;
    BstrHolder text(bstrFromAnsi(message.c_str(), message.size()));
    host->put_ErrorMessage(text.get());
    host->put_ErrorPosition(position);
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
    std::string message = formatScriptError(code, context, position, argument1, argument2);
    if (context.heldReport != nullptr) {
        context.heldReport->message = std::move(message);
        context.heldReport->position = position;
    } else {
        reportToHost(context.host, message, position);
    }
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
    raiseScriptError(code, *node->context, node->position, argument1, argument2);
}

void raiseSyntaxError(ScriptContext& context, const char* expected) {
    const char* found = describeToken(context, context.tokenKind, &context.tokenValue);
    raiseScriptError(Expecting, context, context.tokenStart, expected, found);
}

Errors reportMemoryFull(ScriptContext& context) noexcept {
    try {
        raiseScriptError(MemoryFull, context, 0, "", "");
    } catch (...) {
    }
    return MemoryFull;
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
    return poolCopyText(text.c_str(), static_cast<int32_t>(text.size()), context);
}
