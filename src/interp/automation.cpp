// Automation objects in scripts, late bound through IDispatch: members read, assigned and
// called, elements read and assigned through the default member. Every VARIANT, string and
// reference taken is freed on every path, a raised error's included.
#include "interp/automation.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "com/bstr_text.h"
#include "com/calc_interfaces.h"
#include "com/variant_holder.h"
#include "interp/interpreter.h"
#include "value/variant_conversion.h"

namespace {

constexpr LCID kSystemLocale = 0x800;
constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// The VARIANTs of one call, cleared slot by slot when it ends; a few in place, since most
// calls pass one or two.
class ArgumentVector {
public:
    explicit ArgumentVector(size_t count) : count_(count) {
        if (count_ > kInPlace) more_.resize(count_);
        for (size_t i = 0; i < count_; ++i) VariantInit(&(*this)[i]);
    }
    ~ArgumentVector() {
        for (size_t i = 0; i < count_; ++i) VariantClear(&(*this)[i]);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    VARIANT& operator[](size_t index) { return count_ > kInPlace ? more_[index] : inPlace_[index]; }
    size_t size() const { return count_; }
    VARIANT* data() { return count_ == 0 ? nullptr : &(*this)[0]; }

private:
    static constexpr size_t kInPlace = 4;
    size_t count_;
    VARIANT inPlace_[kInPlace];
    std::vector<VARIANT> more_;
};

// What a call passes: its arguments, and the one named argument of an assignment.
struct CallParameters {
    DISPPARAMS params{};
    DISPID named = DISPID_PROPERTYPUT;

    CallParameters(ArgumentVector& arguments, bool assignment) {
        params.rgvarg = arguments.data();
        params.cArgs = static_cast<UINT>(arguments.size());
        if (assignment) {
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
    }
};

// An EXCEPINFO cleared to zero, whose strings go when it does.
class ExceptionInfo {
public:
    ExceptionInfo() { std::memset(&info_, 0, sizeof info_); }
    ~ExceptionInfo() {
        SysFreeString(info_.bstrSource);
        SysFreeString(info_.bstrDescription);
        SysFreeString(info_.bstrHelpFile);
    }
    ExceptionInfo(const ExceptionInfo&) = delete;
    ExceptionInfo& operator=(const ExceptionInfo&) = delete;
    EXCEPINFO* get() { return &info_; }

private:
    EXCEPINFO info_;
};

// One Invoke of a member, with what it reports back.
struct Invocation {
    IDispatch* object;
    DISPID member;
    WORD flags;
    ExceptionInfo exception;
    UINT argumentError = 0;
};

const char* memberName(const SyntaxNode* property) { return property->third->value.text; }

// The description of an Automation exception, filled in late where the object defers it.
std::string exceptionText(EXCEPINFO& info) {
    std::string text = ansiFromBstr(info.bstrDescription);
    if (!text.empty()) return text;
    if (info.pfnDeferredFillIn == nullptr) return "Dispatch error";
    try {
        info.pfnDeferredFillIn(&info);
    } catch (...) {
    }
    text = ansiFromBstr(info.bstrDescription);
    return text.empty() ? "Deferred fill in failed" : text;
}

std::string failureText(HRESULT result, EXCEPINFO& info, Errors code, int32_t argument) {
    switch (result) {
    case DISP_E_UNKNOWNINTERFACE:
        return "DISP_E_UNKNOWNINTERFACE: The interface identifier passed in riid is not "
               "IID_NULL.";
    case DISP_E_MEMBERNOTFOUND:
        return "DISP_E_MEMBERNOTFOUND: The requested member does not exist, or the call to "
               "Invoke tried to set the value of a read-only property.";
    case DISP_E_PARAMNOTFOUND:
        return "DISP_E_PARAMNOTFOUND: One of the parameter DISPIDs does not correspond to a "
               "parameter on the method. In this case, puArgErr should be set to the first "
               "argument that contains the error.";
    case DISP_E_TYPEMISMATCH:
        if (code == ArrayPropertyGetError) {
            return "Parameter " + std::to_string(argument) + ", data type mismatch";
        }
        return "Data type mismatch";
    case DISP_E_NONAMEDARGS:
        return "DISP_E_NONAMEDARGS: This implementation of IDispatch does not support named "
               "arguments.";
    case DISP_E_BADVARTYPE:
        return "DISP_E_BADVARTYPE: One of the arguments in rgvarg is not a valid variant type.";
    case DISP_E_EXCEPTION: return exceptionText(info);
    case DISP_E_OVERFLOW:
        return "DISP_E_OVERFLOW: One of the arguments in rgvarg could not be coerced to the "
               "specified type.";
    case DISP_E_UNKNOWNLCID:
        return "DISP_E_UNKNOWNLCID: The member being invoked interprets string arguments "
               "according to the LCID, and the LCID is not recognized. If the LCID is not "
               "needed to interpret arguments, this error should not be returned.";
    case DISP_E_BADPARAMCOUNT:
        return "The number of arguments passed is different from the number of arguments "
               "accepted by the method or property.";
    case DISP_E_PARAMNOTOPTIONAL: return "A required parameter was omitted.";
    default: return "Unknown error from IDispatch:Invoke";
    }
}

// Raises the failure of a call under code, naming the member ("<default>" for none).
[[noreturn]] void raiseDispatchFailure(ScriptContext& context, HRESULT result,
                                       Invocation& call, Errors code, int32_t position,
                                       const char* member, int32_t argument) {
    const std::string text = failureText(result, *call.exception.get(), code, argument);
    raiseScriptError(code, context, position, member != nullptr ? member : "<default>",
                     text.c_str());
}

// How a failed call names the argument to blame: as counted from the end of the vector, less
// the object's argument-error cell, or not at all.
struct Blamed {
    int32_t arguments;
    bool lessError;
};

// Invoke; an exception out of the object is error 36, naming the kind of call, and a failure
// is raised under code, naming the member ("<default>" for none).
void invoke(ScriptContext& context, Invocation& call, CallParameters& parameters, VARIANT* result,
            const char* kind, int32_t position, Errors code, const char* member, Blamed blamed) {
    HRESULT outcome = S_OK;
    try {
        outcome = call.object->Invoke(call.member, IID_NULL, kSystemLocale, call.flags,
                                      &parameters.params, result, call.exception.get(),
                                      &call.argumentError);
    } catch (...) {
        raiseScriptError(TrappedException, context, position, kind, "");
    }
    if (SUCCEEDED(outcome)) return;
    const int32_t argument =
        blamed.arguments - (blamed.lessError ? static_cast<int32_t>(call.argumentError) : 0);
    raiseDispatchFailure(context, outcome, call, code, position, member, argument);
}

// The member's DISPID, raising error 39 at the name when the object has none of that name.
DISPID lookUpMember(ScriptContext& context, IDispatch* object, const SyntaxNode* name) {
    const NameForCall text(name->value.text);
    LPOLESTR names[] = {text.get()};
    DISPID member = DISPID_UNKNOWN;
    HRESULT found = E_FAIL;
    try {
        found = object->GetIDsOfNames(IID_NULL, names, 1, kSystemLocale, &member);
    } catch (...) {
        found = E_FAIL;
    }
    if (FAILED(found)) {
        raiseScriptError(PropertyNotFound, context, name->position, name->value.text, "");
    }
    return member;
}

IDispatch* objectIn(const CalcValue& value) {
    return value.type == Object ? value.object : nullptr;
}

size_t countArguments(const SyntaxNode* list) {
    size_t count = 0;
    for (const SyntaxNode* link = list; link != nullptr; link = link->right) ++count;
    return count;
}

// The arguments, last to first down to the slots reserved before them: an omitted one as the
// missing optional argument, the others evaluated in order and converted.
void fillArguments(const HookCall& call, const SyntaxNode* list, ArgumentVector& vector) {
    size_t slot = vector.size();
    for (const SyntaxNode* link = list; link != nullptr; link = link->right) {
        VARIANT& argument = vector[--slot];
        if (link->left == nullptr) {
            argument.vt = VT_ERROR;
            argument.scode = DISP_E_PARAMNOTFOUND;
            continue;
        }
        CalcValue value;
        call.evaluate(link->left, value);
        valueToVariantOrThrow(value, argument);
    }
}

// The indexed object and the index of an element read or write: error 37 for a value that
// holds no object; an index that is Null is refused before any call is made.
int32_t elementIndex(const HookCall& call, CalcValue& indexed) {
    const SyntaxNode* node = call.node();
    call.evaluate(node->left, indexed);
    if (objectIn(indexed) == nullptr) {
        raiseScriptError(ArrayExpected, call.context(), node->position, "", "");
    }
    CalcValue index;
    call.evaluate(node->right, index);
    const Site site{&call.context(), node->right->position};
    if (index.type == NullValue) raiseTypeMismatch("INT", index, site);
    toInteger(index, site);
    return index.intValue;
}

// The element at index, read through the default member into element.
void getElement(const HookCall& call, IDispatch* object, int32_t index, VARIANT& element) {
    ArgumentVector arguments(1);
    arguments[0].vt = VT_I4;
    arguments[0].lVal = index;
    CallParameters parameters(arguments, false);
    Invocation get{object, DISPID_VALUE, kGet, {}, 0};
    const int32_t position = call.node()->position;
    invoke(call.context(), get, parameters, &element, "method call", position,
           ArrayPropertyGetError, nullptr, Blamed{1, true});
}

// The element's host value object, one reference taken, or null when it is none.
ICalcValue* hostValueIn(const VARIANT& element) {
    if (element.vt != VT_DISPATCH || element.pdispVal == nullptr) return nullptr;
    void* found = nullptr;
    try {
        if (FAILED(element.pdispVal->QueryInterface(IID_ICalcValue, &found))) return nullptr;
    } catch (...) {
        return nullptr;
    }
    return static_cast<ICalcValue*>(found);
}

// A host value object's value, quality and time into result.
void readHostValue(const HookCall& call, ICalcValue* element, CalcValue& result) {
    VariantHolder value;
    SHORT level = kLevelNoLevel;
    SHORT status = kStatusNoStatus;
    DATE timestamp = 0;
    try {
        element->get_Value(&value.get());
        element->get_Level(&level);
        element->get_Status(&status);
        element->get_Timestamp(&timestamp);
    } catch (...) {
        raiseScriptError(TrappedException, call.context(), call.node()->position, "method call",
                         "");
    }
    // Out of the catch: the heap running out while the value is taken is Memory Full, not an
    // exception of the object's.
    variantToValue(value.get(), result);
    result.level = level;
    setStatus(result, status);
    result.timestamp = timestamp;
}

void writeHostValue(const HookCall& call, ICalcValue* element, const CalcValue& value) {
    VariantHolder converted;
    valueToVariantOrThrow(value, converted.get());
    try {
        element->put_Value(converted.get());
        element->put_Level(value.level);
        element->put_Status(statusOf(value));
        element->put_Timestamp(value.timestamp);
    } catch (...) {
        raiseScriptError(TrappedException, call.context(), call.node()->position, "property put",
                         "");
    }
}

}  // namespace

void readElement(const HookCall& call, CalcValue& result) {
    CalcValue indexed;
    const int32_t index = elementIndex(call, indexed);
    VariantHolder element;
    getElement(call, indexed.object, index, element.get());
    if (element.get().vt == VT_DISPATCH) {
        ReleaseOnExit<ICalcValue> value(hostValueIn(element.get()));
        if (value.get() == nullptr) {
            raiseScriptError(ArrayValueError, call.context(), call.node()->position,
                             "Not Calc Value", "");
        }
        return readHostValue(call, value.get(), result);
    }
    variantToValue(element.get(), result);
    setStatus(result, kStatusNoStatus);
    result.level = kLevelNoLevel;
}

void writeElement(const HookCall& call) {
    CalcValue indexed;
    const int32_t index = elementIndex(call, indexed);
    IDispatch* object = indexed.object;
    VariantHolder element;
    getElement(call, object, index, element.get());
    CalcValue value;
    if (ReleaseOnExit<ICalcValue> target(hostValueIn(element.get())); target.get() != nullptr) {
        call.evaluate(call.value(), value);
        return writeHostValue(call, target.get(), value);
    }
    call.evaluate(call.value(), value);
    ArgumentVector arguments(2);
    valueToVariantOrThrow(value, arguments[0]);
    arguments[1].vt = VT_I4;
    arguments[1].lVal = index;
    CallParameters parameters(arguments, true);
    Invocation put{object, DISPID_VALUE, DISPATCH_PROPERTYPUT, {}, 0};
    const int32_t position = call.node()->position;
    invoke(call.context(), put, parameters, nullptr, "property put", position,
           ArrayPropertySetError, nullptr, Blamed{1, true});
}

namespace {

// A member read, or a method called with its result dropped (result null).
void getMember(const HookCall& call, CalcValue* result) {
    const SyntaxNode* node = call.node();
    ScriptContext& context = call.context();
    CalcValue owner;
    call.evaluate(node->left, owner);
    if (objectIn(owner) == nullptr) {
        raiseScriptError(ObjectExpected, context, node->position, "reading", memberName(node));
    }
    ArgumentVector arguments(countArguments(node->right));
    fillArguments(call, node->right, arguments);
    CallParameters parameters(arguments, false);
    Invocation get{owner.object, lookUpMember(context, owner.object, node->third), kGet, {}, 0};
    VariantHolder returned;
    invoke(context, get, parameters, result != nullptr ? &returned.get() : nullptr,
           "property get", node->position, PropertyReadError, memberName(node),
           Blamed{static_cast<int32_t>(arguments.size()), true});
    if (result == nullptr) return;
    if (variantToValue(returned.get(), *result) != kConversionDone) {
        raiseScriptError(PropertyConversionError, context, node->position, memberName(node), "");
    }
    result->level = kLevelNoLevel;
    setStatus(*result, kStatusNoStatus);
    result->recordId = 0;
}

}  // namespace

void readProperty(const HookCall& call, CalcValue& result) { getMember(call, &result); }

void callMethod(const HookCall& call) { getMember(call, nullptr); }

void writeProperty(const HookCall& call) {
    const SyntaxNode* node = call.node();
    ScriptContext& context = call.context();
    CalcValue value;
    call.evaluate(call.value(), value);
    CalcValue owner;
    call.evaluate(node->left, owner);
    const int32_t position = node->left->position;
    if (objectIn(owner) == nullptr) {
        raiseScriptError(ObjectExpected, context, position, "writing", memberName(node));
    }
    ArgumentVector arguments(countArguments(node->right) + 1);
    valueToVariantOrThrow(value, arguments[0]);
    fillArguments(call, node->right, arguments);
    CallParameters parameters(arguments, true);
    const VARTYPE type = arguments[0].vt;
    const WORD flags = type == VT_DISPATCH || type == VT_UNKNOWN ? DISPATCH_PROPERTYPUTREF
                                                                 : DISPATCH_PROPERTYPUT;
    Invocation put{owner.object, lookUpMember(context, owner.object, node->third), flags, {}, 0};
    invoke(context, put, parameters, nullptr, "property put", position, PropertyWriteError,
           memberName(node), Blamed{0, false});
}
