// What a field is (FLDINFO and the FIELDDEFNINFO block), its write level, a record's
// permissions, and the conversions between a field's texts and integers.
#include <cstring>

#include "stand_in_support.h"

namespace stand_in {
namespace {

// One row holds what both FLDINFO and FIELDDEFNINFO must answer for a tag, so the two calls are
// held to the same facts. The split value is checked through the block alone, since FLDINFO has no
// out for it.
struct InfoCase {
    // The low bits may carry an occurrence: kSamples | 2 asks about occurrence 2 and still gets
    // the field's whole range, 1 to 4, with the width of one occurrence.
    int32_t tag;
    // first and last are both 0 for a field that does not repeat; select is 0 without a select
    // list and writeLevel is -1 without a restriction.
    int32_t kind, width, first, last, select, writeLevel, split;
};

class FieldInfo : public StandInTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(FieldInfo, TellsKindWidthOccurrencesSelectAndWriteLevel) {
    load(kPlant);
    const InfoCase& c = GetParam();
    // The outs are filled in the order kind, width, first, last, field record, select list, write
    // level.
    int32_t outs[7] = {};
    ERRSTAT st{};
    FLDINFO(kTank1, c.tag, &outs[0], &outs[1], &outs[2], &outs[3], &outs[4], &outs[5], &outs[6],
            &st);
    ASSERT_EQ(st.err, 0);
    // outs[4] stands on both sides here, so this comparison says nothing about the field record.
    // It is checked further down, against what FIELDDEFNINFO gives.
    EXPECT_EQ(
        std::vector<int32_t>(outs, outs + 7),
        (std::vector<int32_t>{c.kind, c.width, c.first, c.last, outs[4], c.select, c.writeLevel}));
    // One byte longer than the block the call fills, so that a write past byte 119 lands on the
    // guard and not outside the array.
    uint8_t block[121];
    block[120] = 0xEE;
    int32_t field = 0, info = 0;
    int16_t word40 = 0, word42 = 0;
    FIELDDEFNINFO(kTank1, c.tag, -1, block, &field, &st);
    ASSERT_EQ(st.err, 0);
    // The values are copied out because a byte array promises no alignment for wider integers.
    std::memcpy(&info, block + 20, 4);
    std::memcpy(&word40, block + 40, 2);
    std::memcpy(&word42, block + 42, 2);
    EXPECT_EQ(field, outs[4]) << "the field record";
    // One integer packs the kind in its top byte and the width in its low 16 bits: kDescription,
    // kind 5 and width 12, gives 5 and 12 whatever bits 16 to 23 hold, as those are not checked.
    EXPECT_EQ(info >> 24, c.kind);
    EXPECT_EQ(info & 0xFFFF, c.width);
    // The block keeps the write level in 16 signed bits, so "none" reads back as -1 and equals the
    // 32-bit -1 of the row.
    EXPECT_EQ(word40, c.writeLevel);
    EXPECT_EQ(word42, c.split);
    EXPECT_EQ(block[120], 0xEE) << "120 bytes and no more";
}

INSTANTIATE_TEST_SUITE_P(Plant, FieldInfo,
                         ::testing::Values(InfoCase{kLevel, 1, 2, 0, 0, 0, -1, 0},
                                           InfoCase{kCount, 2, 4, 0, 0, 0, -1, 0},
                                           InfoCase{kValue, 4, 8, 0, 0, 104, 1, 0},
                                           InfoCase{kFormat, 3, 4, 0, 0, 0, -1, 0},
                                           InfoCase{kDescription, 5, 12, 0, 0, 0, -1, 0},
                                           InfoCase{kName, 5, 60, 0, 0, 0, -1, 0},
                                           InfoCase{kMode, 1, 2, 0, 0, 150, -1, 1},
                                           InfoCase{kSamples | 2, 1, 2, 1, 4, 0, -1, 0},
                                           InfoCase{kLines, 5, 10, 1, 3, 0, -1, 0}));

class Rights : public StandInTest {};

TEST_F(Rights, AWriteLevelIsTheDefinitionsOrNone) {
    load(kPlant);
    int32_t level = 77;
    ERRSTAT st{};
    GETWRITELEVEL(kTank1, kValue, &level, &st);
    EXPECT_EQ(st.err, 0);
    EXPECT_EQ(level, 1);
    // Set back because the call before wrote 1. The 77 that survives shows that "no restriction"
    // comes as a status and leaves the out alone.
    level = 77;
    GETWRITELEVEL(kTank1, kLevel, &level, &st);
    EXPECT_EQ(st.err, -1023) << "no restriction";
    EXPECT_EQ(level, 77);
    // No field has this tag, which is an error of its own (-7) and not the same answer as a field
    // without a write level.
    GETWRITELEVEL(kTank1, 0x20990000, &level, &st);
    EXPECT_EQ(st.err, -7);
}

TEST_F(Rights, APermissionIsTheRecordsElseItsDefinitionsElseTheServers) {
    load(kPlant);
    struct Case {
        int32_t record, code;
        int16_t status;
        int32_t allowed, mask;
    };
    // A refusal is an answer with status 0: record 1001 refuses code 1 with mask 0. Record 300
    // allows the same code with mask 0, so allowed cannot be worked out from the mask. The last
    // two rows fail and must leave both outs at -5.
    for (const Case& c :
         {Case{kTank1, 1, 0, 1, 7}, Case{1001, 1, 0, 0, 0}, Case{1001, 0x602, 0, 1, 0x602},
          Case{300, 1, 0, 1, 0}, Case{1001, 0x603, -20, -5, -5}, Case{999, 1, -2, -5, -5}}) {
        int32_t allowed = -5, mask = -5;
        ERRSTAT st{};
        GETRECPERMIS(c.record, c.code, &allowed, &mask, &st);
        EXPECT_EQ(st.err, c.status) << c.record << "/" << c.code;
        EXPECT_EQ(allowed, c.allowed) << c.record << "/" << c.code;
        EXPECT_EQ(mask, c.mask) << c.record << "/" << c.code;
    }
}

class Conversions : public StandInTest {};

std::string integerText(int32_t record, int32_t tag, int32_t value, int16_t* status = nullptr) {
    char text[600];
    // The negative start marks a length the call never set. It becomes 0 before the cast below,
    // where -1 would turn into a huge size.
    int16_t length = -1;
    ERRSTAT st{};
    I2ASCIIDB(record, tag, value, text, 600, &length, &st);
    if (status != nullptr) *status = st.err;
    // Built from the length and not from a closing NUL, so the helper does not depend on the call
    // writing one.
    return std::string(text, static_cast<size_t>(length < 0 ? 0 : length));
}

int32_t textInteger(int32_t record, int32_t tag, const char* text, int16_t& status) {
    // A start value that no test expects, so an out left unwritten cannot pass for an answer.
    int32_t value = 77;
    ERRSTAT st{};
    ASCIIDB2I(record, tag, text, static_cast<int32_t>(std::strlen(text)), &value, &st);
    status = st.err;
    return value;
}

TEST_F(Conversions, WithNoServerChosenArePlainDecimals) {
    // Nothing is loaded in this test, so kMode has no select list to look in and 2 stays a number.
    EXPECT_EQ(integerText(kTank1, kMode, 2), "2");
    int16_t status = 0;
    // Blanks on either side of the number are accepted; letters, as in the next text, are not.
    EXPECT_EQ(textInteger(kTank1, kMode, " -5 ", status), -5);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(textInteger(kTank1, kMode, "Auto", status), TESSORA_NO_VALUE);
    EXPECT_EQ(status, -3);
}

TEST_F(Conversions, OfAFieldWithASelectListGoBetweenIndexAndText) {
    load(kPlant);
    EXPECT_EQ(integerText(kTank1, kMode, 2), "Auto");
    // Indexes count from 1, which leaves 0 free to mean an empty selection. The empty text turns
    // back into 0 below.
    EXPECT_EQ(integerText(kTank1, kMode, 0), "") << "none selected";
    EXPECT_EQ(integerText(kTank1, kMode, 7), "7") << "an index past the texts shows as itself";
    int16_t status = 0;
    EXPECT_EQ(textInteger(kTank1, kMode, "cascade", status), 3);
    EXPECT_EQ(textInteger(kTank1, kMode, "", status), 0);
    // Digits that are not a text of the list are taken as the index itself, the reverse of the 7
    // above.
    EXPECT_EQ(textInteger(kTank1, kMode, "2", status), 2);
    // Each call overwrites status, so this speaks for the "2" only.
    EXPECT_EQ(status, 0);
    // Neither a text of the list nor a number, so the value is the "no value" mark and the status
    // tells why.
    EXPECT_EQ(textInteger(kTank1, kMode, "Off", status), TESSORA_NO_VALUE);
    EXPECT_EQ(status, -3);
}

TEST_F(Conversions, OfOtherFieldsStayPlainDecimals) {
    load(kPlant);
    EXPECT_EQ(integerText(kTank1, kLevel, 2), "2");
    EXPECT_EQ(integerText(999, kMode, 2), "2") << "a record the server does not have";
    EXPECT_EQ(integerText(kTank1, kUnit, 2), "2") << "a text field's select list holds no indexes";
    int16_t status = 0;
    // The whole text has to be a number; the leading 12 is not taken on its own.
    EXPECT_EQ(textInteger(kTank1, kLevel, "12 kg", status), TESSORA_NO_VALUE);
    EXPECT_EQ(status, -3);
    int32_t value = 0;
    int8_t error = -1;
    // One above the largest 32-bit integer, so the conversion has to report an overflow and not
    // wrap round.
    ASCII2LONG("2147483648", 10, 10, &value, &error);
    EXPECT_EQ(error, 1);
    ASCII2LONG("-2147483648", 11, 10, &value, &error);
    EXPECT_EQ(error, 0);
    // The smallest 32-bit integer is a valid result and also equals the "no value" mark. Only the
    // error flag, 0 here, tells the two apart.
    EXPECT_EQ(value, TESSORA_NO_VALUE);
}

}  // namespace
}  // namespace stand_in
