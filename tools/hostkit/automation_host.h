// Automation objects for the tests of scripts that use the host's objects through IDispatch: a
// value with level, status and time (HostValue), a list read and written through its default
// member (ValueList), an object with properties and methods of each kind (PropertyObject) and
// one that fails in a chosen way (FailingObject). Each logs the lookups and calls it is given,
// so that a test sees exactly what the library passed, and is counted in a census the test owns,
// so that a test sees the library released every reference it took. The log keeps copies of
// the arguments but no reference on an object among them: a log that held one would keep the
// object alive, and an object given to itself would never go.
//
// An object, its log included, is for one thread at a time; the census may be shared.
#ifndef HOSTKIT_AUTOMATION_HOST_H
#define HOSTKIT_AUTOMATION_HOST_H

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "com/bstr_text.h"
#include "hostkit/fault_plan.h"
#include "hostkit/host_base.h"
#include "platform/ole_auto.h"

namespace hostkit {

template <class Base>
class Automation;

// The kit's automation objects made and still alive. The test owns it; it must outlive them.
class Census {
public:
    int alive() const { return alive_.load(); }
    int made() const { return made_.load(); }

private:
    template <class Base>
    friend class Automation;
    std::atomic<int> alive_{0};
    std::atomic<int> made_{0};
};

// An owned VARIANT, cleared when it goes and copied by VariantCopy (a text is copied, an object
// gains a reference).
class Variant {
public:
    Variant() { VariantInit(&value_); }
    explicit Variant(const VARIANT& given) : Variant() { take(given); }
    Variant(const Variant& other) : borrowed_(other.borrowed_) {
        VariantInit(&value_);
        take(other.value_);
    }
    Variant(Variant&& other) noexcept : value_(other.value_), borrowed_(other.borrowed_) {
        VariantInit(&other.value_);
    }
    Variant& operator=(const Variant& other) {
        if (this != &other) {
            drop();
            borrowed_ = other.borrowed_;
            take(other.value_);
        }
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            drop();
            value_ = other.value_;
            borrowed_ = other.borrowed_;
            VariantInit(&other.value_);
        }
        return *this;
    }
    ~Variant() { drop(); }

    static Variant i4(LONG number) {
        Variant made;
        made.value_.vt = VT_I4;
        made.value_.lVal = number;
        return made;
    }
    static Variant r8(double number) {
        Variant made;
        made.value_.vt = VT_R8;
        made.value_.dblVal = number;
        return made;
    }
    static Variant text(const char* narrow) {
        Variant made;
        made.value_.vt = VT_BSTR;
        made.value_.bstrVal = bstrFromAnsi(narrow);
        return made;
    }
    static Variant boolean(bool truth) {
        Variant made;
        made.value_.vt = VT_BOOL;
        made.value_.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
        return made;
    }
    // Takes a reference of its own; a null object is Nothing.
    static Variant object(IDispatch* given) {
        Variant made;
        made.value_.vt = VT_DISPATCH;
        made.value_.pdispVal = given;
        if (given != nullptr) given->AddRef();
        return made;
    }
    static Variant error(SCODE code) {
        Variant made;
        made.value_.vt = VT_ERROR;
        made.value_.scode = code;
        return made;
    }
    // An omitted argument, as a caller passes one.
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
    // A copy as the log keeps one: the text copied, everything else (an object, an array, a
    // reference) as the bare value, without a reference.
    static Variant borrowed(const VARIANT& given) {
        Variant made;
        made.borrowed_ = true;
        made.take(given);
        return made;
    }

    const VARIANT& get() const { return value_; }
    VARTYPE vt() const { return value_.vt; }
    // Empties it and gives its VARIANT, for an [out] argument to fill.
    VARIANT* out() {
        drop();
        borrowed_ = false;
        return &value_;
    }

private:
    void take(const VARIANT& from) {
        if (borrowed_ && from.vt != VT_BSTR) {
            value_ = from;
        } else {
            VariantCopy(&value_, const_cast<VARIANT*>(&from));  // mingw's source is not const
        }
    }
    void drop() {
        if (borrowed_ && value_.vt != VT_BSTR) {
            VariantInit(&value_);
        } else {
            VariantClear(&value_);
        }
    }

    VARIANT value_;
    bool borrowed_ = false;
};

// A short text of a VARIANT's type and value for assertions: "I4:5", "R8:2.5", "BSTR:abc",
// "BOOL:-1" (the raw word, so a true of 1 shows), "ERROR:0x80020004", "DISPATCH" or
// "DISPATCH:null", "EMPTY"; "VT:0x4003" for the types without a form of their own.
inline std::string describe(const VARIANT& value) {
    char buffer[48];
    switch (value.vt) {
    case VT_EMPTY:
        return "EMPTY";
    case VT_NULL:
        return "NULL";
    case VT_I2:
        return "I2:" + std::to_string(value.iVal);
    case VT_I4:
        return "I4:" + std::to_string(value.lVal);
    case VT_R4:
        std::snprintf(buffer, sizeof buffer, "R4:%.9g", static_cast<double>(value.fltVal));
        return buffer;
    case VT_R8:
        std::snprintf(buffer, sizeof buffer, "R8:%.15g", value.dblVal);
        return buffer;
    case VT_DATE:
        std::snprintf(buffer, sizeof buffer, "DATE:%.15g", value.date);
        return buffer;
    case VT_CY:
        return "CY:" + std::to_string(value.cyVal.int64);
    case VT_BSTR:
        return "BSTR:" + ansiFromBstr(value.bstrVal);
    case VT_BOOL:
        return "BOOL:" + std::to_string(value.boolVal);
    case VT_ERROR:
        std::snprintf(buffer, sizeof buffer, "ERROR:0x%08lX",
                      static_cast<unsigned long>(static_cast<ULONG>(value.scode)));
        return buffer;
    case VT_DISPATCH:
        return value.pdispVal != nullptr ? "DISPATCH" : "DISPATCH:null";
    case VT_UNKNOWN:
        return value.punkVal != nullptr ? "UNKNOWN" : "UNKNOWN:null";
    default:
        std::snprintf(buffer, sizeof buffer, "VT:0x%04X", static_cast<unsigned>(value.vt));
        return buffer;
    }
}

// The number a VARIANT holds, by value or by reference, as a conversion to VT_R8 gives it (an
// empty value is 0, a boolean its word); false for what is no number: a text, an object,
// VT_NULL, an error code, an array. The platform has no VariantChangeType to ask.
inline bool numberOf(const VARIANT& given, double& number) {
    const VARIANT* value = &given;
    if (value->vt == (VT_BYREF | VT_VARIANT)) {
        if (value->pvarVal == nullptr) return false;
        value = value->pvarVal;
    }
    const bool byRef = (value->vt & VT_BYREF) != 0;
    if (byRef && value->byref == nullptr) return false;
    switch (static_cast<VARTYPE>(value->vt & ~VT_BYREF)) {
    case VT_EMPTY:
        number = 0;
        return !byRef;
    case VT_I1:
        number = static_cast<int8_t>(byRef ? *value->pbVal : value->bVal);
        return true;
    case VT_UI1:
        number = byRef ? *value->pbVal : value->bVal;
        return true;
    case VT_I2:
        number = byRef ? *value->piVal : value->iVal;
        return true;
    case VT_UI2:
        number = static_cast<uint16_t>(byRef ? *value->piVal : value->iVal);
        return true;
    case VT_I4:
    case VT_INT:
        number = byRef ? *value->plVal : value->lVal;
        return true;
    case VT_UI4:
    case VT_UINT:
        number = static_cast<uint32_t>(byRef ? *value->plVal : value->lVal);
        return true;
    case VT_I8:
        number = static_cast<double>(byRef ? *static_cast<LONGLONG*>(value->byref) : value->llVal);
        return true;
    case VT_UI8:
        number = static_cast<double>(static_cast<ULONGLONG>(
            byRef ? *static_cast<LONGLONG*>(value->byref) : value->llVal));
        return true;
    case VT_R4:
        number = byRef ? *value->pfltVal : value->fltVal;
        return true;
    case VT_R8:
        number = byRef ? *value->pdblVal : value->dblVal;
        return true;
    case VT_DATE:
        number = byRef ? *value->pdate : value->date;
        return true;
    case VT_CY:
        number = static_cast<double>(byRef ? static_cast<CY*>(value->byref)->int64
                                           : value->cyVal.int64) /
                 10000.0;
        return true;
    case VT_BOOL:
        number = byRef ? *static_cast<VARIANT_BOOL*>(value->byref) : value->boolVal;
        return true;
    default:
        return false;
    }
}

// An integer of the range [low, high] from a VARIANT, a fraction rounded half to even as
// VariantChangeType rounds: DISP_E_TYPEMISMATCH for no number, DISP_E_OVERFLOW out of range.
inline HRESULT integerOf(const VARIANT& given, double low, double high, LONG& integer) {
    double number = 0;
    if (!numberOf(given, number)) return DISP_E_TYPEMISMATCH;
    number = std::nearbyint(number);
    if (!(number >= low && number <= high)) return DISP_E_OVERFLOW;
    integer = static_cast<LONG>(number);
    return S_OK;
}

inline bool isMissing(const VARIANT& value) {
    return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

inline bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
        if (x != y) return false;
    }
    return true;
}

// One GetIDsOfNames call: the first name asked (the others would name arguments, which no kit
// object has) and what it answered.
struct NameLookup {
    std::string name;
    UINT count = 0;
    LCID locale = 0;
    DISPID id = DISPID_UNKNOWN;
    HRESULT returned = S_OK;
};

// One Invoke call as it came.
struct Invocation {
    DISPID member = 0;
    std::string name;  // the member's name; empty for an id the object has no member for
    WORD flags = 0;
    LCID locale = 0;
    UINT argCount = 0;
    UINT namedCount = 0;
    std::vector<DISPID> namedIds;
    std::vector<Variant> arguments;  // as in rgvarg: the last argument first
    bool gaveResult = false;         // a result VARIANT was passed
    bool threw = false;
    HRESULT returned = S_OK;  // not set when it threw

    // describe() of each argument in rgvarg order, with ", " between.
    std::string argumentText() const {
        std::string text;
        for (const Variant& argument : arguments) {
            if (!text.empty()) text += ", ";
            text += describe(argument.get());
        }
        return text;
    }
};

// What a member is called with once the flags and the named arguments are checked: the value a
// put stores apart from the member's own arguments.
struct MemberCall {
    DISPID member = 0;
    bool put = false;     // DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF
    bool putRef = false;  // DISPATCH_PROPERTYPUTREF
    const VARIANT* value = nullptr;         // a put's value
    std::vector<const VARIANT*> arguments;  // the member's own, first to last
    UINT argCount = 0;

    // The rgvarg index of own argument i (from 0, first to last), for *argErr.
    UINT slotOf(size_t i) const { return static_cast<UINT>(argCount - 1 - i); }
};

// IDispatch that answers QueryInterface for IDispatch and IUnknown only.
class DispatchBase : public ComObject<IDispatch> {
protected:
    const IID& interfaceId() const override { return IID_IDispatch; }
};

// The census, the log, member lookup by name in any case and the checks of Invoke the standard
// dispatch makes, over a reference-counted Base; derived objects answer call().
template <class Base>
class Automation : public Base {
public:
    std::vector<NameLookup> lookups;
    std::vector<Invocation> invocations;

    ~Automation() override { --census_.alive_; }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        HOSTKIT_FAULT_POINT();
        if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
        NameLookup lookup;
        BSTR first = SysAllocString(names[0]);
        lookup.name = ansiFromBstr(first);
        SysFreeString(first);
        lookup.count = count;
        lookup.locale = locale;
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        if (!IsEqualGUID(iid, IID_NULL)) {
            lookup.returned = DISP_E_UNKNOWNINTERFACE;
        } else {
            lookup.returned = lookUp(lookup.name, ids[0]);
            if (SUCCEEDED(lookup.returned) && count > 1) lookup.returned = DISP_E_UNKNOWNNAME;
        }
        lookup.id = ids[0];
        lookups.push_back(lookup);
        return lookup.returned;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argError) override {
        HOSTKIT_FAULT_POINT();
        Invocation logged;
        logged.member = member;
        logged.name = nameOf(member);
        logged.flags = flags;
        logged.locale = locale;
        logged.gaveResult = result != nullptr;
        if (params != nullptr) {
            logged.argCount = params->cArgs;
            logged.namedCount = params->cNamedArgs;
            if (params->rgdispidNamedArgs != nullptr) {
                logged.namedIds.assign(params->rgdispidNamedArgs,
                                       params->rgdispidNamedArgs + params->cNamedArgs);
            }
            if (params->rgvarg != nullptr) {
                for (UINT i = 0; i < params->cArgs; ++i) {
                    logged.arguments.push_back(Variant::borrowed(params->rgvarg[i]));
                }
            }
        }
        invocations.push_back(std::move(logged));
        const size_t at = invocations.size() - 1;
        HRESULT answer = S_OK;
        try {
            if (!IsEqualGUID(iid, IID_NULL)) {
                answer = DISP_E_UNKNOWNINTERFACE;
            } else if (params == nullptr) {
                answer = E_POINTER;
            } else {
                answer = respond(member, flags, *params, result, exception, argError);
            }
        } catch (...) {
            invocations[at].threw = true;
            throw;
        }
        invocations[at].returned = answer;
        return answer;
    }

protected:
    using Members = std::vector<std::pair<std::string, DISPID>>;

    Automation(Census& census, Members members) : members_(std::move(members)), census_(census) {
        ++census_.alive_;
        ++census_.made_;
    }

    // The id of a member name; DISP_E_UNKNOWNNAME for none.
    virtual HRESULT lookUp(const std::string& name, DISPID& id) {
        for (const auto& [known, knownId] : members_) {
            if (sameNameIgnoringCase(known, name)) {
                id = knownId;
                return S_OK;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }

    std::string nameOf(DISPID id) const {
        for (const auto& [known, knownId] : members_) {
            if (knownId == id) return known;
        }
        return {};
    }

    // Invoke once the interface and the parameters are there: a put must come with the one
    // named argument DISPID_PROPERTYPUT and its value in rgvarg[0], a get or a call with no
    // named argument.
    virtual HRESULT respond(DISPID member, WORD flags, const DISPPARAMS& params, VARIANT* result,
                            EXCEPINFO*, UINT* argError) {
        if ((params.cArgs > 0 && params.rgvarg == nullptr) || params.cNamedArgs > params.cArgs ||
            (params.cNamedArgs > 0 && params.rgdispidNamedArgs == nullptr)) {
            return E_INVALIDARG;
        }
        MemberCall invoked;
        invoked.member = member;
        invoked.argCount = params.cArgs;
        UINT own = params.cArgs;
        if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
            if (params.cNamedArgs == 0) return DISP_E_PARAMNOTFOUND;
            if (params.cNamedArgs != 1 || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
                return DISP_E_NONAMEDARGS;
            }
            invoked.put = true;
            invoked.putRef = (flags & DISPATCH_PROPERTYPUTREF) != 0;
            invoked.value = &params.rgvarg[0];
            --own;
        } else if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0) {
            if (params.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        } else {
            return E_INVALIDARG;
        }
        for (UINT i = 0; i < own; ++i) {
            invoked.arguments.push_back(&params.rgvarg[params.cArgs - 1 - i]);
        }
        return call(invoked, result, argError);
    }

    virtual HRESULT call(const MemberCall&, VARIANT*, UINT*) { return DISP_E_MEMBERNOTFOUND; }

    // A get's answer, into the caller's [out] VARIANT, which is written, not cleared.
    static void give(VARIANT* result, const VARIANT& value) {
        if (result == nullptr) return;
        VariantInit(result);
        VariantCopy(result, const_cast<VARIANT*>(&value));
    }

    // The index of a 1-based element among count from a call's own argument i.
    static HRESULT indexOf(const MemberCall& invoked, size_t i, size_t count, size_t& index,
                           UINT* argError) {
        LONG number = 0;
        const HRESULT converted =
            integerOf(*invoked.arguments[i], -2147483648.0, 2147483647.0, number);
        if (converted == DISP_E_TYPEMISMATCH) {
            if (argError != nullptr) *argError = invoked.slotOf(i);
            return converted;
        }
        if (FAILED(converted) || number < 1 || static_cast<size_t>(number) > count) {
            return DISP_E_BADINDEX;
        }
        index = static_cast<size_t>(number - 1);
        return S_OK;
    }

    Members members_;

private:
    Census& census_;
};

// A value with level, status and time, as a host gives one: the library reads and writes it
// through ICalcValue; through IDispatch, "Value" (the default member), "Level", "Status" and
// "Timestamp" read and write the same.
class HostValue : public Automation<CalcValueBase> {
public:
    static constexpr DISPID kLevel = 1;
    static constexpr DISPID kStatus = 2;
    static constexpr DISPID kTimestamp = 3;

    explicit HostValue(Census& census, Variant initial = {}, SHORT initialLevel = 0,
                       SHORT initialStatus = 0, DATE initialTime = 0)
        : Automation(census, {{"Value", DISPID_VALUE},
                              {"Level", kLevel},
                              {"Status", kStatus},
                              {"Timestamp", kTimestamp}}),
          value(std::move(initial)),
          level(initialLevel),
          status(initialStatus),
          timestamp(initialTime) {}

    Variant value;
    SHORT level;
    SHORT status;
    DATE timestamp;
    // "Value", "Level", "Status", "Timestamp": one for each put, in the order they came.
    std::vector<std::string> puts;

    HRESULT STDMETHODCALLTYPE get_Value(VARIANT* result) override {
        HOSTKIT_FAULT_POINT();
        if (result == nullptr) return E_POINTER;
        give(result, value.get());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Value(VARIANT given) override {
        HOSTKIT_FAULT_POINT();
        puts.emplace_back("Value");
        value = Variant(given);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Level(SHORT* result) override {
        HOSTKIT_FAULT_POINT();
        return copyOut(level, result);
    }
    HRESULT STDMETHODCALLTYPE put_Level(SHORT given) override {
        HOSTKIT_FAULT_POINT();
        puts.emplace_back("Level");
        level = given;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(SHORT* result) override {
        HOSTKIT_FAULT_POINT();
        return copyOut(status, result);
    }
    HRESULT STDMETHODCALLTYPE put_Status(SHORT given) override {
        HOSTKIT_FAULT_POINT();
        puts.emplace_back("Status");
        status = given;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Timestamp(DATE* result) override {
        HOSTKIT_FAULT_POINT();
        return copyOut(timestamp, result);
    }
    HRESULT STDMETHODCALLTYPE put_Timestamp(DATE given) override {
        HOSTKIT_FAULT_POINT();
        puts.emplace_back("Timestamp");
        timestamp = given;
        return S_OK;
    }

protected:
    HRESULT call(const MemberCall& invoked, VARIANT* result, UINT* argError) override {
        if (!invoked.arguments.empty()) return DISP_E_BADPARAMCOUNT;
        VARIANT answer;
        VariantInit(&answer);
        switch (invoked.member) {
        case DISPID_VALUE:
            if (invoked.put) return put_Value(*invoked.value);
            give(result, value.get());
            return S_OK;
        case kLevel:
        case kStatus: {
            if (!invoked.put) {
                answer.vt = VT_I2;
                answer.iVal = invoked.member == kLevel ? level : status;
                give(result, answer);
                return S_OK;
            }
            LONG number = 0;
            const HRESULT converted = integerOf(*invoked.value, -32768.0, 32767.0, number);
            if (converted == DISP_E_TYPEMISMATCH && argError != nullptr) *argError = 0;
            if (FAILED(converted)) return converted;
            const auto word = static_cast<SHORT>(number);
            return invoked.member == kLevel ? put_Level(word) : put_Status(word);
        }
        case kTimestamp: {
            if (!invoked.put) {
                answer.vt = VT_DATE;
                answer.date = timestamp;
                give(result, answer);
                return S_OK;
            }
            double number = 0;
            if (!numberOf(*invoked.value, number)) {
                if (argError != nullptr) *argError = 0;
                return DISP_E_TYPEMISMATCH;
            }
            return put_Timestamp(number);
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    template <class T>
    static HRESULT copyOut(T held, T* result) {
        if (result == nullptr) return E_POINTER;
        *result = held;
        return S_OK;
    }
};

// A list whose elements, from index 1, are read and written through its default member (also
// named "Item") with one index argument of any integer-convertible type; a read gives a copy
// of the element (an object element with a reference of the caller's). "Count" reads the
// number of elements.
class ValueList : public Automation<DispatchBase> {
public:
    static constexpr DISPID kCount = 1;

    explicit ValueList(Census& census, std::vector<Variant> initial = {})
        : Automation(census, {{"Item", DISPID_VALUE}, {"Count", kCount}}),
          elements(std::move(initial)) {}

    std::vector<Variant> elements;  // element i is elements[i - 1]

protected:
    HRESULT call(const MemberCall& invoked, VARIANT* result, UINT* argError) override {
        if (invoked.member == kCount) {
            if (invoked.put) return DISP_E_MEMBERNOTFOUND;
            if (!invoked.arguments.empty()) return DISP_E_BADPARAMCOUNT;
            VARIANT count;
            VariantInit(&count);
            count.vt = VT_I4;
            count.lVal = static_cast<LONG>(elements.size());
            give(result, count);
            return S_OK;
        }
        if (invoked.member != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
        if (invoked.arguments.size() != 1) return DISP_E_BADPARAMCOUNT;
        size_t index = 0;
        const HRESULT found = indexOf(invoked, 0, elements.size(), index, argError);
        if (FAILED(found)) return found;
        if (invoked.put) {
            elements[index] = Variant(*invoked.value);
        } else {
            give(result, elements[index].get());
        }
        return S_OK;
    }
};

// An object with a property of each kind and two methods:
//   Value    read and write, any value (by PROPERTYPUT or PROPERTYPUTREF);
//   Name     read only: a put is DISP_E_MEMBERNOTFOUND;
//   Enabled  a VT_BOOL; a put takes any number, nonzero being true;
//   Child    an object, Nothing at first: a read gives it with a reference, a PROPERTYPUTREF
//            stores one with a reference (a PROPERTYPUT of an object is taken as well, and the
//            log shows which came); no object is DISP_E_TYPEMISMATCH;
//   Item(i)  read and write elements 1 to 3 of the items;
//   Sum(a, b, [c])  the VT_R8 sum of its numbers, an omitted c counting 0;
//   Reset()  gives no result, counted in resets.
class PropertyObject : public Automation<DispatchBase> {
public:
    static constexpr DISPID kValue = 1;
    static constexpr DISPID kName = 2;
    static constexpr DISPID kEnabled = 3;
    static constexpr DISPID kChild = 4;
    static constexpr DISPID kItem = 5;
    static constexpr DISPID kSum = 6;
    static constexpr DISPID kReset = 7;

    explicit PropertyObject(Census& census, std::string objectName = "Object")
        : Automation(census, {{"Value", kValue},
                              {"Name", kName},
                              {"Enabled", kEnabled},
                              {"Child", kChild},
                              {"Item", kItem},
                              {"Sum", kSum},
                              {"Reset", kReset}}),
          name(std::move(objectName)) {}

    Variant value;
    const std::string name;
    bool enabled = false;
    Variant child = Variant::object(nullptr);  // always a VT_DISPATCH
    std::vector<Variant> items = std::vector<Variant>(3);
    int resets = 0;

protected:
    HRESULT call(const MemberCall& invoked, VARIANT* result, UINT* argError) override {
        const size_t given = invoked.arguments.size();
        switch (invoked.member) {
        case kValue:
            if (given != 0) return DISP_E_BADPARAMCOUNT;
            if (invoked.put) {
                value = Variant(*invoked.value);
            } else {
                give(result, value.get());
            }
            return S_OK;
        case kName:
            if (invoked.put) return DISP_E_MEMBERNOTFOUND;
            if (given != 0) return DISP_E_BADPARAMCOUNT;
            give(result, Variant::text(name.c_str()).get());
            return S_OK;
        case kEnabled: {
            if (given != 0) return DISP_E_BADPARAMCOUNT;
            if (!invoked.put) {
                give(result, Variant::boolean(enabled).get());
                return S_OK;
            }
            double number = 0;
            if (!numberOf(*invoked.value, number)) {
                if (argError != nullptr) *argError = 0;
                return DISP_E_TYPEMISMATCH;
            }
            enabled = number != 0;
            return S_OK;
        }
        case kChild:
            if (given != 0) return DISP_E_BADPARAMCOUNT;
            if (invoked.put) return putChild(*invoked.value, argError);
            give(result, child.get());
            return S_OK;
        case kItem: {
            if (given != 1) return DISP_E_BADPARAMCOUNT;
            size_t index = 0;
            const HRESULT found = indexOf(invoked, 0, items.size(), index, argError);
            if (FAILED(found)) return found;
            if (invoked.put) {
                items[index] = Variant(*invoked.value);
            } else {
                give(result, items[index].get());
            }
            return S_OK;
        }
        case kSum:
            return invoked.put ? DISP_E_MEMBERNOTFOUND : sum(invoked, result, argError);
        case kReset:
            if (invoked.put) return DISP_E_MEMBERNOTFOUND;
            if (given != 0) return DISP_E_BADPARAMCOUNT;
            ++resets;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HRESULT putChild(const VARIANT& given, UINT* argError) {
        if (given.vt == VT_DISPATCH) {
            child = Variant(given);
            return S_OK;
        }
        if (given.vt == VT_UNKNOWN) {
            IDispatch* object = nullptr;
            if (given.punkVal == nullptr ||
                SUCCEEDED(given.punkVal->QueryInterface(IID_IDispatch,
                                                        reinterpret_cast<void**>(&object)))) {
                child = Variant::object(object);
                if (object != nullptr) object->Release();
                return S_OK;
            }
        }
        if (argError != nullptr) *argError = 0;
        return DISP_E_TYPEMISMATCH;
    }

    static HRESULT sum(const MemberCall& invoked, VARIANT* result, UINT* argError) {
        const size_t given = invoked.arguments.size();
        if (given < 2 || given > 3) return DISP_E_BADPARAMCOUNT;
        double total = 0;
        for (size_t i = 0; i < given; ++i) {
            const VARIANT& argument = *invoked.arguments[i];
            if (isMissing(argument)) {
                if (i < 2) return DISP_E_PARAMNOTOPTIONAL;
                continue;
            }
            double number = 0;
            if (!numberOf(argument, number)) {
                if (argError != nullptr) *argError = invoked.slotOf(i);
                return DISP_E_TYPEMISMATCH;
            }
            total += number;
        }
        VARIANT answer;
        VariantInit(&answer);
        answer.vt = VT_R8;
        answer.dblVal = total;
        give(result, answer);
        return S_OK;
    }
};

// An object whose every Invoke fails in the way chosen. Its members are the names listed in
// names, or, with none listed, every name it is asked, each with an id of its own from 1; a
// failed lookupFailure makes GetIDsOfNames answer it instead.
class FailingObject : public Automation<DispatchBase> {
public:
    enum class Way {
        Result,             // returns failure, and argErrorIndex in *argErr when set
        Exception,          // DISP_E_EXCEPTION with description, source and help file
        Deferred,           // DISP_E_EXCEPTION with no description and a fill-in that gives it
        DeferredNothing,    // DISP_E_EXCEPTION with no description and a fill-in that gives none
        ThrowRuntimeError,  // throws std::runtime_error(description)
        ThrowInt,           // throws thrownInt
    };
    // What the fill-in of Way::Deferred puts in bstrDescription (and "hostkit" in bstrSource).
    static constexpr const char* kDeferredDescription = "The host object failed later";

    explicit FailingObject(Census& census, Way failWay = Way::Result, HRESULT failWith = E_FAIL)
        : Automation(census, {}), way(failWay), failure(failWith) {}

    Way way;
    HRESULT failure;
    std::optional<UINT> argErrorIndex;
    // Way::Exception's EXCEPINFO: each text given (SysAllocString'd for the caller to free)
    // when not empty.
    std::string description = "The host object failed";
    std::string source = "hostkit";
    std::string helpFile = "hostkit.hlp";
    DWORD helpContext = 0;
    SCODE scode = E_FAIL;
    int thrownInt = 42;
    std::vector<std::string> names;
    HRESULT lookupFailure = S_OK;

    // The calls of either fill-in in the process: they are plain functions, which a caller may
    // call after it has released the object, so they count in a static rather than in it.
    static int deferredFillIns() { return fillIns().load(); }
    static void resetDeferredFillIns() { fillIns() = 0; }

protected:
    HRESULT lookUp(const std::string& asked, DISPID& id) override {
        if (FAILED(lookupFailure)) return lookupFailure;
        if (!names.empty()) {
            bool listed = false;
            for (const std::string& known : names) {
                listed = listed || sameNameIgnoringCase(known, asked);
            }
            if (!listed) return DISP_E_UNKNOWNNAME;
        }
        if (SUCCEEDED(Automation::lookUp(asked, id))) return S_OK;
        id = static_cast<DISPID>(members_.size() + 1);
        members_.emplace_back(asked, id);
        return S_OK;
    }

    HRESULT respond(DISPID, WORD, const DISPPARAMS&, VARIANT*, EXCEPINFO* exception,
                    UINT* argError) override {
        switch (way) {
        case Way::Result:
            if (argErrorIndex && argError != nullptr) *argError = *argErrorIndex;
            return failure;
        case Way::Exception:
            if (exception != nullptr) {
                exception->bstrDescription = textOrNull(description);
                exception->bstrSource = textOrNull(source);
                exception->bstrHelpFile = textOrNull(helpFile);
                exception->dwHelpContext = helpContext;
                exception->scode = scode;
            }
            return DISP_E_EXCEPTION;
        case Way::Deferred:
        case Way::DeferredNothing:
            if (exception != nullptr) {
                exception->pfnDeferredFillIn = way == Way::Deferred ? &fillIn : &fillInNothing;
            }
            return DISP_E_EXCEPTION;
        case Way::ThrowRuntimeError:
            throw std::runtime_error(description);
        case Way::ThrowInt:
            throw thrownInt;
        }
        return E_UNEXPECTED;
    }

private:
    static std::atomic<int>& fillIns() {
        static std::atomic<int> calls{0};
        return calls;
    }
    static BSTR textOrNull(const std::string& text) {
        return text.empty() ? nullptr : bstrFromAnsi(text.c_str());
    }
    static HRESULT STDMETHODCALLTYPE fillIn(EXCEPINFO* exception) {
        ++fillIns();
        if (exception == nullptr) return E_POINTER;
        exception->bstrDescription = bstrFromAnsi(kDeferredDescription);
        exception->bstrSource = bstrFromAnsi("hostkit");
        exception->scode = E_FAIL;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE fillInNothing(EXCEPINFO*) {
        ++fillIns();
        return S_OK;
    }
};

}  // namespace hostkit

#endif
