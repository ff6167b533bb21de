// The binding pass. Left-deep chains of operators and lists are walked iteratively along
// their left spine, statement and argument lists as a loop along their right links; what
// recursion remains follows the nesting the parser allowed, and is bounded the same way.
#include "binding/binder.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/thread_scratch.h"
#include "binding/binding_transcript.h"
#include "binding/formula_binding.h"
#include "binding/parameter_index.h"
#include "binding/usage.h"
#include "com/bstr_text.h"
#include "com/calc_interfaces.h"
#include "com/variant_holder.h"
#include "platform/ole_auto.h"

namespace {

void bindNode(ScriptContext& context, SyntaxNode* node);

// Kinds bound by the general rule: left, right, then on with third.
bool isGeneric(TokenKind kind) {
    switch (kind) {
    case Assign: case Name: case Colon: case TimeShift: case Dot: case For: case Function_Call:
    case Named_Call: case If: case If_Exp: case Select: case While: case Until:
        return false;
    default:
        return true;
    }
}

// Binds node by the general rule and returns the node the caller's loop goes on with.
SyntaxNode* bindGeneric(ScriptContext& context, SyntaxNode* node) {
    // The left spine of general nodes, walked down here and back up below. The links up are
    // kept on the stack that bindTree set up, shared with the nested walks.
    std::vector<SyntaxNode*>& spine = context.binder->spine;
    SyntaxNode* bottom = node;
    while (bottom->left != nullptr && isGeneric(bottom->left->kind)) {
        spine.push_back(bottom);
        bottom = bottom->left;
    }
    bindNode(context, bottom->left);
    // Unwind from the bottom: each spine node's left is done, its right and third follow.
    for (SyntaxNode* current = bottom; current != node;) {
        bindNode(context, current->right);
        bindNode(context, current->third);
        current = spine.back();
        spine.pop_back();
    }
    if (node->third == nullptr) return node->right;
    bindNode(context, node->right);
    return node->third;
}

// A body that may run zero times or not at all: what it alone writes is not written on every
// path, and neither are entries pending from an enclosing IF that only this body writes.
void bindConditionally(ScriptContext& context, SyntaxNode* body) {
    const size_t start = openBody(context);
    bindNode(context, body);
    closeConditionalBody(context, start);
}

// What both parts write is Output. What only the THEN part writes is pending while the ELSE
// part is bound, and is settled after it; what only the ELSE part makes and writes is
// PartialOutput.
void bindIf(ScriptContext& context, SyntaxNode* node) {
    bindNode(context, node->left);
    if (node->third == nullptr) {
        bindConditionally(context, node->right);
        return;
    }
    const size_t start = openBody(context);
    bindNode(context, node->right);
    const size_t writtenInThen = closeThenPart(context, start);
    const size_t elseStart = openBody(context);
    bindNode(context, node->third);
    closeElsePart(context, elseStart, writtenInThen);
}

bool sameName(const SyntaxNode* member, const char* word) {
    return compareNames(member->value.text, word) == 0;
}

// node.member [ (arguments) ]: an object property, or the quality suffix of a tag.
void bindMember(ScriptContext& context, SyntaxNode* node, bool target, SyntaxNode* arguments) {
    SyntaxNode* member = node->right;
    node->kind = Property_Tok;
    if (member->kind != Char_Const) {
        if (member->kind != Name) raiseNodeError(PropertyNameExpected, member, "", "");
        if (sameName(member, "STATUS")) {
            node->kind = Qstatus;
        } else if (sameName(member, "LEVEL")) {
            node->kind = Qlevel;
        } else if (sameName(member, "TIMESTAMP")) {
            node->kind = Timestamp;
        }
    }
    node->third = member;
    node->right = nullptr;
    if (target && node->kind != Property_Tok) {
        SyntaxNode* tag = node->left;
        if (tag->kind == Name || tag->kind == Colon) {
            // Setting only the quality or time of a tag keeps its value: it is loaded too.
            ParameterEntry* entry = entryFor(context, tag);
            markRead(*entry);
            markWritten(context, *entry);
        } else {
            bindTarget(context, tag);
        }
        return;
    }
    bindNode(context, node->left);
    node->right = arguments;
    bindNode(context, arguments);
}

// obj.Method(args): the call node becomes the property node.
void bindMethodCall(ScriptContext& context, SyntaxNode* call) {
    SyntaxNode* arguments = call->right;
    SyntaxNode* dot = call->left;
    call->left = dot->left;
    call->right = dot->right;
    bindMember(context, call, false, arguments);
}

void bindNode(ScriptContext& context, SyntaxNode* node) {
    if (node == nullptr) return;
    NestingGuard guard(context, node->position);
    while (node != nullptr) {
        switch (node->kind) {
        case Assign:
            bindNode(context, node->right);
            bindNode(context, node->third);
            bindTarget(context, node->left);
            return;
        case Name: case Colon: case TimeShift:
            markRead(*entryFor(context, node));
            return;
        case Dot:
            bindMember(context, node, false, nullptr);
            return;
        case For:
            bindNode(context, node->left);
            bindNode(context, node->right);
            bindConditionally(context, node->third);
            return;
        case Function_Call:
            if (node->left->kind == Dot) {
                bindMethodCall(context, node);
            } else {
                bindFormulaCall(context, node);
            }
            return;
        case Named_Call:
            bindFormulaCall(context, node);
            return;
        case If: case If_Exp:
            bindIf(context, node);
            return;
        case Select:
            bindNode(context, node->left);
            bindConditionally(context, node->right);
            return;
        case While: case Until:
            bindNode(context, node->left);
            if (node->left != nullptr) {
                bindConditionally(context, node->right);
            } else {
                bindNode(context, node->right);
            }
            node = node->third;
            continue;
        default:
            // Constants and other leaves: nothing to bind.
            if (node->left == nullptr && node->right == nullptr && node->third == nullptr) return;
            node = bindGeneric(context, node);
            continue;
        }
    }
}

std::string formatKey(const char* format, const char* record, const char* field, double offset) {
    const int length = std::snprintf(nullptr, 0, format, record, field, offset);
    std::string key(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(key.data(), key.size() + 1, format, record, field, offset);
    return key;
}


// The BSTR the host is asked for the entry in. A kept script asks for its names again on every
// run: the entry keeps its own, made at its first run after binding. Binding asks once, in a
// BSTR of its own refilled for the name, so that a script that is not run again makes none.
BSTR hostNameFor(ScriptContext& context, ParameterEntry& entry) {
    if (entry.hostName == nullptr && context.binder != nullptr) {
        if (BSTR name = requestedName(context.binder->names, entry.name)) return name;
    }
    if (entry.hostName == nullptr) entry.hostName = bstrFromAnsi(entry.name);
    // Asked for with no name, the host would refuse it: the heap ran out, not the host.
    if (entry.hostName == nullptr) throw std::bad_alloc();
    return entry.hostName;
}


}  // namespace

void refuseParameter(ScriptContext& context, ICalcParameter* parameter, const char* name,
                     int32_t position) {
    if (parameter != nullptr) parameter->Release();
    const std::string reason = std::string("Error getting parameter \"") + name + "\"";
    raiseScriptError(InvalidParameter, context, position, name, reason.c_str());
}

void attachHostParameter(ScriptContext& context, ParameterEntry& entry) {
    if (context.simpleCalc != 0 || context.host == nullptr || context.heldReport != nullptr) {
        return;
    }
    ICalcParameter* parameter = nullptr;
    if (context.host->GetParameterByName(hostNameFor(context, entry), &parameter) != S_OK) {
        refuseParameter(context, parameter, entry.name, entry.position);
    }
    entry.hostParameter = parameter;
}

namespace {

// A copy in the pool of a tree's text (null stays null).
const char* ownText(ScriptContext& context, const char* text) {
    if (text == nullptr) return nullptr;
    return poolCopyText(text, static_cast<int32_t>(std::strlen(text)), context);
}

// The entry of a name whose lookup found none.
ParameterEntry* addEntry(ScriptContext& context, SyntaxNode* node, const ParameterLookup& missed,
                         const char* name, const char* record, const char* field, double offset) {
    // Entries apart from the pool: lookups in a large table then touch entries packed
    // together, not entries scattered among the nodes.
    if (context.ownNames != 0) {
        name = ownText(context, name);
        record = ownText(context, record);
        field = ownText(context, field);
    }
    ParameterEntry* entry = newParameterEntry(context, name, record, field, offset, node->position);
    appendParameter(context, entry, &missed);
    attachHostParameter(context, *entry);
    return entry;
}

}  // namespace

void bindExpression(ScriptContext& context, SyntaxNode* node) { bindNode(context, node); }

void attachHostParameters(ScriptContext& context) {
    for (ParameterEntry* entry = context.parameters; entry != nullptr; entry = entry->next) {
        attachHostParameter(context, *entry);
    }
}

void bindTarget(ScriptContext& context, SyntaxNode* node) {
    if (node == nullptr) return;
    switch (node->kind) {
    case Name: case Colon:
        markWritten(context, *entryFor(context, node));
        return;
    case Dot:
        bindMember(context, node, true, nullptr);
        return;
    case Index:
        bindNode(context, node->left);
        bindNode(context, node->right);
        return;
    case Function_Call:
        if (node->left->kind == Dot) {
            bindMethodCall(context, node);
            return;
        }
        break;
    default:
        break;
    }
    raiseNodeError(Expecting, node, "parameter", describeToken(context, node->kind, &node->value));
}

ParameterEntry* entryFor(ScriptContext& context, SyntaxNode* node) {
    if (node->kind == Name) {
        if (context.simpleCalc == 0 && context.keltraxMode != 0) {
            for (char* c = const_cast<char*>(node->value.text); *c != '\0'; ++c) {
                if (*c == '.') *c = '_';
            }
        }
        const ParameterLookup lookup = lookUpParameter(context, node->value.text);
        ParameterEntry* entry = lookup.entry;
        if (entry == nullptr) {
            entry = addEntry(context, node, lookup, node->value.text, nullptr, nullptr, 0);
        }
        node->parameter = entry;
        return entry;
    }
    std::string key;
    const char* record = nullptr;
    const char* field = nullptr;
    double offset = 0;
    if (node->kind == TimeShift) {
        const SyntaxNode* tag = node->left;
        record = tag->kind == Colon ? tag->left->value.text : "";
        field = tag->kind == Colon ? tag->right->value.text : tag->value.text;
        offset = *node->right->value.real;
        key = formatKey("{%s}:{%s},%g", record, field, offset);
    } else {
        record = node->left->value.text;
        field = node->right->value.text;
        key = formatKey("{%s}:{%s}", record, field, 0);
    }
    const ParameterLookup lookup = lookUpParameter(context, key.c_str());
    ParameterEntry* entry = lookup.entry;
    if (entry == nullptr) {
        const char* name = poolCopyText(key.data(), static_cast<int32_t>(key.size()), context);
        entry = addEntry(context, node, lookup, name, record, field, offset);
    }
    node->parameter = entry;
    return entry;
}

ICalcParameter* requestParameter(ScriptContext& context, ICalculation* from, const char* name,
                                 int32_t position) {
    const NameForCall key(name);
    return requestParameterIn(context, from, key.get(), name, position);
}

ICalcParameter* requestParameterIn(ScriptContext& context, ICalculation* from, BSTR text,
                                   const char* name, int32_t position) {
    ICalcParameter* parameter = nullptr;
    const HRESULT given = guardedCall(
        context, position, [&] { return from->GetParameterByName(text, &parameter); });
    if (given != S_OK) refuseParameter(context, parameter, name, position);
    return parameter;
}

TokenKind directionOf(ScriptContext& context, ICalcParameter* given, int32_t position) {
    SHORT direction = 0;
    {
        ReleaseOnExit<ICalcParameter> parameter(given);
        if (parameter.get() == nullptr) return Exp_List;
        guardedCall(context, position, [&] { return parameter.get()->get_Direction(&direction); });
    }
    switch (direction) {
    case kDirectionInput: return Input_Token;
    case kDirectionOutput: return Output_Token;
    case kDirectionInputOutput: return Input_Output_Token;
    default: return Exp_List;
    }
}

TokenKind bindArgument(ScriptContext& context, const char* parameterName, SyntaxNode* argument,
                       ICalculation* formula, int32_t position, int32_t listedIndex) {
    const int32_t before = entriesMade(context);
    const TokenKind direction =
        directionOf(context, requestParameter(context, formula, parameterName, position), position);
    BindingTranscript& transcript = transcriptOf(context);
    FormulaStep step{};
    step.kind = FormulaStep::Argument;
    step.direction = direction;
    step.entriesBefore = before;
    step.position = position;
    step.firstName = static_cast<uint32_t>(transcript.names.size());
    step.nameCount = 1;
    step.listedIndex = listedIndex;
    transcript.names.emplace_back(parameterName);
    transcript.steps.push_back(step);
    if (direction == Input_Token || direction == Input_Output_Token) bindNode(context, argument);
    if (direction == Output_Token || direction == Input_Output_Token) bindTarget(context, argument);
    return direction;
}

void bindTree(ScriptContext& context, SyntaxNode* list) {
    ScratchInUse<BinderState> state;
    context.binder = &state.get();
    try {
        bindNode(context, list);
    } catch (...) {
        context.binder = nullptr;
        throw;
    }
    context.binder = nullptr;
}

StatementBinder::StatementBinder(ScriptContext& context)
    : context_(context), state_(new ScratchInUse<BinderState>) {
    context_.binder = &state_->get();
    context_.ownNames = 1;
}

StatementBinder::~StatementBinder() {
    context_.binder = nullptr;
    context_.ownNames = 0;
    delete state_;
}

void StatementBinder::bind(SyntaxNode* list) { bindNode(context_, list); }

void releaseBinderLists() { releaseThreadScratch<BinderState>(); }
