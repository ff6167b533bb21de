// Binding: entries, keys and the usage classification that decides what a run loads and
// stores.
#include <gtest/gtest.h>

#include <string>

#include "support/parse_helpers.h"

namespace {

using testing_support::ParsedScript;
using testing_support::ParseOptions;

// The usages text lists entries in the order they were bound, as name:usage pairs parted by one
// blank. A value is bound before its target, so in "X = {REC1}:{FLD} + Y" the X comes last.
struct UsageCase {
    const char* script;
    const char* usages;
};

class BindingUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BindingUsage, ClassifiesEveryEntry) {
    ParsedScript parsed(GetParam().script);
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    EXPECT_EQ(parsed.usages(), GetParam().usages) << GetParam().script;
}

// PartialOutput is a write that some path skips. A later read makes it InputOutput, since the old
// value may be needed: with w false, "z = y" reads the y from before the IF. A DO tested at its
// end runs at least once, so its y is Output. A SELECT counts as one conditional body, so even
// with CASE ELSE y stays PartialOutput. Writing STATUS loads and stores the tag, while a property
// or index write leaves obj and a at Input.
INSTANTIATE_TEST_SUITE_P(
    Rules, BindingUsage,
    ::testing::Values(
        UsageCase{"x = x + 1", "x:InputOutput"},
        UsageCase{"y = 1\nz = y", "y:Output z:Output"},
        UsageCase{"X = {REC1}:{FLD} + Y", "{REC1}:{FLD}:Input Y:Input X:Output"},
        UsageCase{"IF w THEN\ny = 1\nELSE\ny = 2\nENDIF", "w:Input y:Output"},
        UsageCase{"IF w THEN\ny = 1\nENDIF", "w:Input y:PartialOutput"},
        UsageCase{"IF w THEN\ny = 1\nENDIF\nz = y", "w:Input y:InputOutput z:Output"},
        UsageCase{"IF w THEN\ny = 1\nELSE\nx = y\nENDIF", "w:Input y:InputOutput x:PartialOutput"},
        UsageCase{"FOR i = a TO b STEP c\ny = i\nNEXT", "a:Input b:Input i:Output c:Input y:PartialOutput"},
        UsageCase{"DO WHILE w\ny = 1\nLOOP", "w:Input y:PartialOutput"},
        UsageCase{"DO\ny = 1\nLOOP UNTIL y > 3", "y:Output"},
        UsageCase{"SELECT CASE s\nCASE 1\ny = 1\nCASE ELSE\ny = 2\nENDSELECT", "s:Input y:PartialOutput"},
        UsageCase{"x.STATUS = QSTATUS_GOOD", "x:InputOutput"},
        UsageCase{"x.level = QLEVEL_BAD\ny.timestamp = 1", "x:InputOutput y:InputOutput"},
        UsageCase{"REC:FLD.STATUS = QSTATUS_BAD", "{REC}:{FLD}:InputOutput"},
        UsageCase{"z = x.LEVEL", "x:Input z:Output"},
        UsageCase{"obj.Prop = 5\na[1] = 5", "obj:Input a:Input"},
        UsageCase{"r = obj.Method(p)", "obj:Input p:Input r:Output"},
        UsageCase{"r = REC:FLD + {REC}:{FLD} + rec:fld", "{REC}:{FLD}:Input r:Output"},
        UsageCase{"r = Tag1 + {TAG 1} + {Tag1 }", "Tag1:Input Tag1 :Input r:Output"},
        // An entry pending from an enclosing IF that only a conditional body writes.
        UsageCase{"IF a THEN\ny = 1\nELSEIF b THEN\ny = 2\nENDIF\nz = y",
                  "a:Input y:InputOutput b:Input z:Output"},
        UsageCase{"IF a THEN\ny = 1\nELSE\nFOR i = 1 TO 2\ny = 2\nNEXT\nENDIF",
                  "a:Input y:PartialOutput i:PartialOutput"},
        UsageCase{"IF a THEN\ny = 1\nELSEIF b THEN\ny = 2\nELSE\ny = 3\nENDIF", "a:Input y:Output b:Input"},
        // Written on every path of three nested IFs, each entry pending in turn.
        UsageCase{"IF a THEN\ny = 1\nELSEIF b THEN\ny = 2\nELSEIF c THEN\ny = 3\nELSE\ny = 4\nENDIF",
                  "a:Input y:Output b:Input c:Input"},
        UsageCase{"IF a THEN\ny = 1\nELSEIF b THEN\ny = 2\nELSEIF c THEN\ny = 3\nENDIF",
                  "a:Input y:PartialOutput b:Input c:Input"}));

// Names match without regard to case, so both references share one entry. The plain spelling
// rec:fld is stored with braces as the entry name, and the bare parts are kept beside it.
TEST(Binding, SharesOneEntryAndKeepsTheFirstSpelling) {
    ParsedScript parsed("r = rec:fld + REC:FLD");
    ASSERT_EQ(parsed.result(), Success);
    // The head of the list is the first entry made: the reference and not r, as the target is
    // bound last.
    const ParameterEntry* entry = parsed.context().parameters;
    EXPECT_STREQ(entry->name, "{rec}:{fld}");
    EXPECT_STREQ(entry->recordName, "rec");
    EXPECT_STREQ(entry->fieldName, "fld");
}

// The offset is part of an entry's identity and counts in days: 1:00 is 1/24 or 0.0416667, 2:00 is
// 0.0833333, and -0.5 stays as written. Plain X gets an entry apart from both shifted ones.
TEST(Binding, TimeShiftedReferencesAreEntriesOfTheirOwn) {
    ParseOptions options;
    options.timeShiftCalls = true;
    ParsedScript parsed("r = TimeShift(X, 1:00) + TimeShift(X, 2:00) + TimeShift(R:F, -0.5) + X", options);
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    EXPECT_EQ(parsed.usages(),
              "{}:{X},0.0416667:Input {}:{X},0.0833333:Input {R}:{F},-0.5:Input X:Input r:Output");
    const ParameterEntry* first = parsed.context().parameters;
    EXPECT_STREQ(first->recordName, "");
    EXPECT_STREQ(first->fieldName, "X");
    EXPECT_DOUBLE_EQ(first->timeOffset, 1.0 / 24);
}

TEST(Binding, NamingModeRewritesDotsOnlyOutsideSimpleCalculations) {
    ParseOptions run;
    run.keltrax = true;
    run.simpleCalc = false;
    ParsedScript renamed("P.Q.R = 1", run);
    ASSERT_EQ(renamed.result(), Success) << renamed.message();
    EXPECT_EQ(renamed.usages(), "P_Q_R:Output");
    EXPECT_EQ(renamed.tree(), "(Comma (Assign P_Q_R 1))");
    EXPECT_EQ(renamed.host().parameterRequests, std::vector<std::string>{"P_Q_R"});

    // The simpleCalc option is left at its default here, and the dots stay although the naming
    // mode is on. The host is not asked for a parameter in this case either.
    ParseOptions simple;
    simple.keltrax = true;
    ParsedScript kept("P.Q.R = 1", simple);
    EXPECT_EQ(kept.usages(), "P.Q.R:Output");
    EXPECT_TRUE(kept.host().parameterRequests.empty());
}

// Six references make three requests: B finds the entry of b, and the second line meets two known
// names. The requests come in binding order, so a follows the parts of its value.
TEST(Binding, AsksTheHostOnceForEachNewEntry) {
    ParseOptions run;
    run.simpleCalc = false;
    ParsedScript parsed("a = b + B + c:d\nb = a", run);
    ASSERT_EQ(parsed.result(), Success) << parsed.message();
    EXPECT_EQ(parsed.host().parameterRequests, (std::vector<std::string>{"b", "{c}:{d}", "a"}));
    for (const ParameterEntry* e = parsed.context().parameters; e != nullptr; e = e->next) {
        EXPECT_NE(e->hostParameter, nullptr) << e->name;
    }
}

TEST(Binding, AHostRefusalIsAnInvalidParameterAtTheNode) {
    ParseOptions run;
    run.simpleCalc = false;
    run.refuse = "{x y}:{z}";
    ParsedScript parsed("a = 1\n\nb = {x y}:z + w", run);
    // Parsing stops at the refusal, so neither w nor b gets an entry, and the refused one was made
    // but not yet marked as read.
    EXPECT_EQ(parsed.result(), InvalidParameter);
    EXPECT_EQ(parsed.message(),
              "Invalid parameter: {x y}:{z} (Error getting parameter \"{x y}:{z}\") at line 3");
    // At the reference: the record name, the colon or the field name, not the assignment.
    EXPECT_GE(parsed.position(), 11) << parsed.position();
    EXPECT_LE(parsed.position(), 17) << parsed.position();
    // The entries made before the error stay in the table and are released with it.
    EXPECT_EQ(parsed.usages(), "a:Output {x y}:{z}:Unclassified");
}

struct ErrorCase {
    const char* script;
    Errors code;
    const char* message;
};

class BindingErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BindingErrors, RaiseTheExactMessage) {
    ParsedScript parsed(GetParam().script);
    EXPECT_EQ(parsed.result(), GetParam().code);
    EXPECT_EQ(parsed.message(), GetParam().message);
}

// After the dot a plain name is needed: neither a bracket nor a name joined to another by a colon
// will do. A call or a constant to the left of the equals sign is reported as the thing found
// where a parameter belongs.
INSTANTIATE_TEST_SUITE_P(
    Errors, BindingErrors,
    ::testing::Values(
        ErrorCase{"r = obj.(1)", PropertyNameExpected, "Name expected for object property at line 1"},
        ErrorCase{"r = obj.a:b", PropertyNameExpected, "Name expected for object property at line 1"},
        ErrorCase{"f(1) = 2", Expecting, "Expecting parameter, found \"function call\" at line 1"},
        ErrorCase{"\"s\" = 2", Expecting, "Expecting parameter, found character constant \"s\" at line 1"}));

}  // namespace
