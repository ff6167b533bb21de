// The demo historian answers the catalogue's and the administration's call patterns: the map
// search, the lists of tags, fields, formats, units, plant areas, repositories, definitions and
// branches, units and history of a tag, validation rights, tag creation with its repository,
// and a calculation's script in lines of 80 characters.
#include <cstring>

#include "stand_in_support.h"

namespace stand_in {
namespace {

using Names = std::vector<std::string>;

// A field is addressed by a 32-bit tag with its number in the upper 16 bits and, for a repeat
// area, the occurrence counted from 1 in the lower 16. The tests start from these three definition
// ids and reach the rest through links: from a definition to its map, from the map to a field's
// record, from that record to the field's number, and with number << 16 back to a tag.
constexpr int32_t kAnalogDef = 200, kDigitalDef = 201, kCalcDef = 202;
// On a map record these give the definition it serves, whether it is the preferred map (nonzero)
// and the record of its value field.
constexpr int32_t kMapDefinition = 0x59200000, kMapDefault = 0x59210000, kMapValue = 0x59060000;
// kFieldNumber is read from a field's record. The other two are bases for tags on a definition:
// the low ten bits of a field number are ORed into kPosition, and the position read there into
// kSelectBase.
constexpr int32_t kFieldNumber = 0x100A0000, kPosition = 0x101D0000, kSelectBase = 0x10170000;

class Demo : public StandInTest {
protected:
    // The base fixture is set up before the historian is loaded and chosen. A failed load is a
    // fatal failure, so the test body does not run against a missing server.
    void SetUp() override {
        StandInTest::SetUp();
        char error[256];
        ASSERT_EQ(TessoraStandInLoadServerFile("DEMO", TESSORA_DEMO_HISTORIAN, error, sizeof error),
                  0)
            << error;
        choose("DEMO");
    }

    // Answers 0 for a name that cannot be decoded and reports nothing itself, so a misspelt name
    // shows up only in the checks that follow.
    static int32_t decoded(const std::string& name) {
        int32_t record = 0;
        ERRSTAT st{};
        DECODNAM(name.c_str(), static_cast<int32_t>(name.size()), &record, &st);
        return st.err == 0 ? record : 0;
    }

    // The reader passed in fixes the integer type: DB2SHRT gives int16_t, DB2LONG and DB2REID
    // int32_t. A bad status is recorded with the record in decimal and the tag in hex, but the
    // test goes on with whatever is in the answer, which starts at 0. Use it only where the read
    // must succeed.
    template <typename Integer>
    static Integer value(void (*read)(int32_t, int32_t, Integer*, ERRSTAT*), int32_t record,
                         int32_t tag) {
        Integer answer = 0;
        ERRSTAT st{};
        read(record, tag, &answer, &st);
        EXPECT_EQ(st.err, 0) << record << " " << std::hex << tag;
        return answer;
    }

    // Slot 5 of the filter names the field to compare and slot 8 the wanted value, here the
    // definition's id cut to its low 20 bits, which leaves 200 as 200. The answer is 0 when no map
    // matches, or when several do and none is flagged.
    static int32_t findMap(int32_t definition) {
        const int32_t filter[9] = {0, 0, 0, 0, 1, kMapDefinition, 1, 0, definition & 0xFFFFF};
        const std::vector<int32_t> maps = walk(2, decoded("AtMapDef"), filter).ids;
        // A sole map is taken without a look at its default flag; the flag decides only between
        // several.
        if (maps.size() == 1) return maps[0];
        for (int32_t map : maps) {
            if (value(DB2SHRT, map, kMapDefault) != 0) return map;
        }
        return 0;
    }

    // Goes from field to select in three reads: the field's number, its position in this
    // definition, and the select linked at that position. Number 0x2417 has the low ten bits 0x17,
    // so its position is read at 0x101D0017. The position belongs to one definition, so the same
    // field can have another select elsewhere.
    static int32_t fieldSelect(int32_t definition, int32_t field) {
        const int16_t number = value(DB2SHRT, field, kFieldNumber);
        const int16_t position = value(DB2SHRT, definition, kPosition | (number & 0x3FF));
        return value(DB2REID, definition, kSelectBase | position);
    }

    // The width is the low 16 bits of the second output. A field the call cannot describe counts
    // as 80 wide, so callers still get a usable buffer size.
    static int32_t fieldWidth(int32_t record, int32_t tag) {
        int32_t outs[7] = {};
        ERRSTAT st{};
        FLDINFO(record, tag, &outs[0], &outs[1], &outs[2], &outs[3], &outs[4], &outs[5], &outs[6],
                &st);
        return st.err == 0 ? outs[1] & 0xFFFF : 80;
    }

    // Reads a repeat area of texts in one call. Each slot takes width + 2 bytes, of which the
    // first width bytes are the text and the last two are skipped. With a width of 80 the slots
    // start at 0, 82 and 164. Blanks that pad a text are removed, and a count of 0 gives an empty
    // list.
    static Names slotTexts(int32_t record, int32_t tag, int32_t count) {
        const int32_t width = fieldWidth(record, tag | 1);
        std::string slots(static_cast<size_t>(count * (width + 2)), '\0');
        int32_t read = 0;
        ERRSTAT st{};
        // The stride passed here must be the one used to size the buffer and to cut the texts. The
        // number of slots cut is what the call reports in read, not the count asked for.
        RDBOCCS(record, tag, 1, count, width + 2, slots.data(), &read, &st);
        Names texts;
        for (int32_t i = 0; i < read; ++i) {
            std::string text =
                slots.substr(static_cast<size_t>(i * (width + 2)), static_cast<size_t>(width));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            texts.push_back(text);
        }
        return texts;
    }

    // A field id of 0 means the map has no such field, and a select of 0 that the field has none;
    // both give an empty list instead of a read on record 0. Otherwise the select's own count says
    // how many texts to fetch.
    static Names selectTexts(int32_t definition, int32_t field) {
        const int32_t select = field > 0 ? fieldSelect(definition, field) : 0;
        return select > 0 ? slotTexts(select, 0x10080000, value(DB2SHRT, select, 0x10060000))
                          : Names{};
    }

    // For a value with a format, fieldSelect leads to another field, the one that holds the
    // format. That field's number, shifted into a tag, goes into the filter that limits the walk
    // to the formats on offer.
    static Names formatNames(int32_t definition, int32_t valueField) {
        const int32_t select = fieldSelect(definition, valueField);
        int32_t first = 0;
        NXTDFREC(0, definition, &first);
        int16_t number = 0;
        ERRSTAT st{};
        // Read directly and not through value(), because failure is an expected answer here: a
        // select list has no field number. The filter then gets tag 0, and the walk yields no
        // names for a digital state.
        DB2SHRT(select, kFieldNumber, &number, &st);
        const int32_t filter[9] = {0, 0, 0, 0, 0, (st.err == 0 ? number : 0) << 16, 1, 0, 0};
        return names(walk(7, first, filter).ids);
    }

    // Accepts a definition or a tag; a tag is first replaced by its definition. The definition's
    // fields are divided by the number stored beside each one: above 0 puts it in the second list,
    // otherwise it goes in the first. Both lists keep the definition's order.
    static Names fieldNames(int32_t record, bool second) {
        const int32_t definition = RECTYPEOK(record, -4) != 0 ? record : DEFINID(record);
        const int16_t count = value(DB2SHRT, definition, 0x100B0000);
        std::vector<int32_t> fields(static_cast<size_t>(count)), kept;
        std::vector<int16_t> splits(static_cast<size_t>(count));
        void* buffers[] = {fields.data(), splits.data()};
        const int32_t tags[] = {0x10160000, 0x10130000}, lengths[] = {-1, -3};
        int32_t read = 0, errorIndex = 0;
        ERRSTAT st{};
        // Fetches both repeat areas in one call, so entry i of fields and entry i of splits
        // describe the same field. The lengths must agree with the buffers: -1 goes with 32-bit
        // ids, -3 with 16-bit numbers.
        MRDBOCCS(definition, 2, tags, lengths, 1, count, buffers, &read, &errorIndex, &st);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (second == (splits[i] > 0)) kept.push_back(fields[i]);
        }
        return names(kept);
    }

    // Reads several links of a map at once and returns them in the order of the tags, so callers
    // index the result by the place of a tag in their own list. Length -1 packs each value as four
    // bytes, which is why a plain int32_t vector can receive them. A link that is not set comes
    // back as 0.
    static std::vector<int32_t> mapFields(int32_t map, std::vector<int32_t> tags) {
        std::vector<int32_t> fields(tags.size()), lengths(tags.size(), -1);
        int32_t errorIndex = 0;
        ERRSTAT st{};
        RDBVALS(map, static_cast<int32_t>(tags.size()), tags.data(), lengths.data(), fields.data(),
                &errorIndex, &st);
        EXPECT_EQ(st.err, 0);
        return fields;
    }

    // The name is taken by its reported length, not up to a terminating zero.
    static std::string recordName(int32_t record) {
        char text[64];
        int16_t length = 0;
        GETNAMDB_LNAME(&record, text, &length);
        return std::string(text, static_cast<size_t>(length));
    }

    // The size must not exceed 80, the room in the buffer. Trailing blanks are dropped, so this
    // helper cannot show whether a stored text ended in one.
    static std::string text(int32_t record, int32_t tag, int32_t size = 80) {
        char buffer[80];
        int16_t length = 0;
        ERRSTAT st{};
        RDBASCII(record, tag, buffer, size, &length, &st);
        EXPECT_EQ(st.err, 0) << record << " " << std::hex << tag;
        std::string read(buffer, static_cast<size_t>(length));
        while (!read.empty() && read.back() == ' ') read.pop_back();
        return read;
    }
};

// The analog definition is served by maps 500 and 501, so its answer depends on the flag. The last
// line covers a definition with no map at all.
TEST_F(Demo, FindsEachDefinitionsDefaultMap) {
    EXPECT_EQ(findMap(kAnalogDef), 501) << "of two maps, the one flagged default";
    EXPECT_EQ(findMap(kDigitalDef), 502);
    EXPECT_EQ(findMap(kCalcDef), 503);
    EXPECT_EQ(findMap(decoded("DiskHistoryDef")), 0);
}

TEST_F(Demo, ListsTagsRepositoriesAndFields) {
    EXPECT_EQ(names(walk(2, kAnalogDef, nullptr).ids), (Names{"TI101", "PI102", "FI103"}));
    EXPECT_EQ(names(walk(2, decoded("DiskHistoryDef"), nullptr).ids),
              (Names{"DiskHistory1", "DiskHistory2", "FastHistory"}));
    const Names first{"NAME",  "DESCRIPTION", "CV",        "RAW_VALUE", "VALUE_FORMAT",
                      "UNITS", "PLANT_AREA",  "GRAPH_MAX", "GRAPH_MIN", "CV_HISTORY"};
    // HIST_MODE is the first field whose split number is above 0; the ten names before it make up
    // the first list.
    const Names second{"HIST_MODE", "HIST_ENABLE", "HIST_REPOSITORY", "ALARM_HIGH", "ALARM_LOW"};
    EXPECT_EQ(fieldNames(kAnalogDef, false), first);
    EXPECT_EQ(fieldNames(kAnalogDef, true), second);
    EXPECT_EQ(fieldNames(decoded("TI101"), true), second) << "a tag lists its definition's fields";
}

TEST_F(Demo, OffersFormatsUnitsAndPlantAreasThroughTheMap) {
    // The indexes below follow this tag list: 0 is the value field, 1 the units, 2 the plant area,
    // 3 and 4 the graph limits.
    const std::vector<int32_t> analog =
        mapFields(findMap(kAnalogDef), {kMapValue, 0x59030000, 0x59260000, 0x59040000, 0x59050000});
    EXPECT_EQ(formatNames(kAnalogDef, analog[0]),
              (Names{"Fixed0", "Fixed1", "Fixed2", "Scientific3"}));
    EXPECT_EQ(selectTexts(kAnalogDef, analog[1]),
              (Names{"degC", "bar", "kPa", "m3/h", "kg/h", "%", "kW", "rpm"}));
    EXPECT_EQ(selectTexts(kAnalogDef, analog[2]),
              (Names{"Reactor", "Distillation", "Utilities", "Tank farm"}));
    EXPECT_GT(analog[3], 0);
    EXPECT_GT(analog[4], 0);
    // Same tags in the same order, so the two definitions can be compared by index; here links
    // that analog tags have are 0.
    const std::vector<int32_t> digital = mapFields(
        findMap(kDigitalDef), {kMapValue, 0x59030000, 0x59260000, 0x59040000, 0x59050000});
    EXPECT_EQ(formatNames(kDigitalDef, digital[0]), Names{})
        << "a state field has a select list, no format";
    EXPECT_EQ(digital[1], 0) << "no units";
    EXPECT_EQ(digital[3], 0) << "no graph limits";
}

// The definitions are found in two independent ways, from the branch record's repeat areas and
// from the maps flagged default, and both must give the same three in the same order.
TEST_F(Demo, NamesDefinitionsByBranchAndByDefaultMap) {
    const int32_t branches = decoded("QX_TagsBranch");
    const int16_t count = value(DB2SHRT, branches, 0x68300000);
    EXPECT_EQ(slotTexts(branches, 0x68310000, count),
              (Names{"Process\\Analog", "Process\\Digital", "Calculations"}));
    std::vector<int32_t> definitions(1000);
    int32_t read = 0;
    ERRSTAT st{};
    // The branch names and the definition ids are parallel areas, so the count read above serves
    // both. It may not exceed the 1000 entries reserved.
    RDBOCCS(branches, 0x68330000, 1, count, -1, definitions.data(), &read, &st);
    definitions.resize(static_cast<size_t>(read));
    EXPECT_EQ(names(definitions), (Names{"AnalogDef", "DigitalDef", "QX_CalcDef"}));
    // The filter wants a default flag of 1. That leaves out map 500, which would otherwise make
    // AnalogDef appear twice.
    const int32_t defaults[9] = {0, 0, 0, 0, 1, kMapDefault, 1, 0, 1};
    std::vector<int32_t> mapped;
    for (int32_t map : walk(2, decoded("AtMapDef"), defaults).ids) {
        mapped.push_back(value(DB2REID, map, kMapDefinition));
    }
    EXPECT_EQ(names(mapped), (Names{"AnalogDef", "DigitalDef", "QX_CalcDef"}));
}

TEST_F(Demo, GivesATagsValueFieldUnitsAndHistory) {
    const int32_t tag = decoded("TI101");
    const std::vector<int32_t> map =
        mapFields(findMap(DEFINID(tag)), {kMapValue, 0x59030000, 0x59070000});
    EXPECT_EQ(recordName(map[0]), "CV");
    EXPECT_EQ(recordName(map[2]), "CV_HISTORY");
    // map[1] is the record of the units field, not the units. Its number, shifted into a tag, is
    // what reads "degC" from the tag itself.
    EXPECT_EQ(text(tag, value(DB2LONG, map[1], kFieldNumber) << 16, 64), "degC");
    int32_t record = 0, field = 0;
    ERRSTAT st{};
    // Splits the 15 characters of record and field name into a record id and a tag. The tag is
    // shifted right by 16 below to compare it with plain field numbers.
    DECODRAF("TI101 RAW_VALUE", 15, &record, &field, &st);
    ASSERT_EQ(st.err, 0);
    int32_t byValueField = 0;
    // Looks through all maps of the analog definition, not just the default, for the one whose
    // value field is RAW_VALUE. The filter vector is a temporary, but it lives until the range
    // expression has been evaluated, so its pointer holds during the walk.
    for (int32_t candidate :
         walk(2, decoded("AtMapDef"),
              std::vector<int32_t>{0, 0, 0, 0, 1, kMapDefinition, 1, 0, kAnalogDef}.data())
             .ids) {
        const int32_t valueField = value(DB2REID, candidate, kMapValue);
        if (value(DB2LONG, valueField, kFieldNumber) == field >> 16) byValueField = candidate;
    }
    EXPECT_EQ(byValueField, 500) << "the raw value's own map";
}

// Each case decodes a "record field" reference and asks for the field's information, its write
// level and the granted part of a permission code. The granted bits are a subset of those asked
// for: 0x603 on PI102 leaves 0x202.
TEST_F(Demo, JudgesRightsByWriteLevelAndPermissions) {
    struct Case {
        const char* reference;
        int32_t code;
        int16_t levelStatus;
        int32_t level, mask;
    };
    for (const Case& c :
         {Case{"TI101 CV", 0x602, 0, 1, 0x602}, Case{"TI101 DESCRIPTION", 0x602, -1023, -9, 0x602},
          Case{"XS202 STATE", 0x602, 0, 2, 0x2}, Case{"PI102 ALARM_HIGH", 0x603, 0, 2, 0x202},
          Case{"TI101_AVG SCRIPT_LINES(1)", 0x602, 0, 3, 0x602}}) {
        int32_t record = 0, tag = 0, out = 0, info = 0;
        ERRSTAT st{};
        DECODRAF(c.reference, static_cast<int32_t>(std::strlen(c.reference)), &record, &tag, &st);
        uint8_t block[120];
        FIELDDEFNINFO(record, tag, -1, block, &out, &st);
        ASSERT_EQ(st.err, 0) << c.reference;
        // The field information is four bytes at offset 20 of the block, copied out because a byte
        // array promises no alignment for an int32_t.
        std::memcpy(&info, block + 20, 4);
        EXPECT_NE(info, 0) << c.reference;
        // -9 marks a level that was not written. The DESCRIPTION case expects it back together
        // with status -1023, so a failing call must leave the output alone.
        int32_t level = -9, allowed = 0, mask = 0;
        GETWRITELEVEL(record, tag, &level, &st);
        EXPECT_EQ(st.err, c.levelStatus) << c.reference;
        EXPECT_EQ(level, c.level) << c.reference;
        GETRECPERMIS(record, c.code, &allowed, &mask, &st);
        EXPECT_EQ(mask, c.mask) << c.reference;
    }
}

TEST_F(Demo, TakesANewTagWithItsFormatAndRepository) {
    int32_t id = 2000;
    // The id goes in as the place to start the search and comes out as the free one: 2000 becomes
    // 2006.
    NXTFREE(0, &id);
    ASSERT_EQ(id, 2006);
    ERRSTAT st{};
    CREATEREC(id, kAnalogDef, "TI110", 5, &st);
    // A created record stays unusable until this call, so it has to follow CREATEREC.
    MAKUSABL(id, &st);
    const int32_t map = findMap(kAnalogDef);
    const std::vector<int32_t> fields =
        mapFields(map, {kMapValue, 0x59020000, 0x59030000, 0x59260000, 0x59040000, 0x59050000});
    // The select of the value field is itself a field of the tag, the one that holds the format.
    // Its number gives the tag under which the id of Fixed2 is written.
    const int32_t formatField = fieldSelect(kAnalogDef, fields[0]);
    const int32_t format = decoded("Fixed2");
    int32_t tag = value(DB2SHRT, formatField, kFieldNumber) << 16, length = -1, errorIndex = 0;
    WDBVALS(id, 1, &tag, &length, &format, &errorIndex, &st);
    EXPECT_EQ(st.err, 0);
    // The repository: the map names the field set to 2, which links to the one set to 1, which
    // links to the one receiving the repository.
    const int16_t mode = value(DB2SHRT, value(DB2REID, map, 0x590B0000), kFieldNumber);
    SHRT2DB(id, mode << 16, 2, &st);
    const int16_t modeAt = value(DB2SHRT, kAnalogDef, kPosition | (mode & 0x3FF));
    // The link found at a field's position is used only through its low ten bits, which give the
    // next position. The full number needed for writing comes from the field record at that
    // position, as for holderNumber below.
    const int16_t enable = value(DB2SHRT, kAnalogDef, 0x10240000 | modeAt);
    const int16_t enableAt = value(DB2SHRT, kAnalogDef, kPosition | (enable & 0x3FF));
    const int16_t holder = value(DB2SHRT, kAnalogDef, 0x102F0000 | enableAt);
    const int16_t holderAt = value(DB2SHRT, kAnalogDef, kPosition | (holder & 0x3FF));
    const int16_t holderNumber =
        value(DB2SHRT, value(DB2REID, kAnalogDef, 0x10160000 | holderAt), kFieldNumber);
    REID2DB(id, holderNumber << 16, decoded("DiskHistory2"), &st);
    EXPECT_EQ(st.err, 0);
    SHRT2DB(id,
            value(DB2SHRT, value(DB2REID, kAnalogDef, 0x10160000 | enableAt), kFieldNumber) << 16,
            1, &st);
    DUBL2DB(id, value(DB2SHRT, fields[5], kFieldNumber) << 16, -10.5, &st);
    WDBASCII(id, value(DB2SHRT, fields[3], kFieldNumber) << 16, "Utilities", 9, 0, &st);
    WDBASCII(id, value(DB2SHRT, fields[2], kFieldNumber) << 16, "kPa", 3, 0, &st);
    EXPECT_EQ(st.err, 0);
    // The values are compared as stored. Plant area "Utilities" has become 3, its place in the
    // select list, while the units stay the text "kPa"; 302 and 401 are the ids of Fixed2 and
    // DiskHistory2.
    const Names expected{"2", "1", "401", "302", "-10.5", "3", "kPa"};
    Names got;
    for (int32_t field :
         {0x24400000, 0x24410000, 0x24420000, 0x24170000, 0x24370000, 0x30140000, 0x30130000}) {
        got.push_back(stored(id, field, "DEMO"));
    }
    EXPECT_EQ(got, expected);
}

TEST_F(Demo, KeepsACalculationsScriptInLinesOf80) {
    const int32_t calc = decoded("TI101_AVG");
    EXPECT_EQ((Names{text(calc, 0x10050000), text(calc, 0x24370000), text(calc, 0x24360000),
                     text(calc, 0x744E0000), text(calc, 0x24170000), text(calc, 0x30140000),
                     text(calc, 0x30130000)}),
              (Names{"Reactor inlet temperature, hourly mean", "0", "250", "NO", "Fixed1",
                     "Reactor", "degC"}));
    std::string script = std::string(79, 'a') + " " + "b = 1";  // a blank ends the first line
    // Rounds up to whole lines and needs a script that is not empty. Here 80 + 5 = 85 characters
    // give 84 / 80 + 1 = 2 lines, while exactly 80 would give 1.
    const int16_t lines = static_cast<int16_t>((script.size() - 1) / 80 + 1);
    ERRSTAT st{};
    SHRT2DB(calc, 0x00340000, lines, &st);
    for (int16_t i = 1; i <= lines; ++i) {
        std::string line = script.substr(static_cast<size_t>(i - 1) * 80, 80);
        // The write takes a fixed 80 bytes, so the short last line is filled with zeros.
        line.resize(80, '\0');
        CHBF2DB(calc, 0x00350000 + i, line.data(), 80, &st);
        ASSERT_EQ(st.err, 0);
    }
    std::string read;
    for (int16_t i = 1; i <= value(DB2SHRT, calc, 0x00340000); ++i) {
        char buffer[80];
        int16_t length = 0;
        RDBASCII(calc, 0x00350000 + i, buffer, 80, &length, &st);
        // Lines are joined by their reported length without trimming. The first must come back
        // with all 80 characters, or the blank between "a" and "b" would be lost; only the joined
        // text is trimmed.
        read.append(buffer, static_cast<size_t>(length));
    }
    while (!read.empty() && read.back() == ' ') read.pop_back();
    EXPECT_EQ(read, script);
}

}  // namespace
}  // namespace stand_in
