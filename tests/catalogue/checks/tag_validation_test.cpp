// Validation of "record field" references and of the caller's rights on them.
#include <cstring>
#include <string>

#include "catalogue/string_values.h"
#include "stand_in_fixture.h"
#include "zentrel/zentrel.h"

namespace {

using catalogue_testing::Text;
using catalogue_testing::textOf;

// Write levels: CV 1, ALARM 2, DESC 0, LINES 3, RAW none. ALARM's split value is negative to
// show the sign of the field words. HIGHBITS and NEGATIVE have ids with bits 21 to 30 set.
const char* const kPlant = R"({
  "version": {"major": 12, "minor": 1},
  "fields": [
    {"name": "CV", "id": 100, "number": "0x2401", "kind": "double"},
    {"name": "ALARM", "id": 101, "number": "0x2450", "kind": "double"},
    {"name": "DESC", "id": 102, "number": "0x1005", "kind": "text", "width": 40},
    {"name": "LINES", "id": 103, "number": "0x0035", "kind": "text", "width": 80,
     "occurrences": 4},
    {"name": "RAW", "id": 104, "number": "0x2404", "kind": "int32"}
  ],
  "definitions": [
    {"name": "AnalogDef", "id": "0x7FE000C8", "fields": ["NAME",
      {"field": "CV", "write_level": 1}, {"field": "ALARM", "write_level": 2, "split": -3},
      {"field": "DESC", "write_level": 0}, {"field": "LINES", "write_level": 3}, "RAW"]}
  ],
  "records": [
    {"name": "GRANTED", "id": 1000, "definition": "AnalogDef", "permissions": {
      "0x1": {"allowed": true}, "0x602": {"mask": "0x602"}, "0x603": {"mask": "0x202"}}},
    {"name": "REFUSED", "id": 1001, "definition": "AnalogDef", "permissions": {
      "0x1": {"allowed": false, "mask": "0xFFFF"}, "0x602": {"mask": "0x2"},
      "0x603": {"mask": "0x0"}}},
    {"name": "HIGHBITS", "id": "0x7FE00123", "definition": "AnalogDef"},
    {"name": "NEGATIVE", "id": "0xFFE00124", "definition": "AnalogDef"}
  ]
})";

// Expected when a text pointer is null, and from the automation front ends also when an argument
// is not a string or holds a null one. An empty string does not lead here: it is passed on to the
// client library.
const char kRequired[] = "Node Name and Record Name Required.";
// Expected when record, blank, field and the closing NUL do not fit the reference buffer; no
// decode call is logged then.
const char kTooLong[] = "Record Name and Field Name too long.";
// Expected for a null kind and for kinds other than 1, 2, 3 and 6, but only on a field with a
// write-level restriction: RAW is granted even with kind 5.
const char kInvalidKind[] = "Access denied due to invalid parameter type!";
// Expected when the kind is valid but the record's flag or mask does not allow it. The outputs
// still describe the reference then.
const char kDenied[] = "Access denied!";

// The seven outputs, preset to a mark so that the ones set on entry are seen.
struct Outputs {
    // 77 is neither 0 nor a value that a case expects, so an output the export skipped can be told
    // from one it zeroed and from one it filled in.
    int32_t recordId = 77, fieldTag = 77, definitionId = 77, fieldInfo = 77, word42 = 77,
            word40 = 77, spare = 77;
};

// The outcome of one call: its result as a message or a boolean, released.
struct Answer {
    // These defaults stand for results that are not booleans: boolean stays 0 for a message, so
    // valid() cannot mistake a failure for a success.
    VARTYPE type = VT_EMPTY;
    int16_t boolean = 0;
    std::string message;
    // Takes over the string that the VARIANT owns, so the caller must not clear its own copy.
    // Type, text and boolean have to be read out before VariantClear, which frees the string and
    // resets the type; message is a copy that outlives it.
    explicit Answer(VARIANT result) : type(result.vt), message(textOf(result)) {
        if (result.vt == VT_BOOL) boolean = result.boolVal;
        VariantClear(&result);
    }
    // Compares with 1 and not with VARIANT_TRUE, which is -1: an export that began to answer the
    // usual automation true would fail every test that relies on this.
    bool valid() const { return type == VT_BOOL && boolean == 1; }
};

// The call helpers are public and static because the fault tests at the end are plain TESTs
// without a fixture object and call them through the class name.
class TagValidation : public StandInTest {
public:
    void SetUp() override {
        StandInTest::SetUp();
        loadServer("PLANT", kPlant);
    }

    // Calls the export that takes plain C strings. A null record, field or node goes through
    // unchanged, which the failure cases need; by default there is no second field name and no
    // place for its tag.
    static Answer validate3(const char* record, const char* field, Outputs& out,
                            const char* fieldName = nullptr, int32_t* second = nullptr,
                            const char* node = "PLANT") {
        return Answer(TessoraTagValidate3(node, 0, record, field, &out.recordId, &out.fieldTag,
                                          &out.definitionId, &out.fieldInfo, &out.word42,
                                          &out.word40, &out.spare, fieldName, second));
    }
    // Calls the export that takes automation values and an access kind. The kind is a pointer so
    // that a test can give none at all. The Text objects own the strings and live until the Answer
    // is built; the second field name is left out, so only the reference and the rights are
    // judged.
    static Answer validate4(const char* record, const char* field, int32_t* kind,
                            Outputs& out) {
        Text node("PLANT"), recordText(record), fieldText(field);
        int32_t reserved = 0;
        return Answer(TessoraTagValidate4(node.get(), &reserved, recordText.get(),
                                          fieldText.get(), &out.recordId, &out.fieldTag,
                                          &out.definitionId, &out.fieldInfo, &out.word42,
                                          &out.word40, &out.spare, nullptr, nullptr, kind));
    }
    // fieldInfo as the client library's field-definition block gives it.
    static int32_t blockInfo(int32_t record, int32_t tag) {
        // The block starts zeroed and the status is not looked at, so a call that fails without
        // filling the block yields 0. Callers must rule out 0 themselves, or two failures would
        // compare as equal.
        uint8_t block[120] = {};
        int32_t out = 0;
        ERRSTAT status{};
        FIELDDEFNINFO(record, tag, -1, block, &out, &status);
        int32_t info = 0;
        // Copied byte by byte because the block is a plain byte array: reading it through an
        // int32_t pointer would break the aliasing rules.
        std::memcpy(&info, block + 20, sizeof info);
        return info;
    }
};

TEST_F(TagValidation, AValidReferenceAnswersBooleanOneWithWhatItIs) {
    struct Case {
        const char* record;
        const char* field;
        int32_t recordId, fieldTag, word42, word40;
    };
    // A tag holds the field number in its high word and the occurrence in its low word: LINES is
    // 0x0035, so LINES(2) gives 0x00350002, and CV without an occurrence gives 0x24010000. word42
    // is the split value, word40 the write level, with -1 for RAW, which has none. The lower-case
    // record name shows that case does not matter.
    const Case cases[] = {
        {"GRANTED", "CV", 1000, 0x24010000, 0, 1},
        {"granted", "ALARM", 1000, 0x24500000, -3, 2},
        {"GRANTED", "RAW", 1000, 0x24040000, 0, -1},
        {"GRANTED", "LINES(2)", 1000, 0x00350002, 0, 3},
        // Bits 21 to 30 of record and definition ids are cleared; the sign bit stays.
        {"HIGHBITS", "CV", 0x123, 0x24010000, 0, 1},
        {"NEGATIVE", "CV", static_cast<int32_t>(0x80000124u), 0x24010000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " " + c.field);
        Outputs out;
        const Answer answer = validate3(c.record, c.field, out);
        EXPECT_EQ(answer.type, VT_BOOL);
        EXPECT_EQ(answer.boolean, 1) << "1, not -1";
        EXPECT_EQ(out.recordId, c.recordId);
        EXPECT_EQ(out.fieldTag, c.fieldTag);
        // The definition's id is 0x7FE000C8; with bits 21 to 30 cleared, 0xC8 is left.
        EXPECT_EQ(out.definitionId, 0xC8);
        EXPECT_EQ(out.word42, c.word42);
        EXPECT_EQ(out.word40, c.word40);
        EXPECT_EQ(out.spare, 0);
        // The id is looked up by name instead of taken from out.recordId: for HIGHBITS that output
        // is 0x123, while the server knows the record as 0x7FE00123.
        const int32_t record = TessoraStandInFindRecord("PLANT", c.record);
        EXPECT_EQ(out.fieldInfo, blockInfo(record, c.fieldTag));
        // Guards the comparison before it, which would also hold if both sides were 0 because no
        // block had been read.
        EXPECT_NE(out.fieldInfo, 0);
    }
}

TEST_F(TagValidation, ASecondFieldNameIsDecodedWithTheCallsStatus) {
    struct Case {
        const char* fieldName;
        int32_t tag;
        const char* message;  // "" for a valid answer
    };
    // The tag column is 0 where no second field is decoded, and second starts at 77, so these rows
    // also prove that the export writes the 0. NOFIELD shows that a bad second name turns the
    // whole answer into a message although the reference itself was valid.
    const Case cases[] = {
        {"ALARM", 0x24500000, ""},
        {"LINES(3)", 0x00350003, ""},
        {"", 0, ""},
        {nullptr, 0, ""},
        {"NOFIELD", 0, "No field of that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldName == nullptr ? "null" : c.fieldName);
        Outputs out;
        int32_t second = 77;
        const Answer answer = validate3("GRANTED", "CV", out, c.fieldName, &second);
        EXPECT_EQ(answer.message, c.message);
        EXPECT_EQ(answer.valid(), c.message[0] == '\0');
        EXPECT_EQ(second, c.tag);
        EXPECT_EQ(out.recordId, 1000) << "the outputs keep what the reference gave";
        EXPECT_EQ(out.word40, 1);
    }
    Outputs out;
    // A name without a place for its tag must not be an error, nor lead to a write through the
    // null pointer.
    EXPECT_TRUE(validate3("GRANTED", "CV", out, "ALARM", nullptr).valid())
        << "no tag reference, nothing written";
}

TEST_F(TagValidation, FailuresAnswerAMessageAndZeroTheOutputs) {
    struct Case {
        const char* node;
        const char* record;
        const char* field;
        const char* message;
    };
    // The first three rows fail on a null argument, the others on the node, the record, the field
    // and the occurrence in turn. CV has no repeat area, so CV(2) is out of range although CV
    // itself exists.
    const Case cases[] = {
        {nullptr, "GRANTED", "CV", kRequired},
        {"PLANT", nullptr, "CV", kRequired},
        {"PLANT", "GRANTED", nullptr, kRequired},
        {"NOWHERE", "GRANTED", "CV", "No historian server answers at that node"},
        {"PLANT", "NOSUCH", "CV", "No record or value of that name"},
        {"PLANT", "GRANTED", "NOFIELD", "No field of that name"},
        {"PLANT", "GRANTED", "CV(2)", "Occurrence outside the field's repeat area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Outputs out;
        int32_t second = 77;
        // ALARM is a valid second name, so an export that decoded it in spite of the failure would
        // replace the 77 in second.
        const Answer answer = validate3(c.record, c.field, out, "ALARM", &second, c.node);
        EXPECT_EQ(answer.type, VT_BSTR);
        EXPECT_EQ(answer.message, c.message);
        const int32_t outputs[] = {out.recordId, out.fieldTag, out.definitionId, out.fieldInfo,
                                   out.word42, out.word40, out.spare};
        for (int32_t value : outputs) EXPECT_EQ(value, 0);
        EXPECT_EQ(second, 77) << "the second name is decoded only for a valid reference";
    }
}

TEST_F(TagValidation, AnEmptyRecordNameIsSentOnAsItIs) {
    Outputs out;
    EXPECT_EQ(validate3("", "CV", out).message, "No record or value of that name");
    const auto calls = loggedCalls("DECODRAF");
    ASSERT_EQ(calls.size(), 1u);
    // The reference is record, one blank, field. With an empty record only the blank and CV
    // remain, three bytes in all, and the blank must not be trimmed away.
    EXPECT_EQ(calls[0], R"(DECODRAF " CV" 3)");
}

TEST_F(TagValidation, AFieldWithoutDefinitionInfoAnswersItsMessage) {
    Outputs out;
    // Only the definition query is made to fail, after the decode has succeeded. This is the one
    // step where a failure leaves some outputs filled and others at 0.
    TessoraStandInFail("FIELDDEFNINFO", 1, TESSORA_FAULT_STATUS, -7);
    EXPECT_EQ(validate3("GRANTED", "CV", out).message,
              "The field is not part of the record's definition");
    EXPECT_EQ(out.recordId, 1000) << "decoded before the failure";
    EXPECT_EQ(out.fieldInfo, 0);
}

TEST_F(TagValidation, NoServerAndNoStatusAnswerBooleanZero) {
    // The call reports no error here and yet gives no server. With no status to turn into a
    // message, the export answers boolean 0, which callers must tell apart from both the 1 and a
    // message.
    TessoraStandInFail("DaAddServer", 1, TESSORA_FAULT_NO_VALUE, 0);
    Outputs out;
    const Answer answer = validate3("GRANTED", "CV", out);
    EXPECT_EQ(answer.type, VT_BOOL);
    EXPECT_EQ(answer.boolean, 0);
    // Without a server the export must stop before it decodes anything.
    EXPECT_TRUE(loggedCalls("DECODRAF").empty());
}

// The reference is built in 600 bytes: a record and a field name that fill them exactly still
// go to the client library, one byte more is refused without a call.
TEST_F(TagValidation, AReferenceLongerThanItsBufferIsRefused) {
    // 300 bytes of record, a blank, 298 of field and the NUL make exactly 600; with 299 the sum is
    // 601. The limit is on the sum, so neither name is too long by itself.
    const std::string record(300, 'R');
    for (const auto& [fieldLength, message] :
         {std::pair<size_t, const char*>{298, "No record or value of that name"},
          std::pair<size_t, const char*>{299, kTooLong}}) {
        SCOPED_TRACE(fieldLength);
        const std::string field(fieldLength, 'F');
        TessoraStandInClearLog();
        Outputs out;
        EXPECT_EQ(validate3(record.c_str(), field.c_str(), out).message, message);
        // Comparing pointers is enough here: the table holds the address of kTooLong itself. The
        // log is cleared in each round, so the count belongs to this length alone.
        EXPECT_EQ(loggedCalls("DECODRAF").size(), message == kTooLong ? 0u : 1u);
        EXPECT_EQ(out.recordId, 0);
    }
}

TEST_F(TagValidation, AbsentOutputsAreSkipped) {
    // ALARM is still named, so the second tag is decoded with nowhere to put it, as are the seven
    // outputs.
    const Answer answer(TessoraTagValidate3("PLANT", 0, "GRANTED", "CV", nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr,
                                            "ALARM", nullptr));
    EXPECT_TRUE(answer.valid());
    int32_t kind = 2;
    Text node("PLANT"), record("GRANTED"), field("CV");
    // Kind 2 on CV needs both the write level and the permission mask, so this shows that the
    // rights check works from values of its own and not from the caller's absent outputs.
    EXPECT_TRUE(Answer(TessoraTagValidate4(node.get(), nullptr, record.get(), field.get(),
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, &kind))
                    .valid());
}

// The automation front ends take a text only from a string value holding a string.
TEST_F(TagValidation, AutomationArgumentsAreTextsOnlyWhenStrings) {
    Text node("PLANT"), record("GRANTED"), field("CV"), empty("");
    VARIANT number;
    VariantInit(&number);
    // A number must count as a missing text; it is not converted to "5" and used as a node name.
    number.vt = VT_I4;
    number.lVal = 5;
    VARIANT nullString;
    VariantInit(&nullString);
    nullString.vt = VT_BSTR;
    // Automation code often treats a null BSTR as an empty string. These exports do not: the null
    // one counts as missing, while the allocated empty one goes on to the server.
    nullString.bstrVal = nullptr;
    struct Case {
        VARIANT* node;
        VARIANT* record;
        VARIANT* field;
        const char* message;
    };
    const Case cases[] = {
        {node.get(), record.get(), field.get(), ""},
        {&number, record.get(), field.get(), kRequired},
        {node.get(), &nullString, field.get(), kRequired},
        {node.get(), record.get(), nullptr, kRequired},
        {node.get(), empty.get(), field.get(), "No record or value of that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Outputs out;
        int32_t second = 77;
        // Each row runs through the export with a second field name and the one without, and both
        // must agree on the message and on the outputs compared. ALARM's tag appears only when the
        // row is valid; otherwise second keeps its 77.
        const Answer two(TessoraTagValidate2(c.node, nullptr, c.record, c.field, &out.recordId,
                                             &out.fieldTag, &out.definitionId, &out.fieldInfo,
                                             &out.word42, &out.word40, &out.spare, "ALARM",
                                             &second));
        EXPECT_EQ(two.message, c.message);
        EXPECT_EQ(two.valid(), c.message[0] == '\0');
        EXPECT_EQ(second, two.valid() ? 0x24500000 : 77);
        Outputs plain;
        int32_t reserved = 0;
        const Answer one(TessoraTagValidate(c.node, &reserved, c.record, c.field,
                                            &plain.recordId, &plain.fieldTag,
                                            &plain.definitionId, &plain.fieldInfo,
                                            &plain.word42, &plain.word40, &plain.spare));
        EXPECT_EQ(one.message, c.message);
        EXPECT_EQ(plain.recordId, out.recordId);
        EXPECT_EQ(plain.fieldInfo, out.fieldInfo);
    }
    EXPECT_EQ(textOf(*record.get()), "GRANTED") << "the caller's strings are left alone";
}

// One rights question and its expected end. permissionCode checks the road as well as the result:
// 0 means the answer must come without a permission query, as for an invalid kind or an
// unrestricted field.
struct AccessCase {
    const char* record;
    const char* field;
    int32_t kind;
    const char* message;  // "" when granted
    int32_t permissionCode;  // asked of GETRECPERMIS, 0 for none
};

// Kind 1 is the allowed flag alone; kinds 2 and 6 (code 0x602) and 3 (0x603) match the mask
// with the field's write level: 0 needs 0x002, 1 needs 0x202, 2 needs 0x602, others nothing.
const AccessCase kAccessCases[] = {
    {"GRANTED", "CV", 1, "", 1},
    {"GRANTED", "LINES", 1, "", 1},
    {"REFUSED", "CV", 1, kDenied, 1},
    {"GRANTED", "CV", 2, "", 0x602},
    {"GRANTED", "CV", 6, "", 0x602},
    {"GRANTED", "ALARM", 2, "", 0x602},
    {"GRANTED", "CV", 3, "", 0x603},
    {"GRANTED", "ALARM", 3, kDenied, 0x603},
    {"GRANTED", "LINES", 2, kDenied, 0x602},
    {"REFUSED", "DESC", 2, "", 0x602},
    {"REFUSED", "CV", 6, kDenied, 0x602},
    {"REFUSED", "DESC", 3, kDenied, 0x603},
    {"GRANTED", "CV", 4, kInvalidKind, 0},
    {"GRANTED", "CV", 5, kInvalidKind, 0},
    {"GRANTED", "CV", 0, kInvalidKind, 0},
    {"GRANTED", "CV", 7, kInvalidKind, 0},
    // A field without a write-level restriction is granted whatever the kind.
    {"REFUSED", "RAW", 5, "", 0},
    {"REFUSED", "RAW", 1, "", 0},
};

// GRANTED ALARM shows the mask at work: level 2 needs 0x602. Kind 2 finds 0x602 and is granted;
// kind 3 finds 0x202, which lacks 0x400, and is denied. For kind 1 only the flag counts: REFUSED
// is denied despite its mask of 0xFFFF, and GRANTED LINES passes although level 3 meets no mask
// rule.
TEST_F(TagValidation, AccessIsJudgedByKindWriteLevelAndPermissions) {
    for (const AccessCase& c : kAccessCases) {
        SCOPED_TRACE(std::string(c.record) + " " + c.field + " kind " + std::to_string(c.kind));
        TessoraStandInClearLog();
        Outputs out;
        // The export takes a pointer to a writable kind, so the constant table entry is copied
        // first.
        int32_t kind = c.kind;
        const Answer answer = validate4(c.record, c.field, &kind, out);
        EXPECT_EQ(answer.message, c.message);
        EXPECT_EQ(answer.valid(), c.message[0] == '\0');
        const auto asked = loggedCalls("GETRECPERMIS");
        // Has to be an ASSERT: asked[0] is read next and does not exist when no query was logged.
        ASSERT_EQ(asked.size(), c.permissionCode == 0 ? 0u : 1u);
        if (c.permissionCode != 0) {
            // The log shows decimal numbers, so code 0x602 on GRANTED reads "GETRECPERMIS 1000
            // 1538".
            EXPECT_EQ(asked[0], "GETRECPERMIS " + std::to_string(out.recordId) + " " +
                                    std::to_string(c.permissionCode));
        }
        // A denial or an invalid kind must not zero the outputs; only a reference that fails to
        // validate does.
        EXPECT_NE(out.recordId, 0);
    }
    Outputs out;
    EXPECT_EQ(validate4("GRANTED", "CV", nullptr, out).message, kInvalidKind)
        << "no kind given is no valid kind";
}

TEST_F(TagValidation, FailingRightsQueriesAnswerTheirMessage) {
    for (const char* operation : {"GETWRITELEVEL", "GETRECPERMIS"}) {
        SCOPED_TRACE(operation);
        // Kind 2 on CV reaches both queries, so either one can be made to fail. Its status must
        // come back as a message and not be taken for a denial.
        TessoraStandInFail(operation, 1, TESSORA_FAULT_STATUS, -2);
        Outputs out;
        int32_t kind = 2;
        EXPECT_EQ(validate4("GRANTED", "CV", &kind, out).message, "No record has that id");
        // A fault left armed would reach into the next operation's round.
        TessoraStandInClearFaults();
    }
}

// Rights are asked for only on a reference that validated: not for record id 0 after a
// failed decode, nor for the boolean 0 of a node without a server.
TEST_F(TagValidation, NoRightsAreAskedForAReferenceThatDidNotValidate) {
    int32_t kind = 5;  // would be granted on a field without write-level restriction
    Outputs out;
    // The fault is for the first DaAddServer call alone, so the later calls in this test do reach
    // the server and fail for their own reasons.
    TessoraStandInFail("DaAddServer", 1, TESSORA_FAULT_NO_VALUE, 0);
    const Answer noServer = validate4("GRANTED", "RAW", &kind, out);
    EXPECT_EQ(noServer.type, VT_BOOL);
    EXPECT_EQ(noServer.boolean, 0);
    EXPECT_EQ(out.recordId, 0);

    EXPECT_EQ(validate4("NOSUCH", "RAW", &kind, out).message, "No record or value of that name");

    Text node("PLANT"), record("GRANTED");
    // Called directly because validate4 wraps each text in a value, while this needs a null
    // pointer in place of the field.
    const Answer missing(TessoraTagValidate4(node.get(), nullptr, record.get(), nullptr,
                                             &out.recordId, &out.fieldTag, &out.definitionId,
                                             &out.fieldInfo, &out.word42, &out.word40,
                                             &out.spare, nullptr, nullptr, &kind));
    EXPECT_EQ(missing.message, kRequired);
    // The log is not cleared in between, so the two counts cover all three calls above.
    EXPECT_EQ(TessoraStandInCallCount("GETWRITELEVEL"), 0);
    EXPECT_EQ(TessoraStandInCallCount("GETRECPERMIS"), 0);
}

// Each client call of a successful run fails in turn: the answer is a boolean or a message,
// and a failing call that is tested answers the client library's message.
void checkFailedRun(const Answer& answer, const FailedCall* failed) {
    EXPECT_TRUE(answer.type == VT_BOOL || answer.type == VT_BSTR) << answer.type;
    if (answer.type == VT_BOOL) {
        EXPECT_TRUE(answer.boolean == 0 || answer.boolean == 1);
    }
    // Null marks the successful run from which the calls to fail are learned. If it were not
    // valid, later steps would be absent from that list and never be tested.
    if (failed == nullptr) {
        EXPECT_TRUE(answer.valid()) << answer.message;
        return;
    }
    // Only for these operations must a status always surface as the message. Other failing calls
    // are held just to the general shape above, and the rights queries are checked by the test
    // that makes them. The text carries the number of the injected status, so it has to change
    // along with injectedFaults.
    const bool tested = failed->operation == "DECODRAF" || failed->operation == "FIELDDEFNINFO" ||
                        failed->operation == "DECODFT" || failed->operation == "DaAddServer";
    if (tested && failed->fault.kind == TESSORA_FAULT_STATUS) {
        EXPECT_EQ(answer.message, "Historian status -555");
    }
}

void freshPlant() { StandInTest::loadServer("PLANT", kPlant); }

// A plain TEST, since failEachCallInTurn loads a fresh server for each run and checks misuse
// itself. ALARM is passed as the second name so that its decoding is among the calls that fail.
TEST(TagValidationFaults, EveryCallOfEachValidationFailsInTurn) {
    failEachCallInTurn(freshPlant, [](const FailedCall* failed) {
        Outputs out;
        int32_t second = 0;
        checkFailedRun(TagValidation::validate3("GRANTED", "CV", out, "ALARM", &second), failed);
    });
    // The values are built inside the scenario, so each run starts with its own strings and
    // outputs.
    failEachCallInTurn(freshPlant, [](const FailedCall* failed) {
        Text node("PLANT"), record("GRANTED"), field("CV");
        Outputs out;
        int32_t reserved = 0, second = 0;
        checkFailedRun(Answer(TessoraTagValidate2(node.get(), &reserved, record.get(),
                                                  field.get(), &out.recordId, &out.fieldTag,
                                                  &out.definitionId, &out.fieldInfo,
                                                  &out.word42, &out.word40, &out.spare, "ALARM",
                                                  &second)),
                       failed);
    });
    failEachCallInTurn(freshPlant, [](const FailedCall* failed) {
        Text node("PLANT"), record("GRANTED"), field("CV");
        Outputs out;
        checkFailedRun(Answer(TessoraTagValidate(node.get(), nullptr, record.get(), field.get(),
                                                 &out.recordId, &out.fieldTag,
                                                 &out.definitionId, &out.fieldInfo,
                                                 &out.word42, &out.word40, &out.spare)),
                       failed);
    });
}

TEST(TagValidationFaults, EveryCallOfARightsCheckFailsInTurn) {
    // Kind 1 is decided by the allowed flag and kind 2 by write level and mask, so each takes
    // another road through the same two queries.
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        failEachCallInTurn(freshPlant, [kind](const FailedCall* failed) {
            Outputs out;
            int32_t given = kind;
            const Answer answer = TagValidation::validate4("GRANTED", "CV", &given, out);
            checkFailedRun(answer, failed);
            // A fault that did not apply leaves a successful run, which is rightly granted and
            // must not be judged as a failure.
            if (failed == nullptr || !FailedCall::fired()) return;
            if (failed->operation != "GETWRITELEVEL" && failed->operation != "GETRECPERMIS")
                return;
            if (failed->fault.kind == TESSORA_FAULT_STATUS) {
                EXPECT_EQ(answer.message, "Historian status -555");
            }
            // A level or mask of "no value" meets no write-level rule (kind 1 reads neither).
            if (kind == 2) {
                EXPECT_FALSE(answer.valid()) << "granted on a doubtful answer";
            }
        });
    }
}

}  // namespace
