// The host kit's automation objects, called as the library calls them: names looked up in any
// case, arguments last to first, a put's value first with the named DISPID_PROPERTYPUT. The
// library's tests of scripts with objects read these objects' logs, census and reference
// counts, so what is tested here is what those tests would misread if it were wrong: a log that
// holds a reference or a text it does not own, a count that misses an object, a reference
// taken or released once too often, an argument index counted the wrong way.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "com/bstr_text.h"
#include "hostkit/automation_host.h"

namespace {

using hostkit::Census;
using hostkit::describe;
using hostkit::FailingObject;
using hostkit::HostValue;
using hostkit::PropertyObject;
using hostkit::ValueList;
using hostkit::Variant;

constexpr LCID kLocale = LOCALE_SYSTEM_DEFAULT;
// Both flags together, because a script's read of a member does not say whether the member is a
// method or a property.
constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
// No argument index in these tests comes near this number, so an argError that still equals it
// shows that the object left *argErr alone.
constexpr UINT kNoArgError = 0xDEAD;

// The types Variant has no maker for.
template <class Set>
Variant typed(VARTYPE vt, Set set) {
    VARIANT raw;
    VariantInit(&raw);
    // The type tag is written here, so each maker's lambda fills only the union member that goes
    // with it; null() fills none, as VT_NULL carries no data.
    raw.vt = vt;
    set(raw);
    return Variant(raw);
}
Variant i2(SHORT number) {
    return typed(VT_I2, [number](VARIANT& raw) { raw.iVal = number; });
}
Variant ui1(BYTE number) {
    return typed(VT_UI1, [number](VARIANT& raw) { raw.bVal = number; });
}
Variant i8(LONGLONG number) {
    return typed(VT_I8, [number](VARIANT& raw) { raw.llVal = number; });
}
// VT_CY is an integer scaled by 10000, so currency(25000) is 2.5.
Variant currency(LONGLONG tenThousandths) {
    return typed(VT_CY, [tenThousandths](VARIANT& raw) { raw.cyVal.int64 = tenThousandths; });
}
Variant null() {
    return typed(VT_NULL, [](VARIANT&) {});
}

// The arguments of one Invoke as the library lays them out: rgvarg holds them last to first,
// a put's value in rgvarg[0] ahead of the member's own arguments.
class Arguments {
public:
    // The reverse iterators turn {a, b, c} into c, b, a, so rgvarg[0] is the last argument.
    explicit Arguments(const std::vector<Variant>& firstToLast)
        : held_(firstToLast.rbegin(), firstToLast.rend()) {}
    // COM wants named arguments at the front of rgvarg, so the value goes in ahead of the reversed
    // own arguments. Value 9 with own {2} gives 9, 2: cArgs is 2 and cNamedArgs is 1.
    static Arguments forPut(const Variant& value, const std::vector<Variant>& own) {
        Arguments made(own);
        made.held_.insert(made.held_.begin(), value);
        made.named_.push_back(DISPID_PROPERTYPUT);
        return made;
    }
    // The returned pointer reaches into this object's own vectors, so the Arguments must outlive
    // the Invoke, and another call refills the slots. params_ is filled here and not earlier,
    // which lets forPut return its object by value without leaving stale pointers. The slots are
    // not cleared after use, since held_ frees the values.
    DISPPARAMS* params() {
        slots_.clear();
        for (const Variant& argument : held_) slots_.push_back(argument.get());
        params_.rgvarg = slots_.empty() ? nullptr : slots_.data();
        params_.cArgs = static_cast<UINT>(slots_.size());
        params_.rgdispidNamedArgs = named_.empty() ? nullptr : named_.data();
        params_.cNamedArgs = static_cast<UINT>(named_.size());
        return &params_;
    }

private:
    std::vector<Variant> held_;  // owns the values; the slots are their bare copies
    std::vector<VARIANT> slots_;
    std::vector<DISPID> named_;
    DISPPARAMS params_{};
};

// What one Invoke gave back. argError starts at the marker because 0 is a real index, that of the
// last argument, and could not stand for "not set".
struct Answer {
    HRESULT hr = S_OK;
    Variant result;
    UINT argError = kNoArgError;
};

// Calls a member as a script's read does. The EXCEPINFO is not passed on, so tests that look at
// one go through invokeFailing instead.
Answer get(IDispatch* object, DISPID member, const std::vector<Variant>& arguments = {}) {
    Arguments given(arguments);
    Answer answer;
    EXCEPINFO exception{};
    answer.hr = object->Invoke(member, IID_NULL, kLocale, kGet, given.params(),
                               answer.result.out(), &exception, &answer.argError);
    return answer;
}

// The result pointer is null, which the log records as gaveResult false. As the value takes
// rgvarg[0], a single own argument sits at index 1, and that is the argError to expect when it is
// refused. Tests that put an object by reference pass DISPATCH_PROPERTYPUTREF as the flags.
Answer put(IDispatch* object, DISPID member, const Variant& value,
           const std::vector<Variant>& own = {}, WORD flags = DISPATCH_PROPERTYPUT) {
    Arguments given = Arguments::forPut(value, own);
    Answer answer;
    EXCEPINFO exception{};
    answer.hr = object->Invoke(member, IID_NULL, kLocale, flags, given.params(), nullptr,
                               &exception, &answer.argError);
    return answer;
}

// The name is freed before this returns, so a lookup log read later must hold its own copy. After
// a failed lookup, id holds whatever the object wrote there, which the callers check.
HRESULT idOf(IDispatch* object, const char* name, DISPID& id) {
    BSTR text = bstrFromAnsi(name);
    const HRESULT found = object->GetIDsOfNames(IID_NULL, &text, 1, kLocale, &id);
    SysFreeString(text);
    return found;
}

// Every test releases what it made: an object left alive is a reference the kit lost track of.
class Kit : public ::testing::Test {
protected:
    // Runs after the test body, when local Answers and Variants have already dropped their
    // references. An object still alive here was either not released by the test or holds one
    // reference too many.
    void TearDown() override { EXPECT_EQ(census.alive(), 0); }
    Census census;
};
using AutomationLog = Kit;
using HostValueTest = Kit;
using ValueListTest = Kit;
using PropertyObjectTest = Kit;
using FailingObjectTest = Kit;

TEST_F(AutomationLog, TheCensusCountsEveryKitObjectUntilItsLastRelease) {
    auto* value = new HostValue(census);
    auto* list = new ValueList(census, {Variant::object(value)});
    auto* object = new PropertyObject(census);
    auto* failing = new FailingObject(census);
    EXPECT_EQ(census.alive(), 4);
    EXPECT_EQ(census.made(), 4);
    EXPECT_EQ(value->references(), 2u);  // the test's and the list's
    // This is the list's last reference, so the list goes and lets go of its element: the value
    // drops from 2 references to 1 and stays alive by the test's own, and alive falls from 4 to 3.
    list->Release();
    EXPECT_EQ(value->references(), 1u);
    EXPECT_EQ(census.alive(), 3);
    // The pointers have three different types, so each is cast to IUnknown to give the braced list
    // one element type. The list object is not among them, as its last reference is already gone.
    for (IUnknown* left : {static_cast<IUnknown*>(value), static_cast<IUnknown*>(object),
                           static_cast<IUnknown*>(failing)}) {
        left->Release();
    }
    // made counts creations and does not fall with releases, so it is still 4 while alive is down
    // to 0.
    EXPECT_EQ(census.made(), 4);
}

// The log copies arguments without a reference: objects passed, even an object to itself,
// are back to the test's one reference after the calls and go with it.
TEST_F(AutomationLog, TheLogHoldsNoReferenceOnTheObjectsPassed) {
    auto* value = new HostValue(census);
    auto* object = new PropertyObject(census);
    auto* failing = new FailingObject(census);
    get(failing, 1, {Variant::object(value), Variant::object(object)});
    // The object is its own argument here, and the log entry naming it lives inside the object. A
    // counted reference in that entry would be a cycle that no Release from outside could end.
    const Answer itself =
        get(object, PropertyObject::kSum, {Variant::object(object), Variant::i4(1)});
    EXPECT_EQ(itself.hr, DISP_E_TYPEMISMATCH);
    ASSERT_EQ(failing->invocations.size(), 1u);
    EXPECT_EQ(failing->invocations[0].arguments[0].get().pdispVal, object);  // rgvarg order
    EXPECT_EQ(failing->invocations[0].arguments[1].get().pdispVal, value);
    // Both logs and the Answer still exist at this point, so a count of 1 shows that none of them
    // holds a reference.
    EXPECT_EQ(value->references(), 1u);
    EXPECT_EQ(object->references(), 1u);
    value->Release();
    object->Release();
    failing->Release();
}

TEST_F(AutomationLog, NamesAreFoundInAnyCaseAndEachLookupIsLogged) {
    auto* object = new PropertyObject(census);
    auto* list = new ValueList(census);
    auto* value = new HostValue(census);
    struct Case {
        IDispatch* object;
        const char* name;
        HRESULT found;
        DISPID id;
    };
    const Case cases[] = {
        {object, "value", S_OK, PropertyObject::kValue},
        {object, "NAME", S_OK, PropertyObject::kName},
        {object, "eNaBlEd", S_OK, PropertyObject::kEnabled},
        {object, "child", S_OK, PropertyObject::kChild},
        {object, "ITEM", S_OK, PropertyObject::kItem},
        {object, "sum", S_OK, PropertyObject::kSum},
        {object, "Reset", S_OK, PropertyObject::kReset},
        {object, "Resets", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {list, "item", S_OK, DISPID_VALUE},
        {list, "COUNT", S_OK, ValueList::kCount},
        {list, "Value", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {value, "value", S_OK, DISPID_VALUE},
        {value, "timestamp", S_OK, HostValue::kTimestamp},
    };
    for (const Case& given : cases) {
        // A start value that no case expects, so a lookup that leaves id untouched is caught, also
        // where the name is unknown and DISPID_UNKNOWN has to be written.
        DISPID id = 12345;
        EXPECT_EQ(idOf(given.object, given.name, id), given.found) << given.name;
        EXPECT_EQ(id, given.id) << given.name;
    }
    // Each object keeps its own log. The first eight cases ask object, so its entry 2 is the
    // lookup of "eNaBlEd", kept in the caller's spelling, and entry 7 the failed one of "Resets".
    ASSERT_EQ(object->lookups.size(), 8u);
    EXPECT_EQ(object->lookups[2].name, "eNaBlEd");
    EXPECT_EQ(object->lookups[2].locale, kLocale);
    EXPECT_EQ(object->lookups[2].count, 1u);
    EXPECT_EQ(object->lookups[7].returned, DISP_E_UNKNOWNNAME);

    // Names of arguments are none the kit knows; an interface other than IID_NULL is refused.
    BSTR names[2] = {bstrFromAnsi("Sum"), bstrFromAnsi("a")};
    DISPID ids[2] = {0, 0};
    // One unknown name fails the whole call, yet the ids are still filled one by one: the known
    // "Sum" gets its id and "a" gets DISPID_UNKNOWN.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 2, kLocale, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], PropertyObject::kSum);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(object->GetIDsOfNames(IID_IDispatch, names, 1, kLocale, ids),
              DISP_E_UNKNOWNINTERFACE);
    SysFreeString(names[0]);
    SysFreeString(names[1]);
    object->Release();
    list->Release();
    value->Release();
}

TEST_F(AutomationLog, EachInvokeIsLoggedAsItCame) {
    auto* object = new PropertyObject(census);
    // The arguments are freed when put returns: the log's text must be a copy of its own.
    EXPECT_EQ(put(object, PropertyObject::kItem, Variant::text("third"), {i2(3)}).hr, S_OK);
    EXPECT_EQ(get(object, PropertyObject::kSum, {Variant::i4(1), Variant::missing()}).hr,
              DISP_E_PARAMNOTOPTIONAL);
    // A member the object does not have is logged too, with an empty name, so the log ends up with
    // three entries.
    EXPECT_EQ(get(object, 99).hr, DISP_E_MEMBERNOTFOUND);

    ASSERT_EQ(object->invocations.size(), 3u);
    const hostkit::Invocation& stored = object->invocations[0];
    EXPECT_EQ(stored.member, PropertyObject::kItem);
    EXPECT_EQ(stored.name, "Item");
    EXPECT_EQ(stored.flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(stored.locale, kLocale);
    EXPECT_EQ(stored.argCount, 2u);
    EXPECT_EQ(stored.namedCount, 1u);
    EXPECT_EQ(stored.namedIds, std::vector<DISPID>{DISPID_PROPERTYPUT});
    // The log keeps rgvarg order: the value that was put, then the index 3 with the type it came
    // in.
    EXPECT_EQ(stored.argumentText(), "BSTR:third, I2:3");
    EXPECT_FALSE(stored.gaveResult);
    EXPECT_EQ(stored.returned, S_OK);

    const hostkit::Invocation& summed = object->invocations[1];
    EXPECT_EQ(summed.flags, kGet);
    EXPECT_EQ(summed.namedCount, 0u);
    EXPECT_TRUE(summed.namedIds.empty());
    // The omitted second argument comes first because the order is last to first; the VT_ERROR
    // code is Automation's marker for an argument left out.
    EXPECT_EQ(summed.argumentText(), "ERROR:0x80020004, I4:1");
    // gaveResult says that the caller passed a place for a result, not that it was filled: it is
    // true here although the call failed, and false for the put above.
    EXPECT_TRUE(summed.gaveResult);
    EXPECT_EQ(summed.returned, DISP_E_PARAMNOTOPTIONAL);

    EXPECT_EQ(object->invocations[2].name, "");
    EXPECT_EQ(object->invocations[2].returned, DISP_E_MEMBERNOTFOUND);
    object->Release();
}

// What the standard dispatch refuses, the kit refuses, so a library that would fail against
// a real host fails against the kit too; the property is left as it was.
TEST_F(AutomationLog, InvokeRefusesWhatTheStandardDispatchRefuses) {
    auto* object = new PropertyObject(census);
    object->value = Variant::i4(5);
    struct Case {
        const char* what;
        const IID* iid;
        WORD flags;
        std::vector<DISPID> named;
        HRESULT expected;
    };
    const DISPID putId = DISPID_PROPERTYPUT;
    const Case cases[] = {
        {"another interface", &IID_IDispatch, kGet, {}, DISP_E_UNKNOWNINTERFACE},
        {"a put without the named put id", &IID_NULL, DISPATCH_PROPERTYPUT, {},
         DISP_E_PARAMNOTFOUND},
        {"a put with another named id", &IID_NULL, DISPATCH_PROPERTYPUT, {7}, DISP_E_NONAMEDARGS},
        {"a get with a named argument", &IID_NULL, kGet, {putId}, DISP_E_NONAMEDARGS},
        {"no flags", &IID_NULL, 0, {}, E_INVALIDARG},
    };
    for (const Case& given : cases) {
        // The parameter block is built by hand, since get and put would lay it out correctly. The
        // argument 9 differs from the held 5, so a put that slipped through would show as I4:9.
        VARIANT argument;
        VariantInit(&argument);
        argument.vt = VT_I4;
        argument.lVal = 9;
        std::vector<DISPID> named = given.named;
        DISPPARAMS params{&argument, named.empty() ? nullptr : named.data(), 1,
                          static_cast<UINT>(named.size())};
        // The result, exception and argErr pointers are all null, so the object must refuse each
        // call without writing through them.
        EXPECT_EQ(object->Invoke(PropertyObject::kValue, *given.iid, kLocale, given.flags, &params,
                                 nullptr, nullptr, nullptr),
                  given.expected)
            << given.what;
        EXPECT_EQ(describe(object->value.get()), "I4:5") << given.what;
    }
    // With no DISPPARAMS at all the answer is E_POINTER, before any argument could be looked at.
    EXPECT_EQ(object->Invoke(PropertyObject::kValue, IID_NULL, kLocale, kGet, nullptr, nullptr,
                             nullptr, nullptr),
              E_POINTER);
    object->Release();
}

TEST_F(HostValueTest, OnlyHostValueAnswersICalcValue) {
    auto* value = new HostValue(census);
    auto* list = new ValueList(census);
    auto* object = new PropertyObject(census);
    auto* failing = new FailingObject(census);
    struct Case {
        IUnknown* object;
        bool calcValue;
    };
    for (const Case& given : {Case{value, true}, Case{list, false}, Case{object, false},
                              Case{failing, false}}) {
        for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_ICalcValue}) {
            void* answered = nullptr;
            // IUnknown and IDispatch are expected of every object, ICalcValue of the host value
            // only. Comparing addresses is enough, because iid points at one of the three
            // constants in the loop's own list.
            const bool expected = iid != &IID_ICalcValue || given.calcValue;
            EXPECT_EQ(given.object->QueryInterface(*iid, &answered),
                      expected ? S_OK : E_NOINTERFACE);
            EXPECT_EQ(answered != nullptr, expected);
            // A successful QueryInterface adds a reference that the caller must give back, or the
            // Release below would not return 0.
            if (answered != nullptr) static_cast<IUnknown*>(answered)->Release();
        }
        // Returning 0 proves that this was the last reference, so the three queries left none
        // behind.
        EXPECT_EQ(given.object->Release(), 0u);
    }
}

TEST_F(HostValueTest, ReadsGiveCopiesAndPutsAreRecordedInOrder) {
    auto* value = new HostValue(census, Variant::text("held"), 3, 4, 45000.5);
    // A second view of the same object, with no reference of its own, so it is not released.
    ICalcValue* calc = value;
    Variant read;
    ASSERT_EQ(calc->get_Value(read.out()), S_OK);
    EXPECT_EQ(describe(read.get()), "BSTR:held");
    // Equal text at a different address: the read got its own BSTR. A shared one would be freed
    // twice, by the reader and by the value.
    EXPECT_NE(read.get().bstrVal, value->value.get().bstrVal);
    SHORT level = 0;
    SHORT status = 0;
    DATE timestamp = 0;
    calc->get_Level(&level);
    calc->get_Status(&status);
    calc->get_Timestamp(&timestamp);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(timestamp, 45000.5);
    // Reads must leave no entry, so that puts lists writes alone.
    EXPECT_TRUE(value->puts.empty());

    {
        const Variant given = Variant::text("stored");
        calc->put_Value(given.get());
    }  // the caller's text is gone; the value keeps its own
    calc->put_Level(-1);
    calc->put_Status(192);
    calc->put_Timestamp(45001.25);
    // The script tests compare this same list to see that an element takes value, level, status
    // and time in that order, so both the names and the order matter.
    EXPECT_EQ(value->puts, (std::vector<std::string>{"Value", "Level", "Status", "Timestamp"}));
    EXPECT_EQ(describe(value->value.get()), "BSTR:stored");
    EXPECT_EQ(value->level, -1);
    EXPECT_EQ(value->status, 192);
    EXPECT_EQ(value->timestamp, 45001.25);
    value->Release();
}

// Through IDispatch the same fields are read and written, puts recorded alike.
TEST_F(HostValueTest, IDispatchReadsAndWritesTheSameFields) {
    auto* value = new HostValue(census, Variant::i4(8), 2, 0, 45000);
    EXPECT_EQ(describe(get(value, DISPID_VALUE).result.get()), "I4:8");
    // The level is a SHORT and comes back as VT_I2, and the timestamp below as VT_DATE: the
    // property's own type, not one type for all.
    EXPECT_EQ(describe(get(value, HostValue::kLevel).result.get()), "I2:2");
    EXPECT_EQ(describe(get(value, HostValue::kTimestamp).result.get()), "DATE:45000");
    // An R8 is converted to the SHORT the status needs, so 7.0 is stored as 7.
    EXPECT_EQ(put(value, HostValue::kStatus, Variant::r8(7.0)).hr, S_OK);
    EXPECT_EQ(put(value, DISPID_VALUE, Variant::text("x")).hr, S_OK);
    EXPECT_EQ(value->status, 7);
    EXPECT_EQ(describe(value->value.get()), "BSTR:x");
    EXPECT_EQ(value->puts, (std::vector<std::string>{"Status", "Value"}));

    // 40000 is past 32767, the largest SHORT, so the put fails as an overflow. A text is refused
    // by its type and not parsed, even when it reads "1". Neither changes the level, which stays
    // 2.
    EXPECT_EQ(put(value, HostValue::kLevel, Variant::i4(40000)).hr, DISP_E_OVERFLOW);
    const Answer text = put(value, HostValue::kLevel, Variant::text("1"));
    EXPECT_EQ(text.hr, DISP_E_TYPEMISMATCH);
    // The refused argument is the value itself, which a put carries in rgvarg[0].
    EXPECT_EQ(text.argError, 0u);
    EXPECT_EQ(value->level, 2);
    value->Release();
}

TEST_F(ValueListTest, ElementsAreReadFromOneAsCopies) {
    auto* value = new HostValue(census);
    auto* list = new ValueList(census, {Variant::r8(1.5), Variant::object(value),
                                        Variant::object(nullptr), Variant::text("four")});
    VARIANT four;
    VariantInit(&four);
    four.vt = VT_I4;
    four.lVal = 4;
    VARIANT byReference;
    VariantInit(&byReference);
    // An index may arrive as a reference to another VARIANT. The object has to follow pvarVal to
    // four, which must stay in scope while the cases run.
    byReference.vt = VT_BYREF | VT_VARIANT;
    byReference.pvarVal = &four;
    struct Case {
        Variant index;
        const char* read;
    };
    // The same position is named by indexes of different types, as a script's index may be of any
    // numeric type. Position 3 holds an object variant with a null pointer, which reads back as
    // such and not as an error.
    const Case cases[] = {
        {Variant::i4(1), "R8:1.5"},       {i2(2), "DISPATCH"},
        {ui1(3), "DISPATCH:null"}, {Variant::r8(4.0), "BSTR:four"},
        {Variant(byReference), "BSTR:four"}, {i8(1), "R8:1.5"},
    };
    for (const Case& given : cases) {
        const Answer answer = get(list, DISPID_VALUE, {given.index});
        EXPECT_EQ(answer.hr, S_OK) << describe(given.index.get());
        EXPECT_EQ(describe(answer.result.get()), given.read) << describe(given.index.get());
    }

    Answer object = get(list, DISPID_VALUE, {Variant::i4(2)});
    // The cast gives the address of the value's IDispatch part, which is what the VARIANT holds; a
    // HostValue also has an ICalcValue part, whose address can differ.
    EXPECT_EQ(object.result.get().pdispVal, static_cast<IDispatch*>(value));
    EXPECT_EQ(value->references(), 3u);  // the test's, the list's and the read's
    // Assigning an empty Variant drops the reference that the read took, so the count falls from 3
    // to 2. The Answers of the loop above are gone already and do not count.
    object.result = Variant();
    EXPECT_EQ(value->references(), 2u);
    Answer text = get(list, DISPID_VALUE, {Variant::i4(4)});
    EXPECT_NE(text.result.get().bstrVal, list->elements[3].get().bstrVal);
    EXPECT_EQ(describe(get(list, ValueList::kCount).result.get()), "I4:4");
    list->Release();
    EXPECT_EQ(value->references(), 1u);
    value->Release();
}

TEST_F(ValueListTest, AReadOutsideTheListOrWithNoIndexFails) {
    auto* list = new ValueList(census, {Variant::i4(10), Variant::i4(20)});
    struct Case {
        std::vector<Variant> arguments;
        HRESULT expected;
        UINT argError;
    };
    // With two elements, 0 and 3 lie just outside the range. An index that is a number but out of
    // range is a bad index and leaves argErr alone, even 1e12, which no 32-bit index could hold.
    // An index of the wrong type, the text "1" included, is a type mismatch, with argErr naming
    // slot 0.
    const Case cases[] = {
        {{Variant::i4(0)}, DISP_E_BADINDEX, kNoArgError},
        {{Variant::i4(3)}, DISP_E_BADINDEX, kNoArgError},
        {{Variant::r8(1e12)}, DISP_E_BADINDEX, kNoArgError},
        {{Variant::text("1")}, DISP_E_TYPEMISMATCH, 0},
        {{null()}, DISP_E_TYPEMISMATCH, 0},
        {{Variant::object(nullptr)}, DISP_E_TYPEMISMATCH, 0},
        {{}, DISP_E_BADPARAMCOUNT, kNoArgError},
        {{Variant::i4(1), Variant::i4(1)}, DISP_E_BADPARAMCOUNT, kNoArgError},
    };
    for (const Case& given : cases) {
        const Answer answer = get(list, DISPID_VALUE, given.arguments);
        // The label comes from the log, whose last entry is the call just made, so a failure
        // message shows the arguments as the object received them.
        const std::string what = list->invocations.back().argumentText();
        EXPECT_EQ(answer.hr, given.expected) << what;
        EXPECT_EQ(answer.argError, given.argError) << what;
        // A failed read must leave the result empty, so the caller has nothing to free.
        EXPECT_EQ(answer.result.vt(), VT_EMPTY) << what;
    }
    list->Release();
}

TEST_F(ValueListTest, AWriteWithTheNamedPutReplacesTheElement) {
    auto* value = new HostValue(census);
    auto* other = new HostValue(census);
    auto* list = new ValueList(census, {Variant::i4(1), Variant::object(value)});
    EXPECT_EQ(put(list, DISPID_VALUE, Variant::text("two"), {Variant::i4(2)}).hr, S_OK);
    EXPECT_EQ(describe(list->elements[1].get()), "BSTR:two");
    EXPECT_EQ(value->references(), 1u);  // the list let its element go
    // A put by reference into an element is accepted like a plain one. The element takes its own
    // reference on other, which brings the count to 2.
    EXPECT_EQ(put(list, DISPID_VALUE, Variant::object(other), {Variant::i4(1)},
                  DISPATCH_PROPERTYPUTREF)
                  .hr,
              S_OK);
    EXPECT_EQ(other->references(), 2u);

    EXPECT_EQ(put(list, DISPID_VALUE, Variant::i4(0), {Variant::i4(3)}).hr, DISP_E_BADINDEX);
    const Answer mismatch = put(list, DISPID_VALUE, Variant::i4(0), {Variant::text("x")});
    EXPECT_EQ(mismatch.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(mismatch.argError, 1u);  // the index sits after the value
    // The value does not count as an index, so a put without own arguments fails as a wrong
    // argument count.
    EXPECT_EQ(put(list, DISPID_VALUE, Variant::i4(0)).hr, DISP_E_BADPARAMCOUNT);
    // None of the three refused puts above changed the list: element 2 still holds the text of the
    // first put.
    EXPECT_EQ(describe(list->elements[1].get()), "BSTR:two");
    list->Release();
    EXPECT_EQ(other->references(), 1u);
    value->Release();
    other->Release();
}

TEST_F(PropertyObjectTest, ValueNameAndEnabledReadBackWhatTheyHold) {
    auto* object = new PropertyObject(census, "Gauge");
    EXPECT_EQ(put(object, PropertyObject::kValue, Variant::text("level")).hr, S_OK);
    EXPECT_EQ(describe(get(object, PropertyObject::kValue).result.get()), "BSTR:level");
    EXPECT_EQ(get(object, PropertyObject::kValue, {Variant::i4(1)}).hr, DISP_E_BADPARAMCOUNT);

    EXPECT_EQ(describe(get(object, PropertyObject::kName).result.get()), "BSTR:Gauge");
    // Name can only be read: a put answers that the member was not found, as it would for an
    // unknown id, and the old text stays.
    EXPECT_EQ(put(object, PropertyObject::kName, Variant::text("Other")).hr,
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(describe(get(object, PropertyObject::kName).result.get()), "BSTR:Gauge");

    struct Case {
        Variant put;
        HRESULT expected;
        const char* read;
    };
    // The rows run in order on one object. Any nonzero number is true, so 0.5 gives -1
    // (VARIANT_TRUE) and is not rounded to 0 first. The text is refused, and its -1 is what the
    // row before it left.
    const Case cases[] = {
        {Variant::i4(5), S_OK, "BOOL:-1"},
        {Variant::boolean(false), S_OK, "BOOL:0"},
        {Variant::r8(0.5), S_OK, "BOOL:-1"},
        {Variant::text("True"), DISP_E_TYPEMISMATCH, "BOOL:-1"},
    };
    for (const Case& given : cases) {
        EXPECT_EQ(put(object, PropertyObject::kEnabled, given.put).hr, given.expected)
            << describe(given.put.get());
        EXPECT_EQ(describe(get(object, PropertyObject::kEnabled).result.get()), given.read)
            << describe(given.put.get());
    }
    object->Release();
}

TEST_F(PropertyObjectTest, ChildHoldsOneReferenceOnTheObjectPut) {
    auto* object = new PropertyObject(census);
    auto* first = new HostValue(census);
    auto* second = new HostValue(census);
    // With no child set, the read gives an object variant holding null, not an empty one.
    EXPECT_EQ(describe(get(object, PropertyObject::kChild).result.get()), "DISPATCH:null");

    EXPECT_EQ(put(object, PropertyObject::kChild, Variant::object(first), {},
                  DISPATCH_PROPERTYPUTREF)
                  .hr,
              S_OK);
    EXPECT_EQ(first->references(), 2u);
    {
        const Answer read = get(object, PropertyObject::kChild);
        EXPECT_EQ(read.result.get().pdispVal, static_cast<IDispatch*>(first));
        // The read holds a reference of its own until the end of this block, on top of the test's
        // and the property's.
        EXPECT_EQ(first->references(), 3u);
    }
    // A plain put of an object is taken too; the log tells it from the put by reference.
    EXPECT_EQ(put(object, PropertyObject::kChild, Variant::object(second)).hr, S_OK);
    // Taking the new child lets the old one go: first falls from 2 to 1 as second rises to 2.
    EXPECT_EQ(first->references(), 1u);
    EXPECT_EQ(second->references(), 2u);
    // The calls so far are a read, the put by reference, a read and the plain put, so the two puts
    // are entries 1 and 3.
    EXPECT_EQ(object->invocations[1].flags, DISPATCH_PROPERTYPUTREF);
    EXPECT_EQ(object->invocations[3].flags, DISPATCH_PROPERTYPUT);

    const Answer number = put(object, PropertyObject::kChild, Variant::i4(1));
    EXPECT_EQ(number.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(number.argError, 0u);
    // The refused number left the child in place; letting it go before checking the new value
    // would show as 1 here.
    EXPECT_EQ(second->references(), 2u);
    // A null object clears the property and releases what it held.
    EXPECT_EQ(put(object, PropertyObject::kChild, Variant::object(nullptr), {},
                  DISPATCH_PROPERTYPUTREF)
                  .hr,
              S_OK);
    EXPECT_EQ(second->references(), 1u);

    // A child is put again so that the object has one to let go of when it is destroyed below.
    EXPECT_EQ(put(object, PropertyObject::kChild, Variant::object(first), {},
                  DISPATCH_PROPERTYPUTREF)
                  .hr,
              S_OK);
    object->Release();  // lets its child go
    EXPECT_EQ(first->references(), 1u);
    first->Release();
    second->Release();
}

TEST_F(PropertyObjectTest, ItemReadsAndWritesItsElementsFromOne) {
    auto* object = new PropertyObject(census);
    EXPECT_EQ(put(object, PropertyObject::kItem, Variant::text("second"), {Variant::i4(2)}).hr,
              S_OK);
    EXPECT_EQ(describe(get(object, PropertyObject::kItem, {Variant::i4(2)}).result.get()),
              "BSTR:second");
    // An element that was not written reads as EMPTY, which also shows that the put to 2 did not
    // land one place too low.
    EXPECT_EQ(describe(get(object, PropertyObject::kItem, {Variant::i4(1)}).result.get()),
              "EMPTY");
    EXPECT_EQ(get(object, PropertyObject::kItem, {Variant::i4(4)}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(put(object, PropertyObject::kItem, Variant::i4(1), {Variant::i4(0)}).hr,
              DISP_E_BADINDEX);
    EXPECT_EQ(get(object, PropertyObject::kItem).hr, DISP_E_BADPARAMCOUNT);
    // A put of one value alone lacks the index, and fails just as the read without one does.
    EXPECT_EQ(put(object, PropertyObject::kItem, Variant::i4(1)).hr, DISP_E_BADPARAMCOUNT);
    object->Release();
}

TEST_F(PropertyObjectTest, SumAddsItsNumbersAndNamesTheArgumentThatIsNone) {
    auto* object = new PropertyObject(census);
    struct Case {
        std::vector<Variant> arguments;  // first to last
        HRESULT expected;
        const char* result;
        UINT argError;
    };
    // Sum takes two numbers and an optional third. A boolean true counts as -1, so the second row
    // is 1 + 2.5 - 1 = 2.5. A missing last argument is skipped, while a missing first or second is
    // an error that names no index. For {"a", 2, 3} the text is first of three and so sits at
    // rgvarg[2].
    const Case cases[] = {
        {{Variant::i4(1), Variant::r8(2.5)}, S_OK, "R8:3.5", kNoArgError},
        {{i2(1), currency(25000), Variant::boolean(true)}, S_OK, "R8:2.5", kNoArgError},
        {{Variant::i4(1), Variant::i4(2), Variant::missing()}, S_OK, "R8:3", kNoArgError},
        {{Variant::missing(), Variant::i4(2)}, DISP_E_PARAMNOTOPTIONAL, "EMPTY", kNoArgError},
        {{Variant::i4(1), Variant::missing(), Variant::i4(3)}, DISP_E_PARAMNOTOPTIONAL, "EMPTY",
         kNoArgError},
        {{Variant::i4(1)}, DISP_E_BADPARAMCOUNT, "EMPTY", kNoArgError},
        {{Variant::i4(1), Variant::i4(2), Variant::i4(3), Variant::i4(4)}, DISP_E_BADPARAMCOUNT,
         "EMPTY", kNoArgError},
        // *argErr is the rgvarg index, which counts from the last argument.
        {{Variant::i4(1), Variant::text("b")}, DISP_E_TYPEMISMATCH, "EMPTY", 0},
        {{Variant::text("a"), Variant::i4(2), Variant::i4(3)}, DISP_E_TYPEMISMATCH, "EMPTY", 2},
        {{Variant::i4(1), Variant::object(nullptr), Variant::i4(3)}, DISP_E_TYPEMISMATCH, "EMPTY",
         1},
    };
    for (const Case& given : cases) {
        const Answer answer = get(object, PropertyObject::kSum, given.arguments);
        const std::string what = object->invocations.back().argumentText();
        EXPECT_EQ(answer.hr, given.expected) << what;
        // On each failure the result stays EMPTY, so no partial sum reaches the caller.
        EXPECT_EQ(describe(answer.result.get()), given.result) << what;
        EXPECT_EQ(answer.argError, given.argError) << what;
    }

    // Called as a statement, with no result to fill.
    Arguments given({Variant::i4(1), Variant::i4(2)});
    // The object must cope with a null result pointer and still report success.
    EXPECT_EQ(object->Invoke(PropertyObject::kSum, IID_NULL, kLocale, kGet, given.params(),
                             nullptr, nullptr, nullptr),
              S_OK);
    // Sum is a method, so a put to its id finds no member to write.
    EXPECT_EQ(put(object, PropertyObject::kSum, Variant::i4(1)).hr, DISP_E_MEMBERNOTFOUND);
    object->Release();
}

TEST_F(PropertyObjectTest, ResetRunsAndGivesNoResult) {
    auto* object = new PropertyObject(census);
    const Answer answer = get(object, PropertyObject::kReset);
    EXPECT_EQ(answer.hr, S_OK);
    EXPECT_EQ(answer.result.vt(), VT_EMPTY);
    Arguments none(std::vector<Variant>{});
    // Runs the method again, this time with no place for a result; together with the read above
    // that makes two resets.
    EXPECT_EQ(object->Invoke(PropertyObject::kReset, IID_NULL, kLocale, kGet, none.params(),
                             nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(object->resets, 2);
    EXPECT_EQ(get(object, PropertyObject::kReset, {Variant::i4(1)}).hr, DISP_E_BADPARAMCOUNT);
    // The argument count is checked before the method runs, so the refused call did not reset a
    // third time.
    EXPECT_EQ(object->resets, 2);
    object->Release();
}

// Like Answer, but keeps the EXCEPINFO. Its texts belong to whoever receives it and nothing here
// frees them by itself, so a test that gets texts passes the exception to freeTexts.
struct Failure {
    HRESULT hr;
    EXCEPINFO exception{};
    UINT argError = kNoArgError;
};

// The member is 1, a plain member rather than the default one. The EXCEPINFO starts zeroed, so a
// text the object did not set is null, and an exception thrown by Invoke passes straight through
// to the test.
Failure invokeFailing(IDispatch* object, const std::vector<Variant>& arguments = {}) {
    Arguments given(arguments);
    Failure failure;
    Variant result;
    failure.hr = object->Invoke(1, IID_NULL, kLocale, kGet, given.params(), result.out(),
                                &failure.exception, &failure.argError);
    return failure;
}

// SysFreeString ignores null, so this also serves an exception with some texts unset. The pointers
// are not cleared, so call it once for each filled EXCEPINFO.
void freeTexts(EXCEPINFO& exception) {
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
}

TEST_F(FailingObjectTest, ReturnsTheChosenResultWithTheChosenArgumentIndex) {
    auto* failing = new FailingObject(census, FailingObject::Way::Result, DISP_E_OVERFLOW);
    Failure plain = invokeFailing(failing, {Variant::i4(1)});
    EXPECT_EQ(plain.hr, DISP_E_OVERFLOW);
    // No argErrorIndex has been chosen yet, so argErr keeps the marker; once it is set to 1 below,
    // the next call reports 1.
    EXPECT_EQ(plain.argError, kNoArgError);
    EXPECT_EQ(plain.exception.bstrDescription, nullptr);
    failing->failure = DISP_E_TYPEMISMATCH;
    failing->argErrorIndex = 1;
    Failure indexed = invokeFailing(failing, {Variant::i4(1), Variant::text("x")});
    EXPECT_EQ(indexed.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(indexed.argError, 1u);
    // Every member fails, the default one and a put too.
    EXPECT_EQ(get(failing, DISPID_VALUE, {Variant::i4(1)}).hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(put(failing, 3, Variant::i4(1)).hr, DISP_E_TYPEMISMATCH);
    failing->Release();
}

TEST_F(FailingObjectTest, AnExceptionGivesTextsForTheCallerToFree) {
    auto* failing = new FailingObject(census, FailingObject::Way::Exception);
    failing->description = "Division by zero";
    failing->source = "Meter";
    failing->helpContext = 17;
    failing->scode = DISP_E_OVERFLOW;
    Failure full = invokeFailing(failing);
    // The call itself returns DISP_E_EXCEPTION, and the object's own error code travels in scode,
    // checked below.
    EXPECT_EQ(full.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(ansiFromBstr(full.exception.bstrDescription), "Division by zero");
    EXPECT_EQ(ansiFromBstr(full.exception.bstrSource), "Meter");
    EXPECT_EQ(ansiFromBstr(full.exception.bstrHelpFile), "hostkit.hlp");
    EXPECT_EQ(full.exception.dwHelpContext, 17u);
    EXPECT_EQ(full.exception.scode, DISP_E_OVERFLOW);
    // A null fill-in tells the caller that the texts are already final and there is nothing more
    // to ask for.
    EXPECT_EQ(full.exception.pfnDeferredFillIn, nullptr);
    freeTexts(full.exception);

    // A cleared text is given as a null BSTR, not as an empty one. The source was not cleared, so
    // it still reads "Meter".
    failing->description.clear();
    failing->helpFile.clear();
    Failure bare = invokeFailing(failing);
    EXPECT_EQ(bare.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(bare.exception.bstrDescription, nullptr);
    EXPECT_EQ(bare.exception.bstrHelpFile, nullptr);
    EXPECT_EQ(ansiFromBstr(bare.exception.bstrSource), "Meter");
    freeTexts(bare.exception);
    failing->Release();
}

// The fill-in is a plain function: it must work, and count, after the object has gone.
TEST_F(FailingObjectTest, TheDeferredFillInIsCountedAndWorksWithoutTheObject) {
    // The counter belongs to the class, not to one object, and carries over from other tests, so
    // it is reset before it is compared with exact numbers.
    FailingObject::resetDeferredFillIns();
    auto* failing = new FailingObject(census, FailingObject::Way::Deferred);
    Failure deferred = invokeFailing(failing);
    failing->way = FailingObject::Way::DeferredNothing;
    Failure empty = invokeFailing(failing);
    // Released before either fill-in is called: both must work from the EXCEPINFO alone.
    failing->Release();

    EXPECT_EQ(deferred.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(deferred.exception.bstrDescription, nullptr);
    ASSERT_NE(deferred.exception.pfnDeferredFillIn, nullptr);
    // The failing calls only handed out the pointers. The count moves when a caller runs a
    // fill-in, which is how the script tests see that it ran once.
    EXPECT_EQ(FailingObject::deferredFillIns(), 0);
    EXPECT_EQ(deferred.exception.pfnDeferredFillIn(&deferred.exception), S_OK);
    EXPECT_EQ(FailingObject::deferredFillIns(), 1);
    EXPECT_EQ(ansiFromBstr(deferred.exception.bstrDescription),
              FailingObject::kDeferredDescription);
    EXPECT_EQ(ansiFromBstr(deferred.exception.bstrSource), "hostkit");
    freeTexts(deferred.exception);

    ASSERT_NE(empty.exception.pfnDeferredFillIn, nullptr);
    // A plain function cannot ask an object which way was chosen, so each way has a function of
    // its own.
    EXPECT_NE(empty.exception.pfnDeferredFillIn, deferred.exception.pfnDeferredFillIn);
    empty.exception.pfnDeferredFillIn(&empty.exception);
    // A fill-in that writes no text is counted all the same, taking the count from 1 to 2. It
    // leaves nothing to free.
    EXPECT_EQ(FailingObject::deferredFillIns(), 2);
    EXPECT_EQ(empty.exception.bstrDescription, nullptr);
    EXPECT_EQ(empty.exception.bstrSource, nullptr);
}

TEST_F(FailingObjectTest, ThrowsTheChosenExceptionAndLogsThatItThrew) {
    auto* failing = new FailingObject(census, FailingObject::Way::ThrowRuntimeError);
    failing->description = "host fault";
    try {
        invokeFailing(failing);
        // Reached only if Invoke returned normally. ADD_FAILURE records the failure without
        // leaving the test, so the second kind of throw is still tried.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& thrown) {
        EXPECT_STREQ(thrown.what(), "host fault");
    }
    // The way is read at each call, so one object can fail first one way and then another.
    failing->way = FailingObject::Way::ThrowInt;
    failing->thrownInt = 7;
    try {
        invokeFailing(failing);
        ADD_FAILURE() << "no exception";
    } catch (int thrown) {
        EXPECT_EQ(thrown, 7);
    }
    // Both calls ended in an exception and still have entries, so the log entry must exist before
    // the throw leaves Invoke.
    ASSERT_EQ(failing->invocations.size(), 2u);
    EXPECT_TRUE(failing->invocations[0].threw);
    EXPECT_TRUE(failing->invocations[1].threw);
    failing->Release();
}

TEST_F(FailingObjectTest, AnswersTheNamesItIsGivenOrFailsTheLookup) {
    auto* failing = new FailingObject(census);
    DISPID first = 0;
    DISPID second = 0;
    DISPID again = 0;
    // With no names given, the object accepts whatever name it is asked for and gives each new one
    // its own id. Case does not matter, so "COMPUTE" gets the id of "Compute".
    EXPECT_EQ(idOf(failing, "Compute", first), S_OK);
    EXPECT_EQ(idOf(failing, "Other", second), S_OK);
    EXPECT_EQ(idOf(failing, "COMPUTE", again), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(again, first);
    invokeFailing(failing);  // member 1
    EXPECT_EQ(failing->invocations.back().member, first);
    // The log names the member as it was first looked up, not in the later capitals.
    EXPECT_EQ(failing->invocations.back().name, "Compute");

    // Once names are given, only those are known: "Compute", accepted a moment ago, now fails.
    failing->names = {"Run"};
    DISPID id = 0;
    EXPECT_EQ(idOf(failing, "run", id), S_OK);
    EXPECT_EQ(idOf(failing, "Compute", id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);

    // A chosen lookup failure goes ahead of the names: "Run" is listed and still gets
    // E_OUTOFMEMORY, with the id set to DISPID_UNKNOWN and the failure logged.
    failing->lookupFailure = E_OUTOFMEMORY;
    EXPECT_EQ(idOf(failing, "Run", id), E_OUTOFMEMORY);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    EXPECT_EQ(failing->lookups.back().returned, E_OUTOFMEMORY);
    failing->Release();
}

}  // namespace
