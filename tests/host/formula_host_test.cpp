// The formula libraries of the host kit, which the formula tests stand on: a formula is found
// in none, one or several libraries; an instance lists its parameters, the return value first;
// its Execute runs its script through the library with itself as the calculation, and marks
// what the script stored as the formula's.
#include <gtest/gtest.h>

#include <string>

#include "com/bstr_text.h"
#include "hostkit/formula_host.h"

namespace {

using hostkit::Formula;
using hostkit::FormulaInstance;
using hostkit::FormulaLibraries;
using hostkit::Parameter;

// The instance of the formula of that name, as the library asks for one; null if not found.
ICalculation* instanceOf(FormulaLibraries& libraries, const char* name, HRESULT& found,
                         LONG& several) {
    // The lookup takes a BSTR, which this function allocates and must free itself; it is freed
    // right after the call, before the early return, so a name that is not found leaks nothing.
    BSTR text = bstrFromAnsi(name);
    IFormulaDefinition* definition = nullptr;
    // Preset to a value that no case expects, so a lookup that fails to write its answer shows up
    // as -1 instead of passing for 0.
    several = -1;
    found = libraries.find(text, &definition, &several);
    SysFreeString(text);
    if (definition == nullptr) return nullptr;
    ICalculation* instance = nullptr;
    definition->GetInstance(&instance, 0);
    // The definition is let go before the instance is used, so the instance has to stand without
    // it. The caller gets the one reference to the instance and must release it, or
    // liveInstances() does not come back to 0.
    definition->Release();
    return instance;
}

// The order of the parameters matters: with the return value put first, the tests reach X as
// parameters[1], K as parameters[2] and TWICE as parameters[3]. K alone has a default, 3.
Formula scaled() {
    return {"Scaled",
            "ReturnValue = X * K\nTWICE = X * 2\n",
            {{"X", kDirectionInput}, {"K", kDirectionInput, 3, true}, {"TWICE", kDirectionOutput}}};
}

// Names match whatever their case, so "Both" in library 1 and "BOTH" in library 2 are one name
// found twice. That lookup fails just as a missing name does, and only the third argument tells
// them apart: 1 for several, 0 for none.
TEST(FormulaHost, AFormulaIsFoundInOneLibraryOnly) {
    FormulaLibraries libraries;
    libraries.add(0, scaled());
    libraries.add(1, {"Both", "ReturnValue = 1", {}});
    libraries.add(2, {"BOTH", "ReturnValue = 2", {}});
    struct Case {
        const char* name;
        HRESULT found;
        LONG several;
    };
    for (const Case& given : {Case{"scaled", S_OK, 0}, Case{"Missing", E_FAIL, 0},
                              Case{"both", E_FAIL, 1}}) {
        HRESULT found = S_OK;
        LONG several = 0;
        ICalculation* instance = instanceOf(libraries, given.name, found, several);
        EXPECT_EQ(found, given.found) << given.name;
        EXPECT_EQ(several, given.several) << given.name;
        EXPECT_EQ(instance != nullptr, given.found == S_OK) << given.name;
        if (instance != nullptr) instance->Release();
    }
    EXPECT_EQ(libraries.liveInstances(), 0);
}

// A host calculation finds formulas in the libraries it is given, and none without.
TEST(FormulaHost, AHostFindsFormulasInItsLibraries) {
    FormulaLibraries libraries;
    libraries.add(0, scaled());
    auto* host = new hostkit::WithFormulas<hostkit::ReportingCalculation>();
    // One host serves both turns, so it must look at its libraries pointer when asked, not when
    // made. Without libraries it still has to write 0 over the preset -1.
    for (FormulaLibraries* given : {static_cast<FormulaLibraries*>(nullptr), &libraries}) {
        host->libraries = given;
        BSTR name = bstrFromAnsi("SCALED");
        IFormulaDefinition* definition = nullptr;
        LONG several = -1;
        const HRESULT found = host->FindFormula(name, &definition, &several);
        SysFreeString(name);
        EXPECT_EQ(found, given != nullptr ? S_OK : E_FAIL);
        EXPECT_EQ(definition != nullptr, given != nullptr);
        EXPECT_EQ(several, 0);
        if (definition != nullptr) definition->Release();
    }
    host->Release();
}

TEST(FormulaHost, AnInstanceListsItsParametersWithTheReturnValueFirst) {
    FormulaLibraries libraries;
    libraries.add(0, scaled());
    HRESULT found = S_OK;
    LONG several = 0;
    ICalculation* instance = instanceOf(libraries, "Scaled", found, several);
    ASSERT_NE(instance, nullptr);
    IParameterCollection* list = nullptr;
    ASSERT_EQ(instance->get_Parameters(&list), S_OK);
    LONG count = 0;
    list->get_Count(&count);
    std::string listed;
    // The collection counts from 1, while the instance's own parameters array counts from 0:
    // Item(1) is the return value, parameters[0].
    for (LONG i = 1; i <= count; ++i) {
        IUnknown* item = nullptr;
        ASSERT_EQ(list->Item(i, &item), S_OK);
        ICalcParameter* parameter = nullptr;
        item->QueryInterface(IID_ICalcParameter, reinterpret_cast<void**>(&parameter));
        // The query took a reference of its own, so the item's can go at once. If the query
        // failed, parameter is still null and the next check stops the test.
        item->Release();
        ASSERT_NE(parameter, nullptr);
        BSTR name = nullptr;
        SHORT direction = 0;
        VARIANT given;
        VariantInit(&given);
        parameter->get_Name(&name);
        parameter->get_Direction(&direction);
        parameter->get_DefaultValue(&given);
        // Only a Real default is printed, cut to an Int: K gives "K:1=3", while X, with no
        // default, gives just "X:1". The direction is 1 for an input and 2 for an output.
        listed += ansiFromBstr(name) + ":" + std::to_string(direction) +
                  (given.vt == VT_R8 ? "=" + std::to_string(static_cast<int>(given.dblVal)) : "") +
                  " ";
        SysFreeString(name);
        VariantClear(&given);
        parameter->Release();
    }
    list->Release();
    EXPECT_EQ(listed, "ReturnValue:2 X:1 K:1=3 TWICE:2 ");
    instance->Release();
    EXPECT_EQ(libraries.liveInstances(), 0);
}

TEST(FormulaHost, ExecuteRunsTheScriptWithTheInstanceAsItsCalculation) {
    FormulaLibraries libraries;
    libraries.add(0, scaled());
    libraries.add(0, {"Broken", "ReturnValue = 1 +", {}});
    HRESULT found = S_OK;
    LONG several = 0;
    // The cast reaches the fields behind the interface and relies on the library making
    // FormulaInstance objects. A null passes through it unchanged, so the check below still works.
    auto* instance = static_cast<FormulaInstance*>(instanceOf(libraries, "Scaled", found, several));
    ASSERT_NE(instance, nullptr);
    Parameter& x = *instance->parameters[1];
    Parameter& k = *instance->parameters[2];
    x.value.vt = VT_I4;
    x.value.lVal = 7;
    // K is given as an Integer although its default is listed as a Real: with both operands
    // Integer the product stays VT_I4, 7 * 3 = 21.
    k.value.vt = VT_I4;
    k.value.lVal = 3;
    EXPECT_EQ(instance->Execute(), S_OK) << instance->message;
    const Parameter& returned = *instance->parameters[0];
    const Parameter& twice = *instance->parameters[3];
    EXPECT_EQ(returned.value.vt, VT_I4);
    EXPECT_EQ(returned.value.lVal, 21);
    EXPECT_EQ(twice.value.lVal, 14);
    EXPECT_EQ(returned.writtenByFormula, 1);
    EXPECT_EQ(twice.writtenByFormula, 1);
    EXPECT_EQ(x.writtenByFormula, 0);  // read, not stored
    // x, k, returned and twice refer into the instance, so none of them may be used after this
    // release.
    instance->Release();

    auto* broken = static_cast<FormulaInstance*>(instanceOf(libraries, "Broken", found, several));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->Execute(), E_FAIL);
    EXPECT_FALSE(broken->message.empty());
    BSTR message = nullptr;
    // The getter hands out a string that the caller frees, with the same text as the message
    // field.
    broken->get_ErrorMessage(&message);
    EXPECT_EQ(ansiFromBstr(message), broken->message);
    SysFreeString(message);
    broken->Release();
    EXPECT_EQ(libraries.liveInstances(), 0);
}

}  // namespace
