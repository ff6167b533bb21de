// Servers from documents: every fault of a document is named by its place, and a server is
// written back in the form it is read from.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "stand_in_support.h"

namespace stand_in {
namespace {

// One faulty document and the message its load must give. With withFields set, document is not a
// whole JSON object but a bare section such as "records": [...], which the test puts after kFields
// and inside braces. The message may be just the beginning of the expected text.
struct LoadCase {
    const char* document;
    bool withFields;  // the document's sections follow kFields
    const char* message;
};

// A few fields, a select list and two definitions, for the cases about records.
const char* const kFields = R"("fields": [{"name": "A", "number": "0x2001", "kind": "int16"},
               {"name": "T", "number": "0x2002", "kind": "text", "width": 4},
               {"name": "R", "number": "0x2003", "kind": "record", "refers": "D"},
               {"name": "N", "number": "0x2004", "kind": "int16", "occurrences": 2}],
    "selects": [{"name": "S", "texts": ["on", "off"]}],
    "definitions": [{"name": "D", "fields": ["A", {"field": "T", "select": "S"}, "R", "N"]},
                    {"name": "E", "fields": ["A"]}],)";

// Stands apart from the StandInTest fixture, since these tests load no valid server and need just
// a clean start.
class LoadErrors : public ::testing::TestWithParam<LoadCase> {
protected:
    // Clears what an earlier case left, so the lookup after the failed load cannot find a server
    // from before.
    void SetUp() override { TessoraStandInReset(); }
};

TEST_P(LoadErrors, NameThePlaceOfTheFault) {
    // kFields ends in a comma, so the section that follows must not be empty and must not bring
    // its own braces.
    const std::string document = GetParam().withFields
                                     ? "{" + std::string(kFields) + GetParam().document + "}"
                                     : GetParam().document;
    char error[256];
    ASSERT_EQ(TessoraStandInLoadServer("PLANT", document.c_str(), error, sizeof error), -1);
    // Compares just as many characters as the expected message has, which lets a case leave out
    // the end of a long message, such as the JSON parser's own wording after the line and column.
    EXPECT_EQ(std::string(error).substr(0, std::string(GetParam().message).size()),
              GetParam().message)
        << error;
    EXPECT_EQ(TessoraStandInFindRecord("PLANT", "NAME"), 0) << "a failed load leaves no server";
}

// The cases sit just past a limit. Field T is 4 wide with the texts "on" and "off": "maybe" does
// not fit, while "of" fits but is no value. A is an int16, so 40000 is too large. N has 2
// occurrences, so three values or tag 0x20040003 go beyond it. Numbers 0x2001 and 0x2401 differ,
// yet both have 1 as their low ten bits, which a definition cannot hold twice. 5E4554 is valid
// JSON but beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Documents, LoadErrors,
    ::testing::Values(
        LoadCase{"{", false, "document: parse error at line 1, column 2"},
        LoadCase{"5E4554", false, "document: number overflow parsing '5E4554'"},
        LoadCase{R"({"colour": 1})", false, "document.colour: unknown key"},
        LoadCase{R"({"version": {"major": "twelve"}})", false,
                 "version.major: not an integer from 0 to 32767"},
        LoadCase{R"({"fields": [{"name": "A", "number": "0x2001", "kind": "float"}]})", false,
                 "fields[0].kind: none of int16, int32, record, double, text"},
        LoadCase{R"({"fields": [{"name": "A", "number": "0x1002", "kind": "int16"}]})", false,
                 "fields[0].number: a number of the server's own fields"},
        LoadCase{
            R"({"fields": [{"name": "A", "number": 1, "kind": "int16"},
                         {"name": "B", "number": 1, "kind": "int16"}]})",
            false, "fields[1].number: another field has this number"},
        LoadCase{R"({"fields": [{"name": "A", "number": 1, "kind": "text"}]})", false,
                 "fields[0].width: missing"},
        LoadCase{
            R"({"fields": [{"name": "A_FIELD_NAME_OF_25_CHARSX", "number": 1, "kind": "int16"}]})",
            false, "fields[0].name: longer than 24 characters"},
        LoadCase{R"({"fields": [{"name": "A", "number": 1, "kind": "int16", "refers": "D"}]})",
                 false, "fields[0].refers: only a record field refers to a definition"},
        LoadCase{R"({"definitions": [{"name": "D", "id": 99, "fields": []}]})", false,
                 "definitions[0].id: ids below 100 are the server's own"},
        LoadCase{R"({"definitions": [{"name": "D", "fields": ["NOPE"]}]})", false,
                 "definitions[0].fields[0]: unknown field \"NOPE\""},
        LoadCase{
            R"({"fields": [{"name": "A", "number": "0x2001", "kind": "int16"},
                         {"name": "B", "number": "0x2401", "kind": "int16"}],
                     "definitions": [{"name": "D", "fields": ["A", "B"]}]})",
            false, "definitions[0].fields[1]: its field number shares its low ten bits with A's"},
        LoadCase{R"("records": [{"name": "D", "definition": "E"}])", true,
                 "records[0].name: another record has this name"},
        LoadCase{R"("records": [{"name": "X", "definition": "Z"}])", true,
                 "records[0].definition: no definition of that name"},
        LoadCase{R"("records": [{"name": "X", "definition": "FieldDef"}])", true,
                 "records[0].definition: records of the server's own definitions come from their "
                 "sections"},
        LoadCase{R"("records": [{"name": "X", "definition": "D"}, {"name": "Y", "definition": "D"},
                                                {"name": "Z", "definition": "D",
                                                 "fields": {"Units": 1}}])",
                 true, "records[2].fields.Units: unknown field"},
        LoadCase{R"("records": [{"name": "X", "definition": "E", "fields": {"T": "on"}}])", true,
                 "records[0].fields.T: unknown field"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "fields": {"T": "maybe"}}])", true,
                 "records[0].fields.T: the value does not fit"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "fields": {"T": "of"}}])", true,
                 "records[0].fields.T: the text is not a value of the field"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "fields": {"A": 40000}}])", true,
                 "records[0].fields.A: the value does not fit"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "fields": {"A": 1.5}}])", true,
                 "records[0].fields.A: the value does not fit"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "fields": {"N": [1, 2, 3]}}])",
                 true, "records[0].fields.N: more values than the repeat area's occurrences"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "fields": {"N": 1}}])", true,
                 "records[0].fields.N: a repeat area's values are an array"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "fields": {"0x20040003": 1}}])",
                 true, "records[0].fields.0x20040003: occurrence outside the field's repeat area"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "fields": {"R": "nobody"}}])",
                 true, "records[0].fields.R: no record or value of that name"},
        LoadCase{
            R"("records": [{"name": "X", "definition": "E"},
                            {"name": "Y", "definition": "D", "fields": {"R": "X"}}])",
            true, "records[1].fields.R: the record is not of the kind the field refers to"},
        LoadCase{R"("records": [{"name": "X", "definition": "D", "usable": 1}])", true,
                 "records[0].usable: not true or false"},
        LoadCase{R"({"permissions": {"write": {"allowed": true}}})", false,
                 "permissions.write: a permission code is a number"}));

// The size given is 6 although the array has 8. The message is cut to 5 characters plus the ending
// zero, and the 'x' at index 6 shows that nothing was written past the given size.
TEST(LoadMessages, AreCutToTheBufferAndEnded) {
    char error[8];
    std::fill(std::begin(error), std::end(error), 'x');
    EXPECT_EQ(TessoraStandInLoadServer("PLANT", R"({"colour": 1})", error, 6), -1);
    EXPECT_EQ(std::string(error), "docum");
    EXPECT_EQ(error[6], 'x');
    EXPECT_EQ(TessoraStandInLoadServer("TWO WORDS", "{}", error, sizeof error), -1)
        << "a node name holds no blanks";
}

// Opened in binary so that line ends arrive unchanged; the result is compared byte for byte with a
// saved document. A file that cannot be opened reads as an empty text.
std::string fileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Saves in two calls: the first, without a buffer, answers the length without the ending zero, and
// the second fills a buffer one byte longer. The zero is then removed. The node must be loaded,
// because an unknown one answers -1, which would make the buffer empty and leave nothing to
// remove.
std::string saved(const char* node) {
    std::string text(static_cast<size_t>(TessoraStandInSaveServer(node, nullptr, 0)) + 1, '\0');
    TessoraStandInSaveServer(node, text.data(), static_cast<int32_t>(text.size()));
    text.pop_back();
    return text;
}

class Documents : public StandInTest {};

// The file must therefore keep exactly the form the save writes, spacing and order included. An
// edit that loads correctly can still fail here until the file is brought into that form.
TEST_F(Documents, TheDemoHistorianIsWrittenBackAsItIs) {
    char error[256];
    ASSERT_EQ(TessoraStandInLoadServerFile("DEMO", TESSORA_DEMO_HISTORIAN, error, sizeof error), 0)
        << error;
    EXPECT_EQ(saved("DEMO"), fileText(TESSORA_DEMO_HISTORIAN));
}

// Changes a server through client calls, saves it, loads the text under another node name and
// saves that again. Two equal texts show that nothing is lost on the way and that the node's name
// is not part of the document. The values are also checked one by one, since a change dropped by
// the first save would leave both texts equal.
TEST_F(Documents, ChangesMadeThroughTheClientAreSavedAndReadBack) {
    load(kPlant);
    ERRSTAT st{};
    CREATEREC(2000, kTankDef, "NEWTANK", 7, &st);
    WDBASCII(2000, kMode, "Cascade", 7, 0, &st);
    DUBL2DB(2000, kValue, 0.1, &st);
    // Writes the third occurrence while the first two have never been written, to see how a gap is
    // saved. The 9 characters and 71 zeros make up the 80 bytes the call takes.
    CHBF2DB(2000, kLines | 3, std::string("last line").append(71, '\0').data(), 80, &st);
    REID2DB(kTank1, kFormat, 300, &st);
    ASSERT_EQ(st.err, 0);
    const std::string first = saved("PLANT");
    char error[256];
    ASSERT_EQ(TessoraStandInLoadServer("COPY", first.c_str(), error, sizeof error), 0) << error;
    EXPECT_EQ(saved("COPY"), first);
    EXPECT_EQ(stored(2000, kMode, "COPY"), "3");
    // Seventeen significant digits are enough to read the same double back, which is why 0.1
    // appears in this long form.
    EXPECT_EQ(stored(2000, kValue, "COPY"), "0.10000000000000001");
    EXPECT_EQ(stored(2000, kLines | 3, "COPY"), "last line");
    EXPECT_EQ(stored(kTank1, kFormat, "COPY"), "300");
    int32_t usable = -1;
    EXPECT_EQ(TessoraStandInRecordExists("COPY", 2000, &usable), 1);
    // MAKUSABL was never called for the new record, and that state has to survive the save and the
    // load as well.
    EXPECT_EQ(usable, 0);
    // The new record is the last in the saved list. It is copied into written, because the parsed
    // document it comes from is gone after this line.
    const nlohmann::json written = nlohmann::json::parse(first)["records"].back();
    EXPECT_EQ(written["name"], "NEWTANK");
    EXPECT_EQ(written["fields"]["MODE"], "Cascade") << "select indexes are saved as their texts";
    EXPECT_EQ(written["fields"]["LINES"], nlohmann::json::array({"", "", "last line"}))
        << "gaps read as empty";
}

// A definition may carry values under raw tags. They take the place of what would be derived from
// its field list, apply to that definition alone, and are saved as tags again and not turned into
// named fields.
TEST_F(Documents, RawTagsGiveSchemaRecordsUnusualValuesAndStayRaw) {
    const std::string plant = kPlant;
    std::string odd = plant;
    // The search text must match kPlant letter for letter. If the wording of FormatDef changes
    // there, find gives npos and replace throws std::out_of_range.
    odd.replace(odd.find(R"("name": "FormatDef", "id": 201, "fields": ["NAME"])"),
                std::string(R"("name": "FormatDef", "id": 201, "fields": ["NAME"])").size(),
                R"("name": "FormatDef", "id": 201, "fields": ["NAME"],
            "values": {"0x10130001": 7, "0x101D0002": -2})");
    load(odd);
    ERRSTAT st{};
    int16_t value = 0;
    // Tag 0x10130001 is the split number of the first field, and 0x101D0002 the position kept for
    // field numbers whose low ten bits are 2.
    DB2SHRT(201, 0x10130001, &value, &st);
    EXPECT_EQ(value, 7) << "in place of the split the layout gives";
    DB2SHRT(201, 0x101D0002, &value, &st);
    EXPECT_EQ(value, -2);
    // The same tag on another definition still gives the position worked out from its own fields.
    DB2SHRT(kTankDef, 0x101D0002, &value, &st);
    EXPECT_EQ(value, 1) << "other definitions keep their derived values";
    // Index 1 is the place of FormatDef among the saved definitions, so it depends on their order
    // in kPlant.
    const nlohmann::json written =
        nlohmann::json::parse(saved("PLANT"))["definitions"][1]["values"];
    EXPECT_EQ(written, nlohmann::json::parse(R"({"0x10130001": 7, "0x101D0002": -2})"));
}

// Fields are records too and are numbered first, so A gets 100. X comes next, but 101 belongs to D
// and 102 to Y, whose id is respected although Y stands after X in the document; X therefore gets
// 103.
TEST_F(Documents, IdsLeftOutAreGivenFrom100InDocumentOrder) {
    load(R"({"fields": [{"name": "A", "number": 1, "kind": "int16"}],
             "definitions": [{"name": "D", "id": 101, "fields": ["A"]}],
             "records": [{"name": "X", "definition": "D"},
                          {"name": "Y", "id": 102, "definition": "D"}]})");
    EXPECT_EQ(TessoraStandInFindRecord("PLANT", "A"), 100);
    EXPECT_EQ(TessoraStandInFindRecord("PLANT", "X"), 103);
    EXPECT_EQ(TessoraStandInFindRecord("PLANT", "y"), 102) << "names are found whatever their case";
    // A node that was never loaded answers -1, which sets it apart from any length.
    EXPECT_EQ(TessoraStandInSaveServer("NOWHERE", nullptr, 0), -1);
}

}  // namespace
}  // namespace stand_in
