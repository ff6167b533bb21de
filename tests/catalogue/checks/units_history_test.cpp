// A tag's value field, units and history field, by its definition's map record, and the same
// for a "record field" reference.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "stand_in_fixture.h"
#include "zentrel/zentrel.h"

namespace {

// AnalogDef has two maps: the default one (value CV, units, history) and a second one whose
// value field is RAW. BareDef has none; NoValueDef's map names no value field, NoUnitsDef's no
// units and no history field; WideDef's units field is wider than a units buffer.
const char* const kPlant = R"({
  "version": {"major": 12, "minor": 1},
  "fields": [
    {"name": "CV", "id": 100, "number": "0x2401", "kind": "double"},
    {"name": "UNITS", "id": 101, "number": "0x3013", "kind": "text", "width": 16},
    {"name": "CV_HISTORY", "id": 102, "number": "0x2443", "kind": "double", "occurrences": 4},
    {"name": "RAW", "id": 103, "number": "0x2404", "kind": "int32"},
    {"name": "WIDE_UNITS", "id": 104, "number": "0x3015", "kind": "text", "width": 80},
    {"name": "MAP_DEFINITION", "id": 110, "number": "0x5920", "kind": "record"},
    {"name": "MAP_DEFAULT", "id": 111, "number": "0x5921", "kind": "int16"},
    {"name": "MAP_UNITS", "id": 112, "number": "0x5903", "kind": "record"},
    {"name": "MAP_VALUE", "id": 113, "number": "0x5906", "kind": "record"},
    {"name": "MAP_HISTORY", "id": 114, "number": "0x5907", "kind": "record"}
  ],
  "definitions": [
    {"name": "AnalogDef", "id": 200, "fields": ["NAME", "CV", "UNITS", "CV_HISTORY", "RAW"]},
    {"name": "BareDef", "id": 201, "fields": ["NAME", "CV", "UNITS"]},
    {"name": "NoValueDef", "id": 202, "fields": ["NAME", "CV", "UNITS"]},
    {"name": "NoUnitsDef", "id": 203, "fields": ["NAME", "CV", "UNITS"]},
    {"name": "WideDef", "id": 204, "fields": ["NAME", "CV", "WIDE_UNITS"]},
    {"name": "AtMapDef", "id": 210, "fields": ["NAME", "MAP_DEFINITION", "MAP_DEFAULT",
      "MAP_UNITS", "MAP_VALUE", "MAP_HISTORY"]}
  ],
  "records": [
    {"name": "AnalogRawMap", "definition": "AtMapDef", "fields": {"MAP_DEFINITION": "AnalogDef",
      "MAP_DEFAULT": 0, "MAP_UNITS": "UNITS", "MAP_VALUE": "RAW"}},
    {"name": "AnalogMap", "definition": "AtMapDef", "fields": {"MAP_DEFINITION": "AnalogDef",
      "MAP_DEFAULT": 1, "MAP_UNITS": "UNITS", "MAP_VALUE": "CV", "MAP_HISTORY": "CV_HISTORY"}},
    {"name": "NoValueMap", "definition": "AtMapDef", "fields": {"MAP_DEFINITION": "NoValueDef",
      "MAP_DEFAULT": 1, "MAP_UNITS": "UNITS"}},
    {"name": "NoUnitsMap", "definition": "AtMapDef", "fields": {"MAP_DEFINITION": "NoUnitsDef",
      "MAP_DEFAULT": 1, "MAP_VALUE": "CV"}},
    {"name": "WideMap", "definition": "AtMapDef", "fields": {"MAP_DEFINITION": "WideDef",
      "MAP_DEFAULT": 1, "MAP_UNITS": "WIDE_UNITS", "MAP_VALUE": "CV"}},
    {"name": "TI101", "definition": "AnalogDef", "fields": {"UNITS": "degC"}},
    {"name": "XV1", "definition": "BareDef", "fields": {"UNITS": "bar"}},
    {"name": "NV1", "definition": "NoValueDef", "fields": {"UNITS": "kPa"}},
    {"name": "NU1", "definition": "NoUnitsDef", "fields": {"UNITS": "rpm"}},
    {"name": "WIDE1", "definition": "WideDef", "fields": {"WIDE_UNITS":
      "0123456789012345678901234567890123456789012345678901234567890123456789"}}
  ]
})";

// 64 bytes of blank-padded text and the NUL at index 64, which is written only when units were
// read.
constexpr size_t kUnitsSize = 65;
// Occurs in no name or unit of the test server, so a buffer that still holds it was not written.
constexpr char kUntouched = '#';

// The caller's buffers, each exactly as large as the exports may fill, so that a byte written
// past one is caught; filled with a mark to see what was not written.
struct Buffers {
    // Written with parentheses because braces would make a vector of two elements, the size and
    // the mark, in place of a filled buffer.
    std::vector<char> field = std::vector<char>(ZENTREL_CATALOGUE_NAME_SIZE, kUntouched);
    std::vector<char> units = std::vector<char>(kUnitsSize, kUntouched);
    std::vector<char> history = std::vector<char>(ZENTREL_CATALOGUE_NAME_SIZE, kUntouched);

    // A name buffer's text, or "#" when nothing was written to it.
    static std::string name(const std::vector<char>& buffer) {
        // Searches no further than the buffer's end, so a missing NUL is reported instead of read
        // past. An empty name, with its NUL at index 0, comes back as "" and stays distinct from
        // the "#" of an untouched buffer.
        const auto end = std::find(buffer.begin(), buffer.end(), '\0');
        EXPECT_TRUE(end != buffer.end() || buffer[0] == kUntouched) << "a name without its NUL";
        if (end == buffer.end()) return std::string(1, kUntouched);
        return std::string(buffer.begin(), end);
    }
    std::string fieldName() const { return name(field); }
    std::string historyName() const { return name(history); }
    // Leaves byte 64 out on purpose: blanks there with the mark behind them mean that no units
    // were read, blanks with a NUL mean that the units were read and are empty.
    bool unitsBlank() const {
        return std::all_of(units.begin(), units.begin() + 64, [](char c) { return c == ' '; });
    }
    // The units text: 64 bytes, read only when byte 64 became the NUL.
    std::optional<std::string> unitsText() const {
        if (units[64] != '\0') return std::nullopt;
        std::string text(units.data(), 64);
        // "degC" and 60 blanks: the last other character is at index 3, so 4 bytes are kept. For
        // all blanks the search gives npos, and npos + 1 wraps to 0, which yields an empty text.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};

// A writable tag text exactly as long as the text given.
std::vector<char> tagText(const std::string& text) {
    std::vector<char> tag(text.begin(), text.end());
    tag.push_back('\0');
    return tag;
}

// Serves the tests that run on the unchanged server. The fault tests load the same text anew for
// each run and do without it.
class UnitsHistory : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        loadServer("PLANT", kPlant);
    }
};

// One tag with the code and buffers expected of it. The marks matter as much as the texts: "#" and
// nullopt say that the export must leave that part alone.
struct TagCase {
    const char* tag;
    int32_t code;
    const char* field;                // "#": not written
    std::optional<std::string> units;  // nullopt: 64 blanks and no NUL
    const char* history;
};

// Code 0 is success, 2 a tag that does not decode, 3 a definition without a map, 6 a map without a
// value field, which still gives the units. NU1 has "rpm" stored and XV1 "bar", but no map points
// to those fields, so no units are reported. TI101 gets CV and not RAW although AnalogRawMap is
// listed first: MAP_DEFAULT decides, not the order.
const TagCase kTagCases[] = {
    {"TI101", 0, "CV", "degC", "CV_HISTORY"},
    {"ti101  ", 0, "CV", "degC", "CV_HISTORY"},
    {"NU1", 0, "CV", std::nullopt, "#"},
    {"NV1", 6, "#", "kPa", "#"},
    {"XV1", 3, "#", std::nullopt, "#"},
    {"NOSUCH", 2, "#", std::nullopt, "#"},
    {"", 2, "#", std::nullopt, "#"},
};

TEST_F(UnitsHistory, ATagIsAnsweredFromItsDefinitionsDefaultMap) {
    for (const TagCase& c : kTagCases) {
        SCOPED_TRACE(c.tag);
        Buffers one;
        EXPECT_EQ(TessoraFieldUnitHist("PLANT", 0, c.tag, one.field.data(), one.units.data(),
                                       one.history.data()),
                  c.code);
        EXPECT_EQ(one.fieldName(), c.field);
        // Where no units are expected the 64 bytes must be blanks, not marks: the exports blank
        // them before they know whether there is anything to read.
        EXPECT_TRUE(one.unitsBlank() || c.units.has_value());
        EXPECT_EQ(one.unitsText(), c.units);
        if (!c.units) {
            EXPECT_EQ(one.units[64], kUntouched) << "no NUL after units not read";
        }
        EXPECT_EQ(one.historyName(), c.history);

        // A plain tag name takes the same road in the reference-aware export.
        Buffers two;
        std::vector<char> tag = tagText(c.tag);
        // The tag is a writable copy because this export may rewrite it. The full buffers are
        // compared, so bytes left untouched must agree as well as the texts.
        EXPECT_EQ(TessoraFieldUnitHist2("PLANT", 0, tag.data(), two.field.data(),
                                        two.units.data(), two.history.data()),
                  c.code);
        EXPECT_EQ(two.field, one.field);
        EXPECT_EQ(two.units, one.units);
        EXPECT_EQ(two.history, one.history);
        EXPECT_STREQ(tag.data(), c.tag) << "a tag name is left as it was";

        Buffers three;
        // Has no history buffer but must give the same code, field and units as the full export,
        // also where that one fails.
        EXPECT_EQ(TessoraFieldAndUnits("PLANT", 0, c.tag, three.field.data(), three.units.data()),
                  c.code);
        EXPECT_EQ(three.field, one.field);
        EXPECT_EQ(three.units, one.units);
    }
}

TEST_F(UnitsHistory, FieldAndUnitsAsksForNoHistoryName) {
    Buffers buffers;
    TessoraStandInClearLog();
    ASSERT_EQ(TessoraFieldAndUnits("PLANT", 0, "TI101", buffers.field.data(),
                                   buffers.units.data()),
              0);
    // The full export makes two of these calls for TI101, one for the value field and one for the
    // history field. A second one here would be a needless trip to the server.
    EXPECT_EQ(loggedCalls("GETNAMDB_LNAME").size(), 1u) << "the value field's name only";
}

TEST_F(UnitsHistory, WithoutAServerTheUnitsAreBlankedAndNothingIsDecoded) {
    // The cast is needed because a bare nullptr and a string literal give the list no common
    // element type.
    for (const char* node : {static_cast<const char*>(nullptr), "NOWHERE"}) {
        SCOPED_TRACE(node == nullptr ? "null node" : node);
        Buffers buffers;
        TessoraStandInClearLog();
        // A null node and an unknown one end alike, with code 1.
        EXPECT_EQ(TessoraFieldUnitHist(node, 0, "TI101", buffers.field.data(),
                                       buffers.units.data(), buffers.history.data()),
                  1);
        // The units are blanked before the server is reached, so a caller that ignores the code
        // finds blanks instead of old text, though without a NUL.
        EXPECT_TRUE(buffers.unitsBlank());
        EXPECT_EQ(buffers.units[64], kUntouched);
        EXPECT_TRUE(loggedCalls("DECODNAM").empty());
    }
}

TEST_F(UnitsHistory, ANullTagAnswersTwoAndTouchesNoBuffer) {
    // One set of buffers serves all three exports, so a write by any of them to the units shows in
    // the comparison at the end.
    Buffers buffers;
    EXPECT_EQ(TessoraFieldUnitHist("PLANT", 0, nullptr, buffers.field.data(),
                                   buffers.units.data(), buffers.history.data()),
              2);
    EXPECT_EQ(TessoraFieldAndUnits("PLANT", 0, nullptr, buffers.field.data(),
                                   buffers.units.data()),
              2);
    EXPECT_EQ(TessoraFieldUnitHist2("PLANT", 0, nullptr, buffers.field.data(),
                                    buffers.units.data(), buffers.history.data()),
              2);
    // Differs from a bad node, where the units are blanked: the null tag is turned away before
    // that step and before any client call.
    EXPECT_EQ(buffers.units, std::vector<char>(kUnitsSize, kUntouched));
    EXPECT_EQ(TessoraStandInCallCount("*"), 0);
}

TEST_F(UnitsHistory, AbsentBuffersAreSkipped) {
    EXPECT_EQ(TessoraFieldUnitHist("PLANT", 0, "TI101", nullptr, nullptr, nullptr), 0);
    std::vector<char> tag = tagText("TI101 CV");
    // Even with no buffers to fill, a valid reference still has its text cut down to the record's
    // name.
    EXPECT_EQ(TessoraFieldUnitHist2("PLANT", 0, tag.data(), nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(tag.data(), "TI101");
}

TEST_F(UnitsHistory, AnUnreadableMapAnswersFour) {
    // The first RDBVALS is the map's fields in both exports; a reference reads them after its
    // own decoding.
    Buffers one;
    // Failing the map's own fields must give 4 and not 3, which would say that the definition has
    // no map.
    TessoraStandInFail("RDBVALS", 1, TESSORA_FAULT_STATUS, -2);
    EXPECT_EQ(TessoraFieldUnitHist("PLANT", 0, "TI101", one.field.data(), one.units.data(),
                                   one.history.data()),
              4);
    EXPECT_TRUE(one.unitsBlank());
    EXPECT_EQ(one.fieldName(), "#");

    Buffers two;
    std::vector<char> tag = tagText("TI101 CV");
    // Set again for the second export, as the first run has used up its fault.
    TessoraStandInFail("RDBVALS", 1, TESSORA_FAULT_STATUS, -2);
    EXPECT_EQ(TessoraFieldUnitHist2("PLANT", 0, tag.data(), two.field.data(), two.units.data(),
                                    two.history.data()),
              4);
    EXPECT_EQ(two.fieldName(), "CV") << "the reference's names come before the map";
    EXPECT_STREQ(tag.data(), "TI101");
}

TEST_F(UnitsHistory, UnitsAreCutToSixtyFourBytes) {
    Buffers buffers;
    ASSERT_EQ(TessoraFieldUnitHist("PLANT", 0, "WIDE1", buffers.field.data(),
                                   buffers.units.data(), buffers.history.data()),
              0);
    // The stored text has 70 digits. The first 64 are kept, ending in the 3 at index 63, and byte
    // 64 takes the NUL, or unitsText() would give nullopt.
    EXPECT_EQ(buffers.unitsText(),
              "0123456789012345678901234567890123456789012345678901234567890123");
}

TEST_F(UnitsHistory, LengthsTheClientReportsAreClampedToTheBuffers) {
    struct Case {
        const char* operation;
        int32_t length;
        std::optional<std::string> units;
    };
    // Each operation reports once far too much and once a negative length. Both are clamped and
    // the call still answers 0: too long falls back to what the buffer holds, and negative counts
    // as empty. Without the clamp, 32000 would read and write far past the buffers.
    const Case cases[] = {
        {"RDBASCII", 32000, std::string("degC")},  // the read text is 16 blank-padded bytes
        {"RDBASCII", -7, std::string("")},
        {"GETNAMDB_LNAME", 32000, std::string("degC")},
        {"GETNAMDB_LNAME", -7, std::string("degC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.length));
        Buffers buffers;
        TessoraStandInFail(c.operation, 0, TESSORA_FAULT_LENGTH, c.length);
        EXPECT_EQ(TessoraFieldUnitHist("PLANT", 0, "TI101", buffers.field.data(),
                                       buffers.units.data(), buffers.history.data()),
                  0);
        EXPECT_EQ(buffers.unitsText(), c.units);
        const bool names = std::strcmp(c.operation, "GETNAMDB_LNAME") == 0;
        // A negative name length gives an empty name with its NUL, not an untouched buffer. A
        // wrong units length must leave the field name as it is.
        EXPECT_EQ(buffers.fieldName(), names && c.length < 0 ? "" : "CV");
        // Otherwise this case's length would go on distorting the next one.
        TessoraStandInClearFaults();
    }
}

TEST_F(UnitsHistory, NamesComeByTheCallTheServersVersionTakes) {
    struct Case {
        int32_t major, minor;
        const char* call;
    };
    // 11.2 and 11.3 lie on the two sides of the change, so moving the limit by one minor version
    // in either direction fails a case.
    for (const Case c : {Case{11, 2, "GETNAMDB"}, Case{11, 3, "GETNAMDB_LNAME"}}) {
        SCOPED_TRACE(c.call);
        std::string document = kPlant;
        // Has to match the version text in kPlant to the letter: if find misses it, replace gets
        // npos as its position and throws.
        const std::string version = R"("major": 12, "minor": 1)";
        document.replace(document.find(version), version.size(),
                         "\"major\": " + std::to_string(c.major) +
                             ", \"minor\": " + std::to_string(c.minor));
        // Takes the place of the server loaded in SetUp. The log is cleared afterwards so that
        // only the export's own calls are counted.
        loadServer("PLANT", document);
        TessoraStandInClearLog();
        Buffers buffers;
        EXPECT_EQ(TessoraFieldUnitHist("PLANT", 0, "TI101", buffers.field.data(),
                                       buffers.units.data(), buffers.history.data()),
                  0);
        EXPECT_EQ(buffers.fieldName(), "CV");
        EXPECT_EQ(buffers.historyName(), "CV_HISTORY");
        // One call for the value field's name and one for the history field's; both must take the
        // form that fits the version.
        EXPECT_EQ(loggedCalls(c.call).size(), 2u);
    }
}

// One "record field" text and what it becomes. record is the tag buffer's text after the call: the
// bare record name on success, the unchanged reference on failure.
struct ReferenceCase {
    const char* reference;
    int32_t code;
    const char* record;  // the tag text afterwards
    const char* field;
    std::optional<std::string> units;
    const char* history;
};

// A reference's field is the one named, whichever map makes it a value field: the default
// map, the other one, or none (no units then).
const ReferenceCase kReferenceCases[] = {
    {"TI101 CV", 0, "TI101", "CV", "degC", "CV_HISTORY"},
    {"ti101 cv", 0, "TI101", "CV", "degC", "CV_HISTORY"},
    {"TI101 RAW", 0, "TI101", "RAW", "degC", "#"},
    {"TI101 UNITS", 0, "TI101", "UNITS", std::nullopt, "#"},
    {"TI101 CV_HISTORY(2)", 0, "TI101", "CV_HISTORY(2)", std::nullopt, "#"},
    {"XV1 CV", 0, "XV1", "CV", std::nullopt, "#"},
    {"TI101 NOFIELD", 2, "TI101 NOFIELD", "#", std::nullopt, "#"},
    {"NOSUCH CV", 2, "NOSUCH CV", "#", std::nullopt, "#"},
};

TEST_F(UnitsHistory, AReferenceNamesItsFieldAndRecord) {
    for (const ReferenceCase& c : kReferenceCases) {
        SCOPED_TRACE(c.reference);
        Buffers buffers;
        // Copied for each row, since a successful call overwrites the text.
        std::vector<char> tag = tagText(c.reference);
        EXPECT_EQ(TessoraFieldUnitHist2("PLANT", 0, tag.data(), buffers.field.data(),
                                        buffers.units.data(), buffers.history.data()),
                  c.code);
        EXPECT_STREQ(tag.data(), c.record);
        EXPECT_EQ(buffers.fieldName(), c.field);
        // As with plain tags, units that were not read must leave 64 blanks behind, on success and
        // on failure alike.
        EXPECT_TRUE(buffers.unitsBlank() || c.units.has_value());
        EXPECT_EQ(buffers.unitsText(), c.units);
        EXPECT_EQ(buffers.historyName(), c.history);
    }
}

TEST_F(UnitsHistory, AReferencesRecordNameNeverOutgrowsItsText) {
    Buffers buffers;
    std::vector<char> tag = tagText("TI101 CV");
    // The tag buffer has 9 bytes, "TI101 CV" and its NUL. Both name calls claim 32000, so copying
    // by the reported length would run far past it.
    TessoraStandInFail("GETNAMDB_LNAME", 0, TESSORA_FAULT_LENGTH, 32000);
    TessoraStandInFail("GETFTDB_LNAME", 0, TESSORA_FAULT_LENGTH, 32000);
    EXPECT_EQ(TessoraFieldUnitHist2("PLANT", 0, tag.data(), buffers.field.data(),
                                    buffers.units.data(), buffers.history.data()),
              0);
    EXPECT_STREQ(tag.data(), "TI101");
    EXPECT_EQ(buffers.fieldName(), "CV");
}

// A map past the first batch of ten is found: the walk goes on after a full batch.
TEST_F(UnitsHistory, AReferencesMapIsSoughtBeyondTheFirstBatch) {
    std::string maps;
    for (int i = 0; i < 10; ++i) {
        // These maps belong to the same definition but have UNITS as their value field, so a
        // search for RAW must pass over all ten, which are enough to fill a batch.
        maps += R"({"name": "UnitsMap)" + std::to_string(i) +
                R"(", "definition": "AtMapDef", "fields": {"MAP_DEFINITION": "AnalogDef",
                    "MAP_VALUE": "UNITS"}},)";
    }
    std::string document = kPlant;
    const std::string records = R"("records": [)";
    // Goes in right behind the opening bracket so that the new maps come before the existing
    // records. Each ends with a comma, which joins the last one to the first old record.
    document.insert(document.find(records) + records.size(), maps);
    loadServer("PLANT", document);
    Buffers buffers;
    std::vector<char> tag = tagText("TI101 RAW");
    TessoraStandInClearLog();
    EXPECT_EQ(TessoraFieldUnitHist2("PLANT", 0, tag.data(), buffers.field.data(),
                                    buffers.units.data(), buffers.history.data()),
              0);
    EXPECT_EQ(buffers.unitsText(), "degC") << "AnalogRawMap, the twelfth map";
    // The first list call gives a full batch without a match, the second the batch with
    // AnalogRawMap. One call would mean that the walk gave up too early, three that it went on
    // after the match.
    EXPECT_EQ(loggedCalls("GETRECORDLIST_LNAME").size(), 2u) << "the walk stops at the map";
}

// Each client call of a successful run fails in turn. The answer is always one of the codes,
// the buffers hold what the exports may leave (ASan sees any byte past them), and the fixed
// codes come where a call the export tests fails.
void checkFailedRun(int32_t code, const Buffers& buffers, const FailedCall* failed) {
    // 5 is left out: it is not among the codes these exports may answer.
    EXPECT_TRUE(code == 0 || code == 1 || code == 2 || code == 3 || code == 4 || code == 6)
        << code;
    // Units are either blank or ended by a NUL. A partial text without one would mean that a
    // failed read had leaked into the caller's buffer.
    EXPECT_TRUE(buffers.unitsBlank() || buffers.units[64] == '\0');
    // Called for the check inside name(); the text itself is not needed.
    buffers.fieldName();  // NUL-ended or untouched
    buffers.historyName();
    if (failed == nullptr) {
        EXPECT_EQ(code, 0);
        return;
    }
    // Only a status on the first such call has a fixed code. Other kinds of fault are held to the
    // general checks above.
    if (failed->is("DaAddServer", 1, TESSORA_FAULT_STATUS)) {
        EXPECT_EQ(code, 1);
    }
    if (failed->is("RDBVALS", 1, TESSORA_FAULT_STATUS)) {
        EXPECT_EQ(code, 4);
    }
}

// A plain TEST: each run gets its own server and buffers, so nothing written in one failing run
// can hide a fault in the next.
TEST(UnitsHistoryFaults, EveryCallOfAPlainTagFailsInTurn) {
    failEachCallInTurn([] { StandInTest::loadServer("PLANT", kPlant); },
                       [](const FailedCall* failed) {
                           Buffers buffers;
                           const int32_t code = TessoraFieldUnitHist(
                               "PLANT", 0, "TI101", buffers.field.data(), buffers.units.data(),
                               buffers.history.data());
                           checkFailedRun(code, buffers, failed);
                           if (failed == nullptr) return;
                           // The first DECODNAM decodes the tag and the second the map definition,
                           // so the same failing call means 2 or 3 depending on its turn.
                           if (failed->is("DECODNAM", 1, TESSORA_FAULT_STATUS)) {
                               EXPECT_EQ(code, 2);
                           }
                           if (failed->is("DECODNAM", 2, TESSORA_FAULT_STATUS)) {
                               EXPECT_EQ(code, 3) << "AtMapDef not found";
                           }
                       });
    failEachCallInTurn([] { StandInTest::loadServer("PLANT", kPlant); },
                       [](const FailedCall* failed) {
                           Buffers buffers;
                           const int32_t code = TessoraFieldAndUnits(
                               "PLANT", 0, "TI101", buffers.field.data(), buffers.units.data());
                           // This export gets no history buffer, so that one stays at its marks,
                           // which the check accepts as untouched.
                           checkFailedRun(code, buffers, failed);
                       });
}

TEST(UnitsHistoryFaults, EveryCallOfAReferenceFailsInTurn) {
    failEachCallInTurn([] { StandInTest::loadServer("PLANT", kPlant); },
                       [](const FailedCall* failed) {
                           Buffers buffers;
                           // Built inside the scenario because a successful run shortens it to
                           // "TI101", and the next run must start from the full reference.
                           std::vector<char> tag = tagText("TI101 CV");
                           const int32_t code = TessoraFieldUnitHist2(
                               "PLANT", 0, tag.data(), buffers.field.data(),
                               buffers.units.data(), buffers.history.data());
                           checkFailedRun(code, buffers, failed);
                           // Whatever call fails, the text may shrink to the record's name or stay
                           // as it is, but it must not grow beyond the caller's buffer.
                           EXPECT_LE(std::strlen(tag.data()), std::strlen("TI101 CV"));
                           if (failed != nullptr &&
                               failed->is("DECODRAF", 1, TESSORA_FAULT_STATUS)) {
                               EXPECT_EQ(code, 2);
                           }
                       });
}

}  // namespace
