// The run entry's load and store rules, with a host that records every call.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/ansi_text.h"
#include "host/run_test_helpers.h"
#include "support/field_conversions.h"

namespace {

using testing_support::FakeCalculation;
using testing_support::FakeParameter;
using testing_support::ScriptRun;

using Calls = std::map<std::string, int>;

// What a run asks of an Input or InputOutput parameter to load it: the value with its quality
// and time, the record reference, and the host attributes.
const Calls kLoadCalls = {{"GetValue", 1},      {"GetRecordRef", 1},     {"get_HostIntegerA", 1},
                          {"get_HostIntegerB", 1}, {"get_HostText1", 1}, {"get_HostText2", 1},
                          {"get_HostText3", 1}, {"get_HostText4", 1}};

Calls plus(Calls calls, const std::string& slot) {
    ++calls[slot];
    return calls;
}

TEST(RunEntry, StoresOnlyWrittenOutputsWithTheirQualityAndTime) {
    ScriptRun run("IF C > 0 THEN\nP = 1\nENDIF\nOUT = IN * 2\nQ = IN", [](auto& host) {
        testing_support::setInteger(host.parameter("C"), 0);
        testing_support::setInteger(host.parameter("IN"), 21);
        host.parameter("IN").held.timestamp = 45000.5;
        host.parameter("IN").held.level = 1;
        host.parameter("IN").held.status = -3;
    });
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("OUT"), "I4:42");
    EXPECT_EQ(run.quality("OUT"), "level 1 status -3");
    EXPECT_EQ(run.host().parameter("OUT").held.timestamp, 45000.5);
    EXPECT_EQ(run.stored("P"), "not stored") << "a PartialOutput not written on the path taken";
    EXPECT_EQ(run.stored("IN"), "not stored") << "an Input is never written back";
    EXPECT_EQ(run.host().parameter("IN").loads, 1);
    EXPECT_EQ(run.host().parameter("OUT").loads, 0) << "an Output is not loaded";
}

TEST(RunEntry, AnErrorAfterAssignmentsStoresNothing) {
    ScriptRun run("OUT = 1\nBAD = \"x\" * 2");
    EXPECT_EQ(run.message(), "Invalid REAL value: \"x\" at line 2");
    EXPECT_EQ(run.host().position, 14);  // the text operand
    EXPECT_EQ(run.stored("OUT"), "not stored");
}

TEST(RunEntry, AParseErrorReadsAndWritesNothing) {
    ScriptRun run("OUT = IN +", [](auto& host) { testing_support::setInteger(host.parameter("IN"), 1); });
    EXPECT_EQ(run.message(), "Expecting expression, found \"end of file\" at line 1");
    EXPECT_EQ(run.host().position, 10);
    EXPECT_TRUE(run.host().requests.empty()) << "binding never ran, so no parameter was asked for";
    EXPECT_TRUE(run.host().parameter("IN").calls.empty());
    EXPECT_FALSE(run.host().has("OUT"));
}

// Every attribute the host parameter reports reaches the script's value: the quality and time
// through the suffixes and through a copy that is stored, the record reference through the
// field format of a text conversion. The third integer, the host integers and the host texts
// are only carried (to formula parameters, which are not run yet), so for them the test sees
// that they are read, once, and never written back.
TEST(RunEntry, LoadsEveryHostAttributeWithTheValue) {
    testing_support::clearFieldCalls();
    ScriptRun run("OUT = IN\nS = IN.STATUS\nL = IN.LEVEL\nT = IN.TIMESTAMP\nTEXT = IN & \"\"",
                  [](auto& host) {
                      FakeParameter& in = host.parameter("IN");
                      testing_support::setInteger(in, 5);
                      in.held.level = 1;
                      in.held.status = -4;  // clamped high: not the status its level maps to
                      in.held.timestamp = 45000.25;
                      in.held.recordId = 7;
                      in.held.fieldTag = 0x30001;
                      in.held.recordAux = 99;
                      in.hostText1 = "unit";
                      in.hostText2 = "description";
                      in.hostText3 = "area";
                      in.hostText4 = "repository";
                      in.hostIntegerA = 11;
                      in.hostIntegerB = 22;
                  });
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("OUT"), "I4:5");
    EXPECT_EQ(run.quality("OUT"), "level 1 status -4");
    EXPECT_EQ(run.host().parameter("OUT").held.timestamp, 45000.25);
    EXPECT_EQ(run.stored("S"), "I4:-4");
    EXPECT_EQ(run.stored("L"), "I4:1");
    EXPECT_EQ(run.stored("T"), "DATE:45000.25");
    EXPECT_EQ(run.stored("TEXT"), "BSTR:5");
    const auto fieldCalls = testing_support::fieldTextCalls();
    ASSERT_EQ(fieldCalls.size(), 1u) << "the text conversion goes through the field's format";
    EXPECT_EQ(fieldCalls[0].recordId, 7);
    EXPECT_EQ(fieldCalls[0].fieldTag, 0x30001);
    EXPECT_EQ(fieldCalls[0].value, 5);

    EXPECT_EQ(run.host().parameter("IN").calls, kLoadCalls);
    // Only type, payload, quality and time go back: no record reference, no attribute.
    for (const char* output : {"OUT", "S", "L", "T", "TEXT"}) {
        EXPECT_EQ(run.host().parameter(output).calls, (Calls{{"SetValue", 1}})) << output;
    }
    EXPECT_EQ(run.host().parameter("OUT").held.recordId, 0);
}

TEST(RunEntry, LoadsInputsAndInputOutputsOnly) {
    ScriptRun run("IO = IO + IN\nOUT = 1\nIF IN > 100 THEN\nP = 1\nENDIF", [](auto& host) {
        testing_support::setInteger(host.parameter("IN"), 1);
        testing_support::setInteger(host.parameter("IO"), 2);
    });
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.host().requests, (std::vector<std::string>{"IO", "IN", "OUT", "P"}));
    EXPECT_EQ(run.host().parameter("IN").calls, kLoadCalls);
    EXPECT_EQ(run.host().parameter("IO").calls, plus(kLoadCalls, "SetValue"));
    EXPECT_EQ(run.host().parameter("OUT").calls, (Calls{{"SetValue", 1}}));
    EXPECT_TRUE(run.host().parameter("P").calls.empty()) << "a PartialOutput left unwritten";
    EXPECT_EQ(run.stored("IO"), "I4:3");
}

TEST(RunEntry, LoadsIntoAnEmptyVariantWithLevelAndStatusPreset) {
    ScriptRun run("OUT = IN\nL = IN.LEVEL\nS = IN.STATUS", [](auto& host) {
        testing_support::setInteger(host.parameter("IN"), 5);
        host.parameter("IN").answersValue = false;  // fails and fills nothing
    });
    ASSERT_EQ(run.message(), "") << "host results are not examined";
    const FakeParameter& in = run.host().parameter("IN");
    EXPECT_EQ(in.givenType, VT_EMPTY);
    EXPECT_EQ(in.givenLevel, -1);
    EXPECT_EQ(in.givenStatus, -2);
    EXPECT_EQ(run.stored("OUT"), "EMPTY");
    EXPECT_EQ(run.quality("OUT"), "level -1 status -2");
    EXPECT_EQ(run.stored("L"), "I4:-1");
    EXPECT_EQ(run.stored("S"), "I4:-2");
}

struct ConversionCase {
    const char* label;
    VARTYPE vt;
    const char* stored;  // OUT = IN as stored
};

class Dispatch : public hostkit::ComObject<IDispatch> {};

// Storage that by-reference VARIANTs point to; it outlives each run.
struct Referenced {
    SHORT i2 = -7;
    LONG i4 = -70000;
    BYTE ui1 = 200;
    FLOAT r4 = 2.5f;
    DOUBLE r8 = 0.1;
    DATE date = 45000.75;
    BSTR text = nullptr;
    IDispatch* object = nullptr;
};

void fill(VARIANT& v, VARTYPE vt, Referenced& r) {
    v.vt = vt;
    switch (vt & ~VT_BYREF) {
    case VT_I2: if (vt & VT_BYREF) v.piVal = &r.i2; else v.iVal = r.i2; break;
    case VT_I4: if (vt & VT_BYREF) v.plVal = &r.i4; else v.lVal = r.i4; break;
    case VT_UI1: if (vt & VT_BYREF) v.pbVal = &r.ui1; else v.bVal = r.ui1; break;
    case VT_R4: if (vt & VT_BYREF) v.pfltVal = &r.r4; else v.fltVal = r.r4; break;
    case VT_R8: if (vt & VT_BYREF) v.pdblVal = &r.r8; else v.dblVal = r.r8; break;
    case VT_DATE: if (vt & VT_BYREF) v.pdate = &r.date; else v.date = r.date; break;
    case VT_BSTR:
        if (vt & VT_BYREF) {
            v.pbstrVal = &r.text;
        } else {
            v.bstrVal = r.text == nullptr ? nullptr : SysAllocString(r.text);
        }
        break;
    case VT_DISPATCH:
        if (vt & VT_BYREF) {
            v.ppdispVal = &r.object;
        } else {
            v.pdispVal = r.object;
            r.object->AddRef();
        }
        break;
    case VT_BOOL: v.boolVal = VARIANT_TRUE; break;
    case VT_CY: v.llVal = 10000; break;
    case VT_ERROR: v.scode = E_FAIL; break;
    default: break;
    }
}

class HostConversions : public ::testing::TestWithParam<ConversionCase> {};

// The quality and time come from the cells whatever the VARIANT: a refused type leaves the
// value Null and still brings them.
TEST_P(HostConversions, ArriveAsTheirTypeAndGoBackAsTheirVariant) {
    auto* object = new Dispatch;
    Referenced referenced;
    referenced.text = SysAllocString(OLESTR("caf\u00e9"));
    referenced.object = object;
    {
        ScriptRun run("OUT = IN", [&](auto& host) {
            FakeParameter& in = host.parameter("IN");
            fill(in.held.value, GetParam().vt, referenced);
            in.held.level = 1;
            in.held.status = -3;
            in.held.timestamp = 45000.5;
        });
        ASSERT_EQ(run.message(), "");
        EXPECT_EQ(run.stored("OUT"), GetParam().stored);
        EXPECT_EQ(run.quality("OUT"), "level 1 status -3");
        EXPECT_EQ(run.host().parameter("OUT").held.timestamp, 45000.5);
        const VARIANT& out = run.host().parameter("OUT").held.value;
        if (out.vt == VT_DISPATCH) {
            EXPECT_EQ(out.pdispVal, object);
        }
    }
    SysFreeString(referenced.text);
    EXPECT_EQ(object->references(), 1u) << "every reference the run took was dropped";
    object->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Types, HostConversions,
    ::testing::Values(
        ConversionCase{"Empty", VT_EMPTY, "EMPTY"}, ConversionCase{"I2", VT_I2, "I4:-7"},
        ConversionCase{"I4", VT_I4, "I4:-70000"}, ConversionCase{"UI1", VT_UI1, "I4:200"},
        ConversionCase{"R4", VT_R4, "R4:2.5"}, ConversionCase{"R8", VT_R8, "R8:0.1"},
        ConversionCase{"Date", VT_DATE, "DATE:45000.75"},
        ConversionCase{"Bstr", VT_BSTR, "BSTR:caf" ANSI_E_ACUTE},
        ConversionCase{"Dispatch", VT_DISPATCH, "VT:9"},
        ConversionCase{"Bool", VT_BOOL, "EMPTY"}, ConversionCase{"Null", VT_NULL, "EMPTY"},
        ConversionCase{"Currency", VT_CY, "EMPTY"}, ConversionCase{"Error", VT_ERROR, "EMPTY"},
        ConversionCase{"I2ByRef", VT_BYREF | VT_I2, "I4:-7"},
        ConversionCase{"I4ByRef", VT_BYREF | VT_I4, "I4:-70000"},
        ConversionCase{"UI1ByRef", VT_BYREF | VT_UI1, "I4:200"},
        ConversionCase{"R4ByRef", VT_BYREF | VT_R4, "R4:2.5"},
        ConversionCase{"R8ByRef", VT_BYREF | VT_R8, "R8:0.1"},
        ConversionCase{"DateByRef", VT_BYREF | VT_DATE, "DATE:45000.75"},
        ConversionCase{"DispatchByRef", VT_BYREF | VT_DISPATCH, "VT:9"},
        ConversionCase{"BstrByRefIsRefused", VT_BYREF | VT_BSTR, "EMPTY"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(RunEntry, ANullHostStringIsAnEmptyTextNotANull) {
    ScriptRun run("OUT = IN\nN = IF IN IS NULL THEN 1 ELSE 0", [](auto& host) {
        VARIANT& v = host.parameter("IN").held.value;
        v.vt = VT_BSTR;
        v.bstrVal = nullptr;
    });
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("OUT"), "BSTR:");
    EXPECT_EQ(run.stored("N"), "I4:0");
}

TEST(RunEntry, OutputsGoBackAsTheTypeTheScriptGaveThem) {
    ScriptRun run("I = S2 * 1\nR = F4 * 2\nT = D + 1\nC = S2 & \"\"", [](auto& host) {
        VARIANT& s2 = host.parameter("S2").held.value;
        s2.vt = VT_I2;
        s2.iVal = -7;
        VARIANT& f4 = host.parameter("F4").held.value;
        f4.vt = VT_R4;
        f4.fltVal = 0.25f;
        VARIANT& d = host.parameter("D").held.value;
        d.vt = VT_DATE;
        d.date = 45000.5;
    });
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("I"), "I4:-7") << "an Integer is VT_I4 even when it came as VT_I2";
    EXPECT_EQ(run.stored("R"), "R8:0.5") << "a Real4 times an Int is a Real";
    EXPECT_EQ(run.stored("T"), "DATE:45001.5");
    EXPECT_EQ(run.stored("C"), "BSTR:-7");
}

// A run must leave the host holding what it held before: its own reference on the
// calculation and on each parameter, whether the run was clean, failed while running, or
// failed in binding after taking some parameters.
TEST(RunEntry, DropsEveryReferenceItTookOnEveryPath) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"OUT = IN + 1\nIO = IO & IN", ""},
        {"OUT = IN + 1\nIO = IO & IN\nBAD = \"x\" * 2", "Invalid REAL value: \"x\" at line 3"},
        {"OUT = IN + 1\nIO = IO & REFUSED",
         "Invalid parameter: REFUSED (Error getting parameter \"REFUSED\") at line 2"},
    };
    for (const Case& c : cases) {
        ScriptRun run(c.script, [](auto& host) {
            testing_support::setInteger(host.parameter("IN"), 1);
            testing_support::setText(host.parameter("IO"), "a");
            host.refused.insert("REFUSED");
        });
        EXPECT_EQ(run.message(), c.message) << c.script;
        EXPECT_EQ(run.host().references(), 1u) << c.script;
        for (const auto& [name, parameter] : run.host().all()) {
            EXPECT_EQ(parameter->references(), 1u) << name << " after " << c.script;
        }
    }
}

TEST(RunEntry, ACleanRunLeavesAnEarlierMessageInPlace) {
    ScriptRun run("OUT = 1", [](auto& host) {
        host.message = "from an earlier run at line 3";
        host.position = 21;
    });
    EXPECT_EQ(run.message(), "from an earlier run at line 3");
    EXPECT_EQ(run.host().position, 21);
    EXPECT_EQ(run.host().messagePuts, 0);
    EXPECT_EQ(run.stored("OUT"), "I4:1");
}

TEST(RunEntry, ANullScriptIsAnEmptyScriptWithNoPosition) {
    auto* host = new FakeCalculation;
    execute_zentrel_exx(host, 0, nullptr, 0, 0);
    EXPECT_EQ(host->message, "Expecting statement, found \"end of file\"") << "no text, no line";
    EXPECT_EQ(host->position, -1);
    execute_zentrel_exx(host, 0, "", 0, 0);
    EXPECT_EQ(host->message, "Expecting statement, found \"end of file\" at line 1");
    EXPECT_EQ(host->position, 0);
    EXPECT_TRUE(host->requests.empty());
    EXPECT_EQ(host->references(), 1u);
    host->Release();
}

TEST(RunEntry, TheNamingModeIsTheArgumentsOwn) {
    auto* renamed = new FakeCalculation;
    execute_zentrel_exx(renamed, 1, "A.B = 1", 0, 0);
    EXPECT_EQ(renamed->message, "");
    EXPECT_EQ(renamed->requests, std::vector<std::string>{"A_B"});
    EXPECT_EQ(ScriptRun::render(renamed->parameter("A_B").held), "I4:1");
    renamed->Release();

    // Without it A.B is a property of A, which is read and never stored.
    auto* plain = new FakeCalculation;
    execute_zentrel_exx(plain, 0, "A.B = 1", 0, 0);
    EXPECT_EQ(plain->requests, std::vector<std::string>{"A"});
    EXPECT_EQ(plain->parameter("A").stores, 0);
    plain->Release();
}

TEST(RunEntry, TimeShiftCallsAreTheArgumentsOwn) {
    ScriptRun shifted("OUT = TimeShift(T:V, -1:00)", nullptr, true);
    EXPECT_EQ(shifted.message(), "");
    EXPECT_EQ(shifted.host().requests, (std::vector<std::string>{"{T}:{V},-0.0416667", "OUT"}));
    EXPECT_EQ(shifted.host().parameter("{T}:{V},-0.0416667").loads, 1);
    EXPECT_EQ(shifted.stored("OUT"), "EMPTY");
}

// With no calculation there is nothing to load from, store to or report to; the run must
// still go through every phase, and leave nothing behind that a later run of the same text,
// with a host, would notice.
TEST(RunEntry, ANullCalculationRunsWithoutAHostAndLeavesNothingBehind) {
    struct Case {
        const char* script;
        const char* message;  // what the later run with a host reports
        const char* out;      // and what it stores into OUT
    };
    const Case cases[] = {
        {"X = 1\nOUT = X + IN", "", "I4:42"},
        {"OUT = IN * 2\nBAD = \"x\" * 2", "Invalid REAL value: \"x\" at line 2", "not stored"},
        {"OUT = (IN", "Expecting \")\", found \"end of file\" at line 1", "not stored"},
        {"OUT = IN\nIF OUT > 0 THEN\nY = 1\nENDIF", "", "I4:41"},
    };
    for (const Case& c : cases) {
        execute_zentrel_exx(nullptr, 0, c.script, 0, 0);
        execute_zentrel_exx(nullptr, 0, c.script, 0, 0);  // and again, from whatever was kept
        ScriptRun run(c.script, [](auto& host) { testing_support::setInteger(host.parameter("IN"), 41); });
        EXPECT_EQ(run.message(), c.message) << c.script;
        EXPECT_EQ(run.stored("OUT"), c.out) << c.script;
        if (run.message().empty()) {
            EXPECT_EQ(run.host().parameter("IN").loads, 1) << c.script;
        }
        EXPECT_EQ(run.host().references(), 1u);
    }
    // Nor is there a library to find formulas in, or a text to run.
    execute_zentrel_exx(nullptr, 0, "X = Sum(1, 2)\nReport(X)", 0, 0);
    execute_zentrel_exx(nullptr, 0, nullptr, 0, 0);
    execute_zentrel_exx(nullptr, 1, "A.B = C.D", 1, 1);
}

}  // namespace
