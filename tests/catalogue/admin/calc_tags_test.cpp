// Calculation tags: created with their settings and script lines, updated in place, read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "admin_support.h"
#include "calc_support.h"
#include "zentrel/zentrel.h"
#include "platform/stand_in_settings.h"

namespace admin {
namespace {

// Id of the first record created after a load. Tests that create again reset and load first, so
// that their checks can go on using this id.
constexpr int32_t kFirstFree = 2000;
constexpr int32_t kCalc1 = 1100;
constexpr const char* kNoServer = "Failed connect to server.";
constexpr const char* kNoDefinition =
    "Definition record QX_CalcDef is not found, Tessora server does not support this feature.";

// Makes a table row out of the default Calc with one change, so that each case departs from a
// valid calculation only in what its lambda sets.
template <class Change>
Calc calcWith(Change change) {
    Calc calc;
    change(calc);
    return calc;
}

// Script lines are numbered from 1, so the first is stored under kLines + 1.
std::string line(int32_t record, int32_t i) { return stored(record, tag::kLines + i); }

using CreateCalcTagTest = AdminTest;

TEST_F(CreateCalcTagTest, WritesSettingsThenScript) {
    EXPECT_EQ(createCalc({}), Answer::empty());
    // Asserted rather than expected, because everything below reads the record under this fixed
    // id.
    ASSERT_EQ(recordOf("CALC9"), kFirstFree);
    // Starts false so that the true below can only come from exists().
    bool usable = false;
    EXPECT_TRUE(exists(kFirstFree, &usable));
    EXPECT_TRUE(usable);
    // The format is stored as a number, 300, though reading a calculation back gives a name such
    // as F1. The plant area is likewise stored as 1 and read back as text.
    EXPECT_EQ(stored(kFirstFree, tag::kValueFormat), "300");
    EXPECT_EQ(stored(kFirstFree, tag::kStepped), "YES");
    EXPECT_EQ(stored(kFirstFree, tag::kDescription), "Hourly mean");
    EXPECT_EQ(stored(kFirstFree, tag::kGraphMinimum), "12.5");
    EXPECT_EQ(stored(kFirstFree, tag::kGraphMaximum), "99.75");
    EXPECT_EQ(stored(kFirstFree, tag::kPlantArea), "1");
    EXPECT_EQ(stored(kFirstFree, tag::kUnits), "kg/h");
    EXPECT_EQ(stored(kFirstFree, tag::kLineCount), "1");
    EXPECT_EQ(line(kFirstFree, 1), "A = 1");
    // Format, stepped, then through the map (each field's number first): description, graph
    // minimum and maximum, plant area, units; then the script.
    const std::vector<std::string> log = loggedOperations();
    // Drops the lookups and the creation that come before the first value written. If nothing was
    // written, both iterators are the end and the comparison fails on an empty list.
    const std::vector<std::string> writes(std::find(log.begin(), log.end(), "WDBVALS"), log.end());
    EXPECT_EQ(writes, (std::vector<std::string>{"WDBVALS", "WDBASCII", "DB2SHRT", "WDBVALS",
                                                "DB2SHRT", "DUBL2DB", "DB2SHRT", "DUBL2DB",
                                                "DB2SHRT", "WDBASCII", "DB2SHRT", "WDBASCII",
                                                "SHRT2DB", "CHBF2DB"}));
}

// Lines of 80 characters, the last filled up with zero bytes; read back joined, without the
// trailing blanks.
TEST_F(CreateCalcTagTest, ScriptIsStoredInLinesOf80AndReadsBack) {
    // The blank is the 80th character and Z starts the second line. Only blanks at the end of the
    // whole script may go; trimming each line would join the neighbours and lose this one.
    const std::string blankAtEndOfLine = scriptOf(79) + " " + "Z";
    const struct {
        std::string script;
        const char* lines;
        std::string readBack;
    } cases[] = {
        {"", "0", ""},
        {scriptOf(80), "1", scriptOf(80)},
        {scriptOf(81), "2", scriptOf(81)},
        {blankAtEndOfLine, "2", blankAtEndOfLine},
        {"A = 1   ", "1", "A = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A fresh server for each case: CALC9 must not exist yet, and the call count below has to
        // start at zero.
        TessoraStandInReset();
        load();
        Calc calc;
        calc.script = c.script;
        ASSERT_EQ(createCalc(calc), Answer::empty());
        EXPECT_EQ(stored(kFirstFree, tag::kLineCount), c.lines);
        // One CHBF2DB call goes out for each line: none for the empty script, one for 80
        // characters, two for 81.
        EXPECT_EQ(TessoraStandInCallCount("CHBF2DB"), std::stoi(c.lines));
        EXPECT_EQ(readCalc("CALC9").script, c.readBack);
    }
}

// 81 characters are 80 and one more, so the second line reads back as a single character with none
// of its fill showing.
TEST_F(CreateCalcTagTest, LastLineHoldsWhatIsLeft) {
    Calc calc;
    calc.script = scriptOf(81);
    ASSERT_EQ(createCalc(calc), Answer::empty());
    EXPECT_EQ(line(kFirstFree, 1), scriptOf(80));
    EXPECT_EQ(line(kFirstFree, 2), "c");
}

// The missing map is no failure: the answer is empty and the record stays. Even the format and the
// stepped flag, which are otherwise written before the map is used, are left out.
TEST_F(CreateCalcTagTest, DefinitionWithoutMapGetsNothingWritten) {
    Calc calc;
    calc.definition = "BareCalcDef";
    EXPECT_EQ(createCalc(calc), Answer::empty());
    EXPECT_TRUE(exists(recordOf("CALC9")));
    for (const char* write : {"WDBVALS", "WDBASCII", "SHRT2DB", "DUBL2DB", "CHBF2DB"}) {
        EXPECT_EQ(TessoraStandInCallCount(write), 0) << write;
    }
}

// A message from the writer means no record is left, though some fields were written.
TEST_F(CreateCalcTagTest, WriterMessageDeletesTheRecord) {
    const struct {
        const char* what;
        const char* failing;  // the call made to fail with code -2, or null
        // Which call of that operation fails. The second CHBF2DB fails when one of the three lines
        // of a 200-character script (80, 80 and 40) is already stored.
        int32_t nth;
        Calc calc;
        // The code whose message must be the answer. Where no call is made to fail, the Calc
        // itself provokes it.
        int16_t code;
    } cases[] = {
        {"stepped", "WDBASCII", 1, {}, -2},
        {"a line after the first", "CHBF2DB", 2,
         calcWith([](Calc& c) { c.script = scriptOf(200); }), -2},
        {"empty value format", nullptr, 0, calcWith([](Calc& c) { c.valueFormat = ""; }), -3},
        {"description too wide", nullptr, 0,
         calcWith([](Calc& c) { c.description = std::string(21, 'd'); }), -9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TessoraStandInReset();
        load();
        if (c.failing != nullptr) TessoraStandInFail(c.failing, c.nth, TESSORA_FAULT_STATUS, -2);
        EXPECT_EQ(createCalc(c.calc), Answer::message(messageOf(c.code)));
        // Checked by name and by id, since neither may lead to a leftover record.
        EXPECT_EQ(recordOf("CALC9"), 0);
        EXPECT_FALSE(exists(kFirstFree));
        EXPECT_EQ(TessoraStandInCallCount("DELETREC"), 1);
    }
    // A record that cannot be deleted again is not left unreported.
    TessoraStandInReset();
    load();
    // Both faults are armed together: the first makes the writer report a message, the second then
    // hits the deletion which that message sets off.
    TessoraStandInFail("WDBASCII", 1, TESSORA_FAULT_STATUS, -2);
    TessoraStandInFail("DELETREC", 1, TESSORA_FAULT_STATUS, -2);
    EXPECT_EQ(createCalc({}),
              Answer::message(messageOf(-2) + " The new record could not be deleted."));
    EXPECT_TRUE(exists(kFirstFree));
    // The stepped flag's failure did not stop the writing.
    TessoraStandInReset();
    load();
    TessoraStandInFail("WDBASCII", 1, TESSORA_FAULT_STATUS, -2);
    // The answer is of no interest here. The script's only line being sent shows that writing went
    // on after the flag had failed, even though the record is deleted afterwards.
    createCalc({});
    EXPECT_EQ(TessoraStandInCallCount("CHBF2DB"), 1);
}

TEST_F(CreateCalcTagTest, FailuresBeforeARecordIsMade) {
    const struct {
        const char* what;
        const char* failing;
        int32_t kind;
        Calc calc;
        // The whole text expected, because most of these failures have fixed wording. Code -2 from
        // DaSetDefaultServer becomes the connection text, while the same code from CREATEREC comes
        // out as the client library's message.
        std::string answer;
    } cases[] = {
        {"unknown node", nullptr, 0, calcWith([](Calc& c) { c.node = "ELSEWHERE"; }), kNoServer},
        {"default server refused", "DaSetDefaultServer", TESSORA_FAULT_STATUS, {}, kNoServer},
        {"definition not found", nullptr, 0,
         calcWith([](Calc& c) { c.definition = "NoSuchDef"; }), kNoDefinition},
        {"name too long", nullptr, 0, calcWith([](Calc& c) { c.name = std::string(61, 'N'); }),
         "Calculation name too long"},
        {"no free id", "NXTFREE", TESSORA_FAULT_NO_VALUE, {}, "No free record ID."},
        {"other creation code", "CREATEREC", TESSORA_FAULT_STATUS, {}, messageOf(-2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TessoraStandInReset();
        load();
        if (c.failing != nullptr) TessoraStandInFail(c.failing, 1, c.kind, -2);
        EXPECT_EQ(createCalc(c.calc), Answer::message(c.answer));
        // MAKUSABL is the step after creation, so a count of zero shows that each case stopped
        // before it.
        EXPECT_EQ(TessoraStandInCallCount("MAKUSABL"), 0);
    }
}

// Differs from a writer message, after which the record is deleted. MAKUSABL comes before the
// first value written, so its failure has to be remembered while the fields and the script are
// still stored, and answered at the end.
TEST_F(CreateCalcTagTest, RecordThatCannotBeMadeUsableIsWrittenAndReported) {
    TessoraStandInFail("MAKUSABL", 1, TESSORA_FAULT_STATUS, -2);
    EXPECT_EQ(createCalc({}), Answer::message(messageOf(-2)));
    // Starts true so that the false below must have been filled in by exists().
    bool usable = true;
    EXPECT_TRUE(exists(kFirstFree, &usable));
    EXPECT_FALSE(usable);
    EXPECT_EQ(line(kFirstFree, 1), "A = 1");
}

TEST_F(CreateCalcTagTest, MissingGraphLimitsCountAsZero) {
    Calc calc;
    // Withholds both limits, so the default 12.5 and 99.75 must not turn up in the record.
    calc.limitsGiven = false;
    EXPECT_EQ(createCalc(calc), Answer::empty());
    EXPECT_EQ(stored(kFirstFree, tag::kGraphMinimum), "0");
    EXPECT_EQ(stored(kFirstFree, tag::kGraphMaximum), "0");
}

TEST_F(CreateCalcTagTest, RequiredTextMissing) {
    std::vector<Calc> cases(4);
    cases[0].node = "";
    cases[1].definition = "";
    cases[2].name = "";
    // An argument that is not text is treated like an empty one.
    cases[3].definition = Arg::integer();
    for (const Calc& calc : cases) {
        EXPECT_EQ(createCalc(calc), Answer::message("Node Name and calculation name required."));
    }
    // The arguments are checked before the client library is called at all.
    EXPECT_EQ(TessoraStandInCallCount("*"), 0);
}

using UpdateCalcTagTest = AdminTest;

TEST_F(UpdateCalcTagTest, RewritesSettingsAndScriptInPlace) {
    Calc calc;
    calc.name = "CALC1";
    // 170 characters take three lines (80, 80 and 10) where CALC1 had one, so the update also has
    // to raise the line count.
    calc.script = scriptOf(170);
    EXPECT_EQ(updateCalc(calc), Answer::empty());
    const ReadBack read = readCalc("CALC1");
    EXPECT_EQ(read.answer, Answer::empty());
    EXPECT_EQ(read.description, "Hourly mean");
    // CALC1 is loaded with F2 and NO, so F1 and YES can only come from the update.
    EXPECT_EQ(read.valueFormat, "F1");
    EXPECT_EQ(read.stepped, "YES");
    EXPECT_EQ(read.script, scriptOf(170));
    EXPECT_EQ(stored(kCalc1, tag::kLineCount), "3");
}

// Nothing checks the record is a calculation: the writer goes through the map of the
// record's own definition until a field that definition lacks.
TEST_F(UpdateCalcTagTest, WritesThroughTheRecordsOwnDefinition) {
    Calc calc;
    calc.name = "P1";
    // Unlike a failed creation, a failed update undoes nothing. The description and the limit stay
    // written, 12.5 having become 12 in P1's integer field, and the script is never reached.
    EXPECT_EQ(updateCalc(calc), Answer::message(messageOf(-7)));
    EXPECT_EQ(stored(1000, tag::kDescription), "Hourly mean");
    EXPECT_EQ(stored(1000, tag::kLimit), "12");
    EXPECT_EQ(TessoraStandInCallCount("CHBF2DB"), 0);
}

TEST_F(UpdateCalcTagTest, UnknownRecordAndMissingTexts) {
    Calc calc;
    calc.name = "NOSUCH";
    EXPECT_EQ(updateCalc(calc), Answer::message("No calculation record."));
    std::vector<Calc> missing(3);
    missing[0].node = "";
    missing[1].name = "";
    missing[2].node = Arg::integer();
    // The lookup of NOSUCH above did call the client library. Its calls must leave the log for the
    // count below to cover the missing texts alone.
    TessoraStandInClearLog();
    for (const Calc& c : missing) {
        // Creation answers with "Node Name" and this export with "Node name"; the tests compare
        // the exact text. The definition is not among the texts tested as required here.
        EXPECT_EQ(updateCalc(c), Answer::message("Node name and calculation name required."));
    }
    EXPECT_EQ(TessoraStandInCallCount("*"), 0);
}

using ReadCalcTagFieldsTest = AdminTest;

TEST_F(ReadCalcTagFieldsTest, ReadsEverySettingAndTheScript) {
    const ReadBack read = readCalc("CALC1");
    EXPECT_EQ(read.answer, Answer::empty());
    EXPECT_EQ(read.description, "Mean flow.");
    EXPECT_EQ(read.graphMinimum, "-1.5");
    EXPECT_EQ(read.graphMaximum, "40.25");
    EXPECT_EQ(read.stepped, "NO");
    EXPECT_EQ(read.valueFormat, "F2");
    EXPECT_EQ(read.plantArea, "South");
    EXPECT_EQ(read.units, "m3/h");
    // The line break is part of the stored text: CALC1 keeps both statements in one script line.
    EXPECT_EQ(read.script, "A = 1\nB = 2");
}

TEST_F(ReadCalcTagFieldsTest, GraphLimitsTakeTheUsersDecimalSeparator) {
    StandInSetUserDecimalSeparator(",");
    const ReadBack read = readCalc("CALC1");
    EXPECT_EQ(read.graphMinimum, "-1,5");
    EXPECT_EQ(read.graphMaximum, "40,25");
    // Only the two limits are converted; the full stop in a text field must stay.
    EXPECT_EQ(read.description, "Mean flow.");
}

// The fields are read in order; the first that fails is named, the ones before it are filled
// and the rest left as they were.
TEST_F(ReadCalcTagFieldsTest, FieldThatCannotBeReadIsNamed) {
    const char* const messages[] = {"Error read description.", "Error read graph minimum.",
                                    "Error read graph maximum.", "Error read Stepped.",
                                    "Error read value format.", "Error read plant area.",
                                    "Error read units."};
    // The number serves twice, as the RDBASCII call that fails and as the position in both lists.
    // Reading the fields in another order means reordering the messages and the outs as well.
    for (int32_t failing = 1; failing <= 7; ++failing) {
        SCOPED_TRACE(failing);
        TessoraStandInFail("RDBASCII", failing, TESSORA_FAULT_STATUS, -2);
        const ReadBack read = readCalc("CALC1");
        EXPECT_EQ(read.answer, Answer::message(messages[failing - 1]));
        const std::string outs[] = {read.description, read.graphMinimum, read.graphMaximum,
                                    read.stepped,     read.valueFormat,  read.plantArea,
                                    read.units,       read.script};
        for (int32_t i = 1; i <= 8; ++i) {
            // "<type 0>" stands for an out value still VT_EMPTY. With the third read failing,
            // values 1 and 2 are filled and 3 to 8 are untouched, the script included.
            EXPECT_EQ(outs[i - 1] == "<type 0>", i >= failing) << "out value " << i;
        }
        // Reading changes nothing on the server, so no reload is needed, only the removal of this
        // fault before the next one is set.
        TessoraStandInClearFaults();
    }
}

TEST_F(ReadCalcTagFieldsTest, ScriptLineThatCannotBeReadIsReported) {
    Calc calc;
    calc.script = scriptOf(200);
    ASSERT_EQ(createCalc(calc), Answer::empty());
    // Seven settings are read first, so the script's lines are reads 8, 9 and 10.
    TessoraStandInFail("RDBASCII", 9, TESSORA_FAULT_STATUS, -2);  // the second line
    const ReadBack read = readCalc("CALC9");
    EXPECT_EQ(read.answer, Answer::message(messageOf(-2)));
    EXPECT_EQ(read.units, "kg/h");
    // The first line was read without trouble, but a script is handed over whole or not at all.
    // The settings read before it stay filled.
    EXPECT_EQ(read.script, "<type 0>");
}

TEST_F(ReadCalcTagFieldsTest, ScriptIsCutTo32767Characters) {
    Calc calc;
    calc.script = scriptOf(33000);
    ASSERT_EQ(createCalc(calc), Answer::empty());
    // 32767 characters end 47 into the 410th line (409 * 80 = 32720), so the cut falls inside a
    // line and not at its end.
    EXPECT_EQ(readCalc("CALC9").script, scriptOf(32767));
}

// Lengths the client library reports beyond the 80-byte buffer are kept to it.
TEST_F(ReadCalcTagFieldsTest, ReportedLengthsAreKeptToTheBuffer) {
    Calc calc;
    calc.script = scriptOf(100);
    ASSERT_EQ(createCalc(calc), Answer::empty());
    // A length of 500 must neither carry the reader past its buffer nor add anything to the text:
    // the 100 characters still come back as 80 and 20.
    TessoraStandInFail("RDBASCII", 0, TESSORA_FAULT_LENGTH, 500);
    const ReadBack read = readCalc("CALC9");
    EXPECT_EQ(read.answer, Answer::empty());
    EXPECT_EQ(read.description, "Hourly mean");
    EXPECT_EQ(read.script, scriptOf(100));
}

TEST_F(ReadCalcTagFieldsTest, OutValuesAreOverwrittenNotReleased) {
    Value node(kNode), name("CALC1"), description(Arg("kept by the caller")), other;
    // The export overwrites the VARIANT without freeing the string in it, so this pointer is the
    // only way left to release it. If the export began to free old values, the SysFreeString below
    // would free the string twice.
    const BSTR held = description.get()->bstrVal;
    // Out values the caller does not want may be null; they are skipped and the others still
    // filled.
    const VARIANT answer = ReadCalcTagFields(node.get(), nullptr, name.get(), description.get(),
                                             nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, other.get());
    EXPECT_EQ(answer.vt, VT_EMPTY);
    EXPECT_EQ(textOf(*description), "Mean flow.");
    EXPECT_EQ(textOf(*other), "A = 1\nB = 2");
    SysFreeString(held);  // still the caller's to free
}

TEST_F(ReadCalcTagFieldsTest, UnknownRecordAndMissingTexts) {
    EXPECT_EQ(readCalc("NOSUCH").answer, Answer::message("Error read record id."));
    TessoraStandInClearLog();
    for (const auto& [node, name] : std::vector<std::pair<Arg, Arg>>{
             {"", "CALC1"}, {kNode, ""}, {kNode, Arg::integer()}}) {
        // The pairs hold the node first, but readCalc takes the name first.
        EXPECT_EQ(readCalc(name, node).answer,
                  Answer::message("Node name and record name required."));
    }
    EXPECT_EQ(TessoraStandInCallCount("*"), 0);
}

}  // namespace
}  // namespace admin
