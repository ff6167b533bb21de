// Reading and writing field values with each length code: integers of 16 and 32 bits, record
// ids, texts blank-padded to their length, occurrences of repeat areas, and the fields the
// library walks on definition, field and select records.
#include <cstring>
#include <functional>

#include "stand_in_support.h"

namespace stand_in {
namespace {

// Fills buffers before a read, so that a byte the call should have left alone shows up when it
// changes.
constexpr char kUntouched = '#';

// One read and its expected result. The length is a code: -1 reads an int32, -3 an int16, and a
// positive number that many bytes of text. On a failing status the text in read is not compared.
struct ReadCase {
    int32_t record;
    int32_t tag;
    int32_t length;
    int16_t status;
    std::string read;  // an integer in decimal, or the text's bytes
};

// Turns a length code into the bytes a successful read fills: 4 for -1, 2 for -3, otherwise the
// length itself.
size_t bytesOf(int32_t length) {
    return length == -1 ? 4 : length == -3 ? 2 : static_cast<size_t>(length);
}

// Brings the three forms to one text, so that a case can state its result as a string. Integers
// are copied out with memcpy because the buffer promises no alignment; texts keep their padding
// blanks, which the cases compare as well.
std::string decoded(const char* bytes, int32_t length) {
    if (length == -1) {
        int32_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return std::to_string(value);
    }
    if (length == -3) {
        int16_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return std::to_string(value);
    }
    return std::string(bytes, static_cast<size_t>(length));
}

class ReadValues : public StandInTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadValues, ByLengthCodeWriteTheirBytesAndNoMore) {
    load(kPlant);
    const ReadCase& c = GetParam();
    char buffer[64];
    std::memset(buffer, kUntouched, sizeof buffer);
    int32_t errorIndex = -1;
    ERRSTAT st{};
    RDBVALS(c.record, 1, &c.tag, &c.length, buffer, &errorIndex, &st);
    ASSERT_EQ(st.err, c.status);
    // The index counts from 1, so a failure of the single value asked for gives 1, and 0 means
    // that none failed.
    EXPECT_EQ(errorIndex, c.status == 0 ? 0 : 1);
    // A failed read must write nothing, so the untouched part then starts at the first byte.
    const size_t written = c.status == 0 ? bytesOf(c.length) : 0;
    if (c.status == 0) {
        EXPECT_EQ(decoded(buffer, c.length), c.read);
    }
    EXPECT_EQ(std::string(buffer + written, sizeof buffer - written),
              std::string(sizeof buffer - written, kUntouched));
}

// The low half of a tag is the occurrence: kLines | 3 is the third line, while SAMPLES without an
// occurrence or with a fifth gives -8. A value that does not fit the length code gives -9, as
// 70000 does in 16 bits, but a text is cut to its length, "Tank one" to "Tank". MODE reads as its
// index 2 or as "Auto", FORMAT as the id 301 or as "F2". On the definition the low half is mostly
// a position; in 0x101D0015 it is the low byte of MODE's number 0x2015, which leads to position 7.
INSTANTIATE_TEST_SUITE_P(
    Plant, ReadValues,
    ::testing::Values(
        ReadCase{kTank1, kLevel, -3, 0, "42"}, ReadCase{kTank1, kLevel, -1, 0, "42"},
        ReadCase{kTank1, kCount, -1, 0, "70000"}, ReadCase{kTank1, kCount, -3, -9, ""},
        ReadCase{kTank1, kValue, -1, -9, ""}, ReadCase{kTank1, kFormat, -1, 0, "301"},
        ReadCase{kTank1, kMode, -3, 0, "2"}, ReadCase{kTank1, kDescription, -1, -9, ""},
        ReadCase{kTank1, kDescription, 12, 0, "Tank one    "},
        ReadCase{kTank1, kDescription, 4, 0, "Tank"}, ReadCase{kTank1, kValue, 6, 0, "12.5  "},
        ReadCase{kTank1, kMode, 8, 0, "Auto    "}, ReadCase{kTank1, kFormat, 4, 0, "F2  "},
        ReadCase{kTank1, kName, 26, 0, "TANK1" + std::string(21, ' ')},
        ReadCase{kTank1, kLines | 3, 12, 0, "xyz         "},
        ReadCase{kTank1, kSamples | 4, -3, 0, "0"}, ReadCase{kTank1, kSamples, -3, -8, ""},
        ReadCase{kTank1, kSamples | 5, -3, -8, ""}, ReadCase{kTank1, kValue | 1, -3, -8, ""},
        ReadCase{kTank1, 0x20990000, -3, -7, ""}, ReadCase{999, kLevel, -3, -2, ""},
        // What the library walks on a definition: field count, field records, split values,
        // number-to-position map, select and format records, repository links.
        ReadCase{kTankDef, 0x100B0000, -3, 0, "13"}, ReadCase{kTankDef, 0x10160005, -1, 0, "103"},
        ReadCase{kTankDef, 0x10130007, -3, 0, "1"}, ReadCase{kTankDef, 0x10130005, -3, 0, "0"},
        ReadCase{kTankDef, 0x101D0015, -3, 0, "7"}, ReadCase{kTankDef, 0x101D0099, -3, 0, "0"},
        ReadCase{kTankDef, 0x10170007, -1, 0, "150"}, ReadCase{kTankDef, 0x10170005, -1, 0, "104"},
        ReadCase{kTankDef, 0x1024000B, -3, 0, "8218"},
        ReadCase{kTankDef, 0x102F000C, -3, 0, "8219"},
        ReadCase{kTankDef, 0x10160000 | 501, -1, -8, ""}, ReadCase{105, 0x100A0000, -3, 0, "8213"},
        ReadCase{150, 0x10060000, -3, 0, "3"}, ReadCase{150, 0x10080002, 8, 0, "Auto    "},
        ReadCase{150, 0x10080004, 8, 0, "        "}));

// One write and what must be stored after it. The call is a std::function, so that API functions
// with different value arguments can be bound to one signature and run by the same test body.
struct WriteCase {
    const char* what;
    int32_t record;
    int32_t tag;
    std::function<void(int32_t record, int32_t tag, ERRSTAT*)> write;
    int16_t status;
    const char* stored;  // afterwards: the new value, or the old one kept
};

class WriteValues : public StandInTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteValues, StoreWhatFitsTheFieldAndKeepTheOldValueOtherwise) {
    load(kPlant);
    const WriteCase& c = GetParam();
    ERRSTAT st{};
    c.write(c.record, c.tag, &st);
    EXPECT_EQ(st.err, c.status) << c.what;
    EXPECT_EQ(stored(c.record, c.tag), c.stored) << c.what;
}

// Passes the text by its length without the terminator; an empty text goes in with length 0.
void ascii(int32_t record, int32_t tag, ERRSTAT* st, const char* text) {
    WDBASCII(record, tag, text, static_cast<int32_t>(std::strlen(text)), 0, st);
}

// Passes a fixed buffer of 80 bytes. "hello" is followed by 75 NULs, while 80 characters fill it
// and leave no NUL inside.
void line(int32_t record, int32_t tag, ERRSTAT* st, const std::string& text) {
    std::string buffer = text;
    buffer.resize(80, '\0');
    CHBF2DB(record, tag, buffer.data(), 80, st);
}

// Writes one value through the array call. Value must have the size the length code names, int32_t
// for -1 and int16_t for -3, because the call gets just an address.
template <typename Value>
void values(int32_t record, int32_t tag, ERRSTAT* st, int32_t length, Value value) {
    int32_t errorIndex = -1;
    WDBVALS(record, 1, &tag, &length, &value, &errorIndex, st);
}

using std::placeholders::_1;
using std::placeholders::_2;
using std::placeholders::_3;

// Matching ignores case and outer blanks but stores the listed form: "cascade" becomes index 3,
// "BAR" becomes "bar" and "f1" the id 300. Trailing blanks do not count against the width, so
// "Tank one" with five of them fits 12 characters where "thirteen char" gives -9. A record field
// takes 0 as no record, but refuses TANK2 with -22 because it is not of FormatDef. An empty text
// sets a number to 0. Definition and select records refuse writes with -15.
INSTANTIATE_TEST_SUITE_P(
    Plant, WriteValues,
    ::testing::Values(
        WriteCase{"16 bits", kTank1, kLevel, std::bind(SHRT2DB, _1, _2, int16_t{7}, _3), 0, "7"},
        WriteCase{"beyond 16 bits", kTank1, kLevel, std::bind(LONG2DB, _1, _2, 40000, _3), -9,
                  "42"},
        WriteCase{"a double to an integer", kTank1, kLevel, std::bind(DUBL2DB, _1, _2, 2.5, _3), -9,
                  "42"},
        WriteCase{"a double", kTank1, kValue, std::bind(DUBL2DB, _1, _2, 2.5, _3), 0, "2.5"},
        WriteCase{"an integer to a double", kTank1, kValue, std::bind(LONG2DB, _1, _2, 3, _3), 0,
                  "3"},
        WriteCase{"a record id", kTank1, kFormat, std::bind(REID2DB, _1, _2, 300, _3), 0, "300"},
        WriteCase{"a record of another kind", kTank1, kFormat, std::bind(REID2DB, _1, _2, 1001, _3),
                  -22, "301"},
        WriteCase{"no such record", kTank1, kFormat, std::bind(REID2DB, _1, _2, 999, _3), -2,
                  "301"},
        WriteCase{"no record", kTank1, kFormat, std::bind(REID2DB, _1, _2, 0, _3), 0, "0"},
        WriteCase{"a select text", kTank1, kMode, std::bind(ascii, _1, _2, _3, "cascade"), 0, "3"},
        WriteCase{"a select index", kTank1, kMode, std::bind(ascii, _1, _2, _3, " 1 "), 0, "1"},
        WriteCase{"no select text", kTank1, kMode, std::bind(ascii, _1, _2, _3, "Bogus"), -13, "2"},
        WriteCase{"an index past the texts", kTank1, kMode, std::bind(ascii, _1, _2, _3, "4"), -13,
                  "2"},
        WriteCase{"an empty text", kTank1, kUnit, std::bind(ascii, _1, _2, _3, ""), 0, ""},
        WriteCase{"a listed text", kTank1, kUnit, std::bind(ascii, _1, _2, _3, "BAR"), 0, "bar"},
        WriteCase{"an unlisted text", kTank1, kUnit, std::bind(ascii, _1, _2, _3, "psi"), -13,
                  "kg"},
        WriteCase{"a text past the width", kTank1, kDescription,
                  std::bind(ascii, _1, _2, _3, "thirteen char"), -9, "Tank one"},
        WriteCase{"trailing blanks", kTank1, kDescription,
                  std::bind(ascii, _1, _2, _3, "Tank one     "), 0, "Tank one"},
        WriteCase{"a record name", kTank1, kFormat, std::bind(ascii, _1, _2, _3, "f1"), 0, "300"},
        WriteCase{"no record name", kTank1, kFormat, std::bind(ascii, _1, _2, _3, "NOPE"), -3,
                  "301"},
        WriteCase{"a number text", kTank1, kValue, std::bind(ascii, _1, _2, _3, " 1e3 "), 0,
                  "1000"},
        WriteCase{"a decimal comma", kTank1, kValue, std::bind(ascii, _1, _2, _3, "1,5"), -13,
                  "12.5"},
        WriteCase{"an empty number", kTank1, kLevel, std::bind(ascii, _1, _2, _3, ""), 0, "0"},
        WriteCase{"an int32", kTank1, kLevel, std::bind(values<int32_t>, _1, _2, _3, -1, 5), 0,
                  "5"},
        WriteCase{"an int16", kTank1, kLevel,
                  std::bind(values<int16_t>, _1, _2, _3, -3, int16_t{-4}), 0, "-4"},
        WriteCase{"a line", kTank1, kLines | 2, std::bind(line, _1, _2, _3, "hello"), 0, "hello"},
        WriteCase{"a line past the width", kTank1, kLines | 2,
                  std::bind(line, _1, _2, _3, std::string(80, 'x')), -9, ""},
        WriteCase{"a repeat area's occurrence 0", kTank1, kLines, std::bind(line, _1, _2, _3, "x"),
                  -8, "<none>"},
        WriteCase{"a new name", kTank1, kName, std::bind(ascii, _1, _2, _3, "TANK9"), 0, "TANK9"},
        WriteCase{"a name in use", kTank1, kName, std::bind(ascii, _1, _2, _3, "tank2"), -12,
                  "TANK1"},
        WriteCase{"a name with blanks", kTank1, kName, std::bind(ascii, _1, _2, _3, "TWO WORDS"),
                  -11, "TANK1"},
        WriteCase{"a definition's field", kTankDef, 0x10130001,
                  std::bind(SHRT2DB, _1, _2, int16_t{1}, _3), -15, "0"},
        WriteCase{"a select text", 150, 0x10080001, std::bind(ascii, _1, _2, _3, "Off"), -15,
                  "Manual"}));

TEST_F(WriteValues, ATextGivenByItsLengthIsReadToThatLengthOnly) {
    load(kPlant);
    ERRSTAT st{};
    int32_t tag = kDescription, length = 5, errorIndex = -1;
    // The length of 5 ends the text inside the literal, so "Short" is stored without its
    // terminator being reached.
    WDBVALS(kTank1, 1, &tag, &length, "Short text", &errorIndex, &st);
    EXPECT_EQ(st.err, 0);
    EXPECT_EQ(stored(kTank1, kDescription), "Short");
    tag = kLevel;
    // The same length of 5 now covers all of "99999", which is converted for an int16 field and
    // exceeds 32767.
    WDBVALS(kTank1, 1, &tag, &length, "99999", &errorIndex, &st);
    EXPECT_EQ(st.err, -9) << "99999 does not fit 16 bits";
    EXPECT_EQ(errorIndex, 1);
}

class Occurrences : public StandInTest {};

TEST_F(Occurrences, AreReadIntoSlotsOfTheirLength) {
    load(kPlant);
    // The fifth slot is a guard: four occurrences are asked for, and its 9 must survive.
    int16_t samples[5] = {9, 9, 9, 9, 9};
    int32_t read = -1;
    ERRSTAT st{};
    RDBOCCS(kTank1, kSamples, 1, 4, -3, samples, &read, &st);
    EXPECT_EQ(st.err, 0);
    EXPECT_EQ(read, 4);
    EXPECT_EQ(std::vector<int16_t>(samples, samples + 5), (std::vector<int16_t>{1, 2, 3, 0, 9}));
    // Three slots of 12 bytes and one guard byte.
    char lines[3 * 12 + 1];
    std::memset(lines, kUntouched, sizeof lines);
    RDBOCCS(kTank1, kLines, 1, 3, 12, lines, &read, &st);
    // The 21 blanks are 9 that pad "abc" and the 12 of the empty second line.
    EXPECT_EQ(std::string(lines, sizeof lines),
              "abc" + std::string(21, ' ') + "xyz" + std::string(9, ' ') + "#");
}

TEST_F(Occurrences, OutsideTheRepeatAreaWriteNothing) {
    load(kPlant);
    int16_t samples[6] = {9, 9, 9, 9, 9, 9};
    int32_t read = -1;
    ERRSTAT st{};
    // One occurrence too many refuses the whole read: the four that exist are not delivered
    // either, and the count is 0.
    RDBOCCS(kTank1, kSamples, 1, 5, -3, samples, &read, &st);
    EXPECT_EQ(st.err, -8);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(samples[0], 9);
    RDBOCCS(kTank1, kSamples, 1, 0, -3, samples, &read, &st);
    EXPECT_EQ(st.err, 0) << "an empty range reads nothing";
    EXPECT_EQ(read, 0);
    // A tag that already carries an occurrence is refused, since the range is given by the
    // arguments.
    RDBOCCS(kTank1, kSamples | 1, 1, 2, -3, samples, &read, &st);
    EXPECT_EQ(st.err, -8) << "the base tag has no occurrence";
}

TEST_F(Occurrences, OfSeveralFieldsGoEachIntoItsBuffer) {
    load(kPlant);
    int16_t samples[2] = {};
    char lines[2 * 10];
    void* buffers[] = {samples, lines};
    const int32_t tags[] = {kSamples, kLines}, lengths[] = {-3, 10};
    int32_t read = -1, errorIndex = -1;
    ERRSTAT st{};
    // Reads occurrences 2 to 3 of both fields. The count is 2, the occurrences per field, not the
    // four values delivered. The second line is empty and so fills its slot with blanks.
    MRDBOCCS(kTank1, 2, tags, lengths, 2, 3, buffers, &read, &errorIndex, &st);
    EXPECT_EQ(st.err, 0);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(samples[1], 3);
    EXPECT_EQ(std::string(lines, sizeof lines), std::string(10, ' ') + "xyz       ");
    // LEVEL has no repeat area, so the failure is reported for the second tag, counted from 1.
    const int32_t badTags[] = {kSamples, kLevel};
    MRDBOCCS(kTank1, 2, badTags, lengths, 2, 3, buffers, &read, &errorIndex, &st);
    EXPECT_EQ(st.err, -8);
    EXPECT_EQ(errorIndex, 2);
}

TEST_F(Occurrences, ValuesOfSeveralRecordsStopAtTheFirstFailure) {
    load(kPlant);
    // Record and tag alternate. The middle pair names a record that does not exist, so the third
    // must not be read although it is valid.
    const int32_t pairs[] = {kTank1, kLevel, 999, kLevel, kTank1, kCount};
    const int32_t lengths[] = {-3, -3, -1};
    char values[8];
    std::memset(values, kUntouched, sizeof values);
    int16_t read = -1;
    ERRSTAT st{};
    MRDBVALS(3, pairs, lengths, values, &read, &st);
    EXPECT_EQ(st.err, -2);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(decoded(values, -3), "42");
    // Values are packed one behind the other: the first int16 takes two bytes, and the six meant
    // for the others stay untouched.
    EXPECT_EQ(std::string(values + 2, 6), std::string(6, kUntouched));
}

TEST_F(Occurrences, NoneAskedForReadNothingAndNeedNoArrays) {
    load(kPlant);
    int16_t read = -1;
    int32_t errorIndex = -1;
    ERRSTAT st{};
    // Null arrays are allowed when the count is 0, and the outputs are still set, from -1 to 0.
    MRDBVALS(0, nullptr, nullptr, nullptr, &read, &st);
    EXPECT_EQ(st.err, 0);
    EXPECT_EQ(read, 0);
    RDBVALS(kTank1, 0, nullptr, nullptr, nullptr, &errorIndex, &st);
    EXPECT_EQ(st.err, 0);
    EXPECT_EQ(errorIndex, 0);
}

class TextReads : public StandInTest {};

TEST_F(TextReads, GiveATextFieldItsWholeWidthAndOthersTheirTextForm) {
    load(kPlant);
    struct Case {
        int32_t tag;
        std::string text;
    };
    // DESCRIPTION comes padded to its 12 characters and NAME to 60, while the number, the select
    // text and the record name come without padding.
    for (const Case& c :
         {Case{kDescription, "Tank one    "}, Case{kValue, "12.5"}, Case{kMode, "Auto"},
          Case{kFormat, "F2"}, Case{kName, "TANK1" + std::string(55, ' ')}}) {
        char buffer[80];
        int16_t length = -1;
        ERRSTAT st{};
        RDBASCII(kTank1, c.tag, buffer, 64, &length, &st);
        ASSERT_EQ(st.err, 0);
        // The text is taken by the returned length, so the test does not depend on a terminator.
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.text.substr(0, 64))
            << std::hex << c.tag;
    }
}

}  // namespace
}  // namespace stand_in
