// The run entry's load and store rules, with a host that records every call.
#include <gtest/gtest.h>

#include "host/run_test_helpers.h"

namespace {

using testing_support::ScriptRun;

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
    ScriptRun run("OUT = IN +");
    EXPECT_EQ(run.message(), "Expecting expression, found \"end of file\" at line 1");
    EXPECT_FALSE(run.host().has("IN"));
}

TEST(RunEntry, ConvertsTypesBothWays) {
    ScriptRun run("R = F4\nT = D\nI = S2\nB = FLAG\nE = NOTHING", [](auto& host) {
        auto& f4 = host.parameter("F4");
        f4.held.value.vt = VT_R4;
        f4.held.value.fltVal = 2.5f;
        auto& d = host.parameter("D");
        d.held.value.vt = VT_DATE;
        d.held.value.date = 45000.75;
        auto& s2 = host.parameter("S2");
        s2.held.value.vt = VT_I2;
        s2.held.value.iVal = -7;
        auto& flag = host.parameter("FLAG");
        flag.held.value.vt = VT_BOOL;
        flag.held.value.boolVal = VARIANT_TRUE;
    });
    ASSERT_EQ(run.message(), "");
    EXPECT_EQ(run.stored("R"), "R4:2.5");
    EXPECT_EQ(run.stored("T"), "DATE:45000.75");
    EXPECT_EQ(run.stored("I"), "I4:-7");
    EXPECT_EQ(run.stored("B"), "EMPTY") << "a VT_BOOL input stays Null";
    EXPECT_EQ(run.stored("E"), "EMPTY");
}

TEST(RunEntry, RefusesAStringByReferenceAndTakesAnIntegerByReference) {
    static LONG number = 12;
    static BSTR text = nullptr;
    text = SysAllocString(u"abc");
    ScriptRun run("A = RI\nB = RS", [](auto& host) {
        auto& ri = host.parameter("RI");
        ri.held.value.vt = VT_BYREF | VT_I4;
        ri.held.value.plVal = &number;
        auto& rs = host.parameter("RS");
        rs.held.value.vt = VT_BYREF | VT_BSTR;
        rs.held.value.pbstrVal = &text;
    });
    EXPECT_EQ(run.stored("A"), "I4:12");
    EXPECT_EQ(run.stored("B"), "EMPTY");
    SysFreeString(text);
}

TEST(RunEntry, LoadsHostAttributesWithTheValue) {
    ScriptRun run("OUT = IN & \"\"", [](auto& host) {
        testing_support::setInteger(host.parameter("IN"), 5);
    });
    EXPECT_EQ(run.stored("OUT"), "BSTR:5");
}

TEST(RunEntry, ANullCalculationRunsWithoutAHost) {
    execute_zentrel_exx(nullptr, 0, "X = 1\nY = X + 1", 0, 0);
    execute_zentrel_exx(nullptr, 0, "X = (", 0, 0);
    execute_zentrel_exx(nullptr, 0, nullptr, 0, 0);
}

}  // namespace
