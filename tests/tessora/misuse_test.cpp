// Calls that break the rules the library keeps are recorded as misuse and answered without
// touching the outs; and no call writes past the buffer its arguments describe.
#include <cstring>
#include <functional>
#include <set>

#include "stand_in_support.h"

namespace stand_in {
namespace {

// Fills buffers before a call; a byte that no longer holds it was written to.
constexpr char kGuard = '#';

struct MisuseCase {
    // Only this many characters are compared, so a row may stop early where the rest of the
    // message does not matter, as the DaAddServer row does.
    const char* message;                  // the start of the misuse record
    // Calls that have no text or block to fill ignore the buffer; for them the guard check holds
    // by itself and the message is what counts.
    std::function<void(char* out)> call;  // out: a guarded buffer of 256 bytes
};

class Misuse : public StandInTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(Misuse, IsRecordedAndTheOutsAreLeftAlone) {
    load(kPlant);
    expectMisuse();
    char out[256];
    std::memset(out, kGuard, sizeof out);
    GetParam().call(out);
    // Exactly one: a call that finds a broken rule must stop there and not go on to record a
    // second.
    EXPECT_EQ(TessoraStandInMisuse(nullptr, 0), 1);
    EXPECT_EQ(misuseMessages().substr(0, std::strlen(GetParam().message)), GetParam().message);
    // All 256 bytes are compared, so a single byte written anywhere in the buffer before the
    // refusal fails the test.
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, kGuard));
}

// Right for kind 2 only. With kind 7 the 1 in the fifth place and the value at the end make it a
// wrong filter, which one row below relies on.
const int32_t kRightFilter[9] = {0, 0, 0, 0, 1, kMode, 1, 0, 2};
// Differs from the right filter in the fifth number alone, so nothing else can be the cause of the
// message.
const int32_t kWrongFilter[9] = {0, 0, 0, 0, 2, kMode, 1, 0, 2};

// Only the id buffer is guarded; cursor and count are locals that nobody checks. 256 bytes hold 64
// ids, so the rows that ask for a batch of 1000 depend on the refusal coming before any id is
// written.
void list(char* out, int32_t kind, int32_t a, const int32_t* filter, int32_t batch) {
    int32_t cursor = 0, count = 0;
    GETRECORDLIST_LNAME(kind, kTankDef, a, 1, 0, filter, batch, &cursor,
                        reinterpret_cast<int32_t*>(out), 0, 0, 0, &count);
}

// Everything but the length code is in order: one tag, one length and an existing record.
void read(char* out, int32_t length) {
    const int32_t tag = kLevel;
    int32_t errorIndex = 0;
    ERRSTAT st{};
    RDBVALS(kTank1, 1, &tag, &length, out, &errorIndex, &st);
}

// Each row breaks a rule of one call. The order of checks shows in the second row: kind 7 with a
// batch of 10 also has a filter of the wrong shape, yet the batch size is what gets reported, so
// it is checked first.
INSTANTIATE_TEST_SUITE_P(
    Calls, Misuse,
    ::testing::Values(
        MisuseCase{"GETRECORDLIST_LNAME: batch size is 20, callers give 10",
                   [](char* out) { list(out, 2, 0, nullptr, 20); }},
        MisuseCase{"GETRECORDLIST_LNAME: batch size is 10, callers give 1000",
                   [](char* out) { list(out, 7, 1, kRightFilter, 10); }},
        MisuseCase{"GETRECORDLIST_LNAME: list kind is neither 2 nor 7",
                   [](char* out) { list(out, 3, 0, nullptr, 10); }},
        MisuseCase{"GETRECORDLIST_LNAME: third argument is 1, callers give 0",
                   [](char* out) { list(out, 2, 1, nullptr, 10); }},
        MisuseCase{"GETRECORDLIST_LNAME: filter is not 0,0,0,0,1,tag,1,0,value",
                   [](char* out) { list(out, 2, 0, kWrongFilter, 10); }},
        MisuseCase{"GETRECORDLIST_LNAME: filter is not 0,0,0,0,0,tag,1,0,0",
                   [](char* out) { list(out, 7, 1, kRightFilter, 1000); }},
        MisuseCase{"GETRECORDLIST_LNAME: kind 7 without its filter",
                   [](char* out) { list(out, 7, 1, nullptr, 1000); }},
        MisuseCase{"RDBVALS: length code 0 is none of -1, -3, n > 0",
                   [](char* out) { read(out, 0); }},
        MisuseCase{"RDBVALS: length code -2 is none", [](char* out) { read(out, -2); }},
        MisuseCase{"MRDBVALS: item count out of range",
                   [](char* out) {
                       // The tag and length arrays are null, so the count has to be refused before
                       // either is read.
                       int16_t count = 0;
                       ERRSTAT st{};
                       MRDBVALS(-1, nullptr, nullptr, out, &count, &st);
                   }},
        MisuseCase{"RECTYPEOK: type is -3, callers give -4",
                   [](char*) { RECTYPEOK(kTankDef, -3); }},
        MisuseCase{"FIELDDEFNINFO: third argument is 0, callers give -1",
                   [](char* out) {
                       // The guarded buffer has room for the 120-byte block; a block filled in
                       // before the third argument is checked would show.
                       int32_t field = 0;
                       ERRSTAT st{};
                       FIELDDEFNINFO(kTank1, kLevel, 0, reinterpret_cast<uint8_t*>(out), &field,
                                     &st);
                   }},
        MisuseCase{"RDBASCII: buffer size is neither 64 nor 80",
                   [](char* out) {
                       // The buffer really does hold 100 bytes. The size is refused because it is
                       // not one of the two allowed, not because it is too small.
                       int16_t length = 0;
                       ERRSTAT st{};
                       RDBASCII(kTank1, kDescription, out, 100, &length, &st);
                   }},
        MisuseCase{"I2ASCIIDB: text size is 80, callers give 600",
                   [](char* out) {
                       int16_t length = 0;
                       ERRSTAT st{};
                       I2ASCIIDB(kTank1, kMode, 1, out, 80, &length, &st);
                   }},
        MisuseCase{"GETDBVERSION: text size is 127, callers give 128",
                   [](char* out) {
                       int32_t value = 0, major = 0, minor = 0;
                       GETDBVERSION(&value, &major, &minor, out, 127);
                   }},
        MisuseCase{"CHBF2DB: length is 79, callers give 80",
                   [](char*) {
                       // The temporary string lives until the end of the full expression, so its
                       // characters stay valid throughout the call. They number exactly the 79
                       // that are passed.
                       ERRSTAT st{};
                       CHBF2DB(kTank1, kLines | 1, std::string(79, 'x').c_str(), 79, &st);
                   }},
        MisuseCase{
            "WDBVALS: value count is 2, callers give 1",
            [](char*) {
                // All three arrays have two entries, matching the count given, so the count itself
                // is the only thing wrong.
                const int32_t tags[] = {kLevel, kCount}, lengths[] = {-1, -1}, values[] = {1, 2};
                int32_t errorIndex = 0;
                ERRSTAT st{};
                WDBVALS(kTank1, 2, tags, lengths, values, &errorIndex, &st);
            }},
        MisuseCase{"WDBASCII: fifth argument is 1, callers give 0",
                   [](char*) {
                       ERRSTAT st{};
                       WDBASCII(kTank1, kDescription, "x", 1, 1, &st);
                   }},
        MisuseCase{"NXTFREE: first argument is 1, callers give 0",
                   [](char*) {
                       // 2000 is an id the search accepts elsewhere, which leaves the first
                       // argument as the only fault.
                       int32_t id = 2000;
                       NXTFREE(1, &id);
                   }},
        MisuseCase{"NXTDFREC: first argument is 5, callers give 0",
                   [](char*) {
                       int32_t next = 0;
                       NXTDFREC(5, kTankDef, &next);
                   }},
        MisuseCase{"DB2SHRT: null status block",
                   [](char*) {
                       // With no status block there is nowhere to put an error code, so the misuse
                       // record is the only way to tell.
                       int16_t value = 0;
                       DB2SHRT(kTank1, kLevel, &value, nullptr);
                   }},
        MisuseCase{"DECODNAM: negative text length",
                   [](char*) {
                       int32_t record = 0;
                       ERRSTAT st{};
                       DECODNAM("TANK1", -1, &record, &st);
                   }},
        MisuseCase{"DaSelectServer: unknown server handle",
                   [](char*) {
                       ERRSTAT st{};
                       DaSelectServer(9, &st);
                   }},
        MisuseCase{"DaAddServer: command is not",
                   [](char*) {
                       // The alias lacks the __AC ending that the accepted command carries; the
                       // other parts are the same.
                       ERRSTAT st{};
                       DaAddServer("PLANT 200 /ALIAS=PLANT /FATAL /T=5", &st);
                   }},
        MisuseCase{"ASCII2LONG: base is 16, callers give 10",
                   [](char*) {
                       // "10" is a number in base 10 and in base 16, so the text cannot be what is
                       // refused.
                       int32_t value = 0;
                       int8_t error = 0;
                       ASCII2LONG("10", 2, 16, &value, &error);
                   }},
        MisuseCase{"DaInitialize: flags is 1, callers give 0", [](char*) { DaInitialize(1); }}));

class Bounds : public StandInTest {};

TEST_F(Bounds, MessagesOfEveryCodeFitTheBufferOf78) {
    std::set<std::string> texts;
    // 0, every code from -1 to -22, -1023, and one code that has no message of its own.
    for (int code : {0,   -1,  -2,  -3,  -4,  -5,  -6,  -7,  -8,  -9,  -10,   -11, -12,
                     -13, -14, -15, -16, -17, -18, -19, -20, -21, -22, -1023, 123}) {
        // 78 bytes for the message and one guard byte after them.
        char text[79];
        std::memset(text, kGuard, sizeof text);
        const ERRSTAT st{static_cast<int16_t>(code), 0, {0, 0}};
        int16_t length = -1;
        ERRMESS(&st, text, &length);
        ASSERT_GT(length, 0) << code;
        // Strictly less than 78, because the closing NUL needs one of the 78 bytes as well.
        ASSERT_LT(length, 78) << code;
        EXPECT_EQ(text[length], '\0') << code;
        EXPECT_EQ(text[78], kGuard) << code;
        // insert reports false for a text already in the set, so two codes that share a message
        // fail here.
        EXPECT_TRUE(texts.insert(text).second) << "a text of its own: " << text;
    }
    // An unlisted code falls back to a general message with its number in it, which keeps even
    // that text distinct.
    EXPECT_EQ(texts.count("Historian status 123"), 1u) << "a code the stand-in never answers";
}

TEST_F(Bounds, TextsStopAtTheBufferGivenOrAtTheNameLimit) {
    load(R"({"version": {"text": ")" + std::string(200, 'v') +
         R"("}, "definitions": [{"name": "D", "id": 200, "fields": []}],
             "records": [{"name": ")" +
         std::string(60, 'N') + R"(", "id": 300, "definition": "D"}]})");
    // Much larger than any size passed below, so a write past the limit stays inside the array and
    // is seen at the guard.
    char text[256];
    std::memset(text, kGuard, sizeof text);
    int32_t value = 0, major = 0, minor = 0;
    GETDBVERSION(&value, &major, &minor, text, 128);
    // The 200 characters are cut to 127 to leave the last of the 128 bytes for the NUL.
    EXPECT_EQ(std::strlen(text), 127u);
    EXPECT_EQ(text[128], kGuard);
    // Filled again because the version text overwrote the places the name checks look at.
    std::memset(text, kGuard, sizeof text);
    int32_t record = 300;
    int16_t length = 0;
    GETNAMDB(&record, text, &length);
    EXPECT_EQ(length, 24);
    EXPECT_EQ(text[24], kGuard) << "no NUL either";
    // The old call stops at 24 characters and this one gives all 60. The buffer need not be
    // refilled, since byte 60 has been untouched since the last fill.
    GETNAMDB_LNAME(&record, text, &length);
    EXPECT_EQ(length, 60);
    EXPECT_EQ(text[60], kGuard);
    ERRSTAT st{};
    RDBASCII(300, kName, text, 64, &length, &st);
    EXPECT_EQ(length, 60);
    // The name takes 60 of the 64 bytes. What happens to the four between is left open; only the
    // first byte past the buffer must keep its guard.
    EXPECT_EQ(text[64], kGuard);
}

}  // namespace
}  // namespace stand_in
