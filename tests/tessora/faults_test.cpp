// Injected faults (a status code, "no value", a different length), which calls they answer,
// and the call log.
#include <cstring>
#include <functional>

#include "stand_in_support.h"

namespace stand_in {
namespace {

// One fault and the answer a single call gives under it. The call is kept as a function that
// returns its outputs as text, so operations with quite different parameters share one test. Its
// helpers preset their outputs to recognisable values, which makes an output the call left alone
// visible in the text.
struct FaultCase {
    const char* operation;
    int32_t kind;
    int32_t value;
    std::function<std::string()> call;  // what the call answered
    const char* answer;
    int32_t fired = 1;  // a length fault passes over a call that reports no length
};

// StandInTest already brings the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second base.
class FaultKinds : public StandInTest, public ::testing::WithParamInterface<FaultCase> {};

// The fault is set for the first matching call and must be in place before c.call(). The log is
// cleared after the load, so the count of 1 covers this call alone. The call is counted even where
// the fault passes over it.
TEST_P(FaultKinds, AnswerAsChosen) {
    load(kPlant);
    TessoraStandInClearLog();
    const FaultCase& c = GetParam();
    ASSERT_EQ(TessoraStandInFail(c.operation, 1, c.kind, c.value), 0);
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(TessoraStandInFaultsFired(), c.fired);
    EXPECT_EQ(TessoraStandInCallCount(c.operation), 1);
}

// Shares its name with the status variable used in many tests. The helpers below call theirs
// status, because a local st would hide this function.
std::string st(const ERRSTAT& status) { return "st=" + std::to_string(status.err); }

// The value starts at 5. A status fault leaves it there, giving "st=-77 5", while "no value"
// overwrites it with the type's smallest number, or with 0 for a record id.
template <typename Integer>
std::string integer(void (*read)(int32_t, int32_t, Integer*, ERRSTAT*), int32_t tag) {
    Integer value = 5;
    ERRSTAT status{};
    read(kTank1, tag, &value, &status);
    return st(status) + " " + std::to_string(value);
}

// Reads three fields packed without gaps: 2 bytes for length -3, 4 for -1 and 4 of text, together
// the 10 bytes of the buffer. The second number starts at offset 2, so the parts are copied out
// and not read through a cast pointer.
std::string values() {
    const int32_t tags[] = {kLevel, kFormat, kDescription}, lengths[] = {-3, -1, 4};
    char buffer[10];
    int32_t errorIndex = -1;
    ERRSTAT status{};
    RDBVALS(kTank1, 3, tags, lengths, buffer, &errorIndex, &status);
    int16_t level = 0;
    int32_t format = 0;
    std::memcpy(&level, buffer, 2);
    std::memcpy(&format, buffer + 2, 4);
    return st(status) + " " + std::to_string(level) + " " + std::to_string(format) + " '" +
           std::string(buffer + 6, 4) + "'";
}

// Prints a fixed 12 characters, because a length fault may report 200 for a buffer of 80. For a
// length of 0 or -1 the buffer is not looked at, since the call may not have filled it.
std::string text() {
    char buffer[80];
    int16_t length = -1;
    ERRSTAT status{};
    RDBASCII(kTank1, kDescription, buffer, 80, &length, &status);
    return st(status) + " " + std::to_string(length) +
           (length > 0 ? " '" + std::string(buffer, 12) + "'" : "");
}

// There is room for 10 ids, and a length fault can report 11. Only the count and the cursor are
// printed, so the answer never indexes ids by a false count.
std::string list() {
    int32_t cursor = 0, count = -1, ids[10];
    GETRECORDLIST_LNAME(2, kTankDef, 0, 1, 0, nullptr, 10, &cursor, ids, 0, 0, 0, &count);
    return "count=" + std::to_string(count) + " cursor=" + std::to_string(cursor);
}

// Prints five characters whatever the length says: "3 'TANK1'" shows that the fault changes the
// length and not the text.
std::string name() {
    int32_t record = kTank1;
    char buffer[64];
    int16_t length = 0;
    GETNAMDB_LNAME(&record, buffer, &length);
    return std::to_string(length) + " '" + std::string(buffer, 5) + "'";
}

std::string added() {
    ERRSTAT status{};
    const int16_t handle = DaAddServer("OTHER 200 /ALIAS=OTHER__AC /FATAL /T=5", &status);
    return st(status) + " " + std::to_string(handle);
}

// Looks at the record through a test hook instead of the call's own answer. Under "no value" the
// status is 0 and yet no record exists, so a caller cannot tell from the status alone.
std::string created() {
    ERRSTAT status{};
    CREATEREC(2000, kTankDef, "TANK3", 5, &status);
    return st(status) +
           " exists=" + std::to_string(TessoraStandInRecordExists("PLANT", 2000, nullptr));
}

// The same for a write: level is read back by a hook and is still 42, not 9, although the status
// is 0.
std::string written() {
    ERRSTAT status{};
    LONG2DB(kTank1, kLevel, 9, &status);
    char level[16];
    TessoraStandInFieldText("PLANT", kTank1, kLevel, level, sizeof level);
    return st(status) + " " + level;
}

// The text is printed up to its ending zero and not by length, which the fault sets to 500 for a
// buffer of 78.
std::string message() {
    const ERRSTAT code{-2, 0, {0, 0}};
    char buffer[78];
    int16_t length = -1;
    ERRMESS(&code, buffer, &length);
    return std::to_string(length) + " '" + std::string(buffer) + "'";
}

// This call has no status block, so a status fault arrives in its first output: 9 in place of the
// preset -9.
std::string version() {
    int32_t value = -9, major = 0, minor = 0;
    char buffer[128] = "x";
    GETDBVERSION(&value, &major, &minor, buffer, 128);
    return std::to_string(value) + " " + std::to_string(major) + "." + std::to_string(minor);
}

// Takes the field information from offset 20 of the block. Under "no value" it is the smallest
// int32_t, so a check for nonzero alone would accept it.
std::string block() {
    uint8_t info[120];
    int32_t out = -1, fieldInfo = 0;
    ERRSTAT status{};
    FIELDDEFNINFO(kTank1, kValue, -1, info, &out, &status);
    std::memcpy(&fieldInfo, info + 20, 4);
    return st(status) + " " + std::to_string(fieldInfo) + " " + std::to_string(out);
}

// With no status block either, a status fault comes back as the id itself, here 5000, and "no
// value" as 0.
std::string freeId() {
    int32_t id = 2000;
    NXTFREE(0, &id);
    return std::to_string(id);
}

std::string decoded() {
    int32_t record = -1;
    ERRSTAT status{};
    DECODNAM("TANK1", 5, &record, &status);
    return st(status) + " " + std::to_string(record);
}

// The reported length of 700 exceeds the 600 bytes given, so six characters, the length of
// "Manual", are printed instead.
std::string integerText() {
    char buffer[600];
    int16_t length = -1;
    ERRSTAT status{};
    I2ASCIIDB(kTank1, kMode, 1, buffer, 600, &length, &status);
    return st(status) + " " + std::to_string(length) + " '" + std::string(buffer, 6) + "'";
}

// A status fault gives the chosen code, "no value" a good status with empty outputs, and a length
// fault true data with a false length. DB2SHRT reports no length, so its length case expects the
// ordinary 42 and no fault fired.
INSTANTIATE_TEST_SUITE_P(
    Plant, FaultKinds,
    ::testing::Values(
        FaultCase{"DB2SHRT", TESSORA_FAULT_STATUS, -77,
                  [] { return integer<int16_t>(DB2SHRT, kLevel); }, "st=-77 5"},
        FaultCase{"DB2SHRT", TESSORA_FAULT_NO_VALUE, 0,
                  [] { return integer<int16_t>(DB2SHRT, kLevel); }, "st=0 -32768"},
        FaultCase{"DB2LONG", TESSORA_FAULT_NO_VALUE, 0,
                  [] { return integer<int32_t>(DB2LONG, kLevel); }, "st=0 -2147483648"},
        FaultCase{"DB2REID", TESSORA_FAULT_NO_VALUE, 0,
                  [] { return integer<int32_t>(DB2REID, kFormat); }, "st=0 0"},
        FaultCase{"DB2SHRT", TESSORA_FAULT_LENGTH, 3,
                  [] { return integer<int16_t>(DB2SHRT, kLevel); }, "st=0 42", 0},
        FaultCase{"RDBVALS", TESSORA_FAULT_NO_VALUE, 0, values, "st=0 -32768 0 '    '"},
        FaultCase{"RDBASCII", TESSORA_FAULT_LENGTH, 200, text, "st=0 200 'Tank one    '"},
        FaultCase{"RDBASCII", TESSORA_FAULT_NO_VALUE, 0, text, "st=0 0"},
        FaultCase{"RDBASCII", TESSORA_FAULT_STATUS, -4, text, "st=-4 -1"},
        FaultCase{"GETRECORDLIST_LNAME", TESSORA_FAULT_NO_VALUE, 0, list, "count=0 cursor=0"},
        FaultCase{"GETRECORDLIST_LNAME", TESSORA_FAULT_LENGTH, 11, list, "count=11 cursor=1001"},
        FaultCase{"GETRECORDLIST_LNAME", TESSORA_FAULT_STATUS, -1, list, "count=-1 cursor=0"},
        FaultCase{"GETNAMDB_LNAME", TESSORA_FAULT_LENGTH, 3, name, "3 'TANK1'"},
        FaultCase{"DaAddServer", TESSORA_FAULT_STATUS, -5, added, "st=-5 0"},
        FaultCase{"DaAddServer", TESSORA_FAULT_NO_VALUE, 0, added, "st=0 0"},
        FaultCase{"CREATEREC", TESSORA_FAULT_STATUS, -10, created, "st=-10 exists=0"},
        FaultCase{"CREATEREC", TESSORA_FAULT_NO_VALUE, 0, created, "st=0 exists=0"},
        FaultCase{"LONG2DB", TESSORA_FAULT_NO_VALUE, 0, written, "st=0 42"},
        FaultCase{"ERRMESS", TESSORA_FAULT_LENGTH, 500, message, "500 'No record has that id'"},
        FaultCase{"GETDBVERSION", TESSORA_FAULT_STATUS, 9, version, "9 0.0"},
        FaultCase{"GETDBVERSION", TESSORA_FAULT_NO_VALUE, 0, version, "0 -2147483648.-2147483648"},
        FaultCase{"FIELDDEFNINFO", TESSORA_FAULT_NO_VALUE, 0, block, "st=0 -2147483648 0"},
        FaultCase{"NXTFREE", TESSORA_FAULT_NO_VALUE, 0, freeId, "0"},
        FaultCase{"NXTFREE", TESSORA_FAULT_STATUS, 5000, freeId, "5000"},
        FaultCase{"DECODNAM", TESSORA_FAULT_NO_VALUE, 0, decoded, "st=0 0"},
        FaultCase{"I2ASCIIDB", TESSORA_FAULT_LENGTH, 700, integerText, "st=0 700 'Manual'"}));

class Faults : public StandInTest {
protected:
    // Repeats the same read and joins the answers in order, so the position in the text shows
    // which call a fault has hit.
    std::string levels(int calls) {
        std::string answers;
        for (int i = 0; i < calls; ++i) {
            answers += (i > 0 ? " " : "") + integer<int16_t>(DB2SHRT, kLevel);
        }
        return answers;
    }
};

// A count of 2 hits the second match alone, and 0 hits each match. "DB2*" covers DB2SHRT and
// DB2LONG but not DECODNAM. The three faults fired are the two short reads and the long one; the
// earlier fault is missing from the total because clearing also resets it.
TEST_F(Faults, FailTheNthMatchingCallOrEveryOne) {
    load(kPlant);
    TessoraStandInFail("DB2SHRT", 2, TESSORA_FAULT_STATUS, -1);
    EXPECT_EQ(levels(3), "st=0 42 st=-1 5 st=0 42");
    TessoraStandInClearFaults();
    TessoraStandInFail("DB2*", 0, TESSORA_FAULT_NO_VALUE, 0);
    EXPECT_EQ(levels(2), "st=0 -32768 st=0 -32768");
    EXPECT_EQ(integer<int32_t>(DB2LONG, kLevel), "st=0 -2147483648");
    EXPECT_EQ(decoded(), "st=0 1000");
    EXPECT_EQ(TessoraStandInFaultsFired(), 3);
}

// Each fault counts matches for itself, including a call that another fault answers. The first
// short read is match 1 for "*", the long read is match 2 though the DB2LONG fault answers it, and
// the next short read is match 3 and gets -7.
TEST_F(Faults, CountTheirOwnMatchesAndTheFirstSetAnswers) {
    load(kPlant);
    TessoraStandInClearLog();
    TessoraStandInFail("*", 3, TESSORA_FAULT_STATUS, -7);
    TessoraStandInFail("DB2LONG", 1, TESSORA_FAULT_STATUS, -8);
    EXPECT_EQ(levels(1), "st=0 42");
    EXPECT_EQ(integer<int32_t>(DB2LONG, kLevel), "st=-8 5");
    EXPECT_EQ(levels(2), "st=-7 5 st=0 42");
    EXPECT_EQ(TessoraStandInFaultsFired(), 2);
}

// The short read neither fires the fault nor uses up its single match, so the fault is still
// waiting when RDBASCII, which reports a length, is called.
TEST_F(Faults, OfLengthAnswerOnlyCallsThatReportALength) {
    load(kPlant);
    TessoraStandInFail("*", 1, TESSORA_FAULT_LENGTH, 5);
    EXPECT_EQ(levels(1), "st=0 42");
    EXPECT_EQ(TessoraStandInFaultsFired(), 0);
    EXPECT_EQ(text(), "st=0 5 'Tank one    '");
    EXPECT_EQ(TessoraStandInFaultsFired(), 1);
}

// An unknown kind, a negative count and a null operation are each refused with -1. The read before
// the clearing does fire a fault, so the 0 afterwards shows that the total is reset along with the
// faults.
TEST_F(Faults, OfUnknownKindsAreRefusedAndClearingForgetsThem) {
    load(kPlant);
    EXPECT_EQ(TessoraStandInFail("DB2SHRT", 1, 4, 0), -1);
    EXPECT_EQ(TessoraStandInFail("DB2SHRT", -1, TESSORA_FAULT_STATUS, 0), -1);
    EXPECT_EQ(TessoraStandInFail(nullptr, 0, TESSORA_FAULT_STATUS, 0), -1);
    TessoraStandInFail("DB2SHRT", 0, TESSORA_FAULT_STATUS, -1);
    levels(1);
    TessoraStandInClearFaults();
    EXPECT_EQ(TessoraStandInFaultsFired(), 0);
    EXPECT_EQ(levels(1), "st=0 42");
}

class CallLog : public StandInTest {};

// Texts are logged in quotes with quotes and control characters escaped, tags as decimal numbers,
// and the filter as a list. The cursor appears with the value it had on entry. The nine characters
// passed to WDBASCII include the line break, logged as \x0A.
TEST_F(CallLog, HoldsEachCallWithItsArgumentsAndCountsThem) {
    load(kPlant);
    TessoraStandInClearLog();
    decoded();
    // Passing no status block is misuse, but the call is still logged and counted like the others.
    WDBASCII(kTank1, kDescription, "say \"hi\"\n", 9, 0, nullptr);
    const int32_t filter[9] = {0, 0, 0, 0, 1, kMode, 1, 0, 2};
    walk(2, kTankDef, filter);
    TessoraStandInFindRecord("PLANT", "TANK1");
    EXPECT_EQ(callLog(),
              "DECODNAM \"TANK1\" 5\n"
              "WDBASCII 1000 268763136 \"say \\\"hi\\\"\\x0A\" 9 0\n"
              "GETRECORDLIST_LNAME 2 200 0 1 0 [0,0,0,0,1,538247168,1,0,2] 10 0 0 0 0\n");
    EXPECT_EQ(TessoraStandInCallCount("DECODNAM"), 1);
    EXPECT_EQ(TessoraStandInCallCount("*"), 3) << "the test hooks are not counted";
    // Clearing empties the text and the counts together, but not the recorded misuse, which is
    // still there to be checked below.
    TessoraStandInClearLog();
    EXPECT_EQ(callLog(), "");
    EXPECT_EQ(TessoraStandInCallCount("*"), 0);
    expectMisuse();  // the WDBASCII without a status block
    EXPECT_EQ(misuseMessages(), "WDBASCII: null status block\n");
}

}  // namespace
}  // namespace stand_in
