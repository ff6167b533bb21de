// lookup_record_and_field, and the lists' answers where the server says more than their fixed
// buffers would hold.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole_auto.h"
#include "com/bstr_text.h"
#include "tessora_api_testing.h"
#include "zentrel/zentrel.h"

namespace {

class RecordLookup : public ::testing::Test {
protected:
    void SetUp() override {
        TessoraStandInReset();
        load();
    }
    void TearDown() override {
        char text[4096] = {};
        EXPECT_EQ(TessoraStandInMisuse(text, sizeof text), 0) << text;
        TessoraStandInReset();
    }
    void load() {
        char error[512] = {};
        ASSERT_EQ(TessoraStandInLoadServerFile("DEMO", DEMO_HISTORIAN, error, sizeof error), 0)
            << error;
        select("DEMO");
    }
    // lookup_record_and_field works on the server the client library has selected.
    static void select(const char* node) {
        // For DEMO the command reads "DEMO 200 /ALIAS=DEMO__AC /FATAL /T=5".
        const std::string command = std::string(node) + " 200 /ALIAS=" + node + "__AC /FATAL /T=5";
        ERRSTAT status{};
        const int16_t server = DaAddServer(command.c_str(), &status);
        // A usable server number is positive; anything else stops here instead of being passed on
        // to DaSelectServer.
        ASSERT_GT(server, 0);
        DaSelectServer(server, &status);
    }
};

struct Lookup {
    // Starting at -1 distinguishes a zero written by the lookup from an out value it never
    // touched.
    int32_t record = -1, tag = -1, info = -1;
};

Lookup lookUp(const char* text) {
    Lookup found;
    lookup_record_and_field(text, &found.record, &found.tag, &found.info);
    return found;
}

TEST_F(RecordLookup, ResolvesARecordAndFieldOnTheSelectedServer) {
    const Lookup found = lookUp("TI101 CV");
    EXPECT_EQ(found.record, 2000);
    EXPECT_EQ(found.tag, 0x24010000);
    EXPECT_NE(found.info, 0);
    // TI101 and PI102 are different records, so an equal value for their CV fields cannot come
    // from the record.
    EXPECT_EQ(found.info, lookUp("PI102 CV").info) << "the field's, not the record's";

    const Lookup unknown = lookUp("NO_SUCH_TAG CV");
    EXPECT_EQ(unknown.record, 0);
    EXPECT_EQ(unknown.info, 0);
    // A null text is accepted and answered with zero in all three outs.
    const Lookup none = lookUp(nullptr);
    EXPECT_EQ(none.record, 0);
    EXPECT_EQ(none.tag, 0);
    EXPECT_EQ(none.info, 0);
    lookup_record_and_field("TI101 CV", nullptr, nullptr, nullptr);  // no outs: nothing written
}

TEST_F(RecordLookup, AFailingCallLeavesZeroWhereItStopped) {
    // The lookup makes two client calls. Failing DECODRAF leaves no record; failing FIELDDEFNINFO,
    // further down, comes after the record was found, so 2000 stays and only info is zero.
    TessoraStandInFail("DECODRAF", 1, TESSORA_FAULT_STATUS, -7);
    EXPECT_EQ(lookUp("TI101 CV").record, 0);
    TessoraStandInClearFaults();
    TessoraStandInFail("FIELDDEFNINFO", 1, TESSORA_FAULT_STATUS, -7);
    const Lookup noInfo = lookUp("TI101 CV");
    EXPECT_EQ(noInfo.record, 2000);
    EXPECT_EQ(noInfo.info, 0);
}

TEST_F(RecordLookup, EveryFailingClientCallLeavesAnAnswerItCanStandBy) {
    TessoraStandInClearLog();
    lookUp("TI101 CV");
    const int32_t calls = TessoraStandInCallCount("*");
    // An exact count, so a change in the number of client calls is noticed here and the loop below
    // still reaches each of them.
    ASSERT_EQ(calls, 2);
    for (int32_t kind : {TESSORA_FAULT_STATUS, TESSORA_FAULT_NO_VALUE, TESSORA_FAULT_LENGTH}) {
        for (int32_t n = 1; n <= calls; ++n) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", call " << n);
            TessoraStandInClearFaults();
            TessoraStandInFail("*", n, kind, kind == TESSORA_FAULT_STATUS ? -7 : 1);
            const Lookup found = lookUp("TI101 CV");
            // A fault may cost the answer but must not produce a wrong one: the record is either
            // absent or the right one, and an absent record must not come with field info.
            EXPECT_TRUE(found.record == 0 || found.record == 2000) << found.record;
            if (found.record == 0) {
                EXPECT_EQ(found.info, 0);
            }
        }
    }
    TessoraStandInClearFaults();
}

// A branch table longer than the thousand definitions a list once held: every one is listed.
TEST_F(RecordLookup, BranchTablesOfAnyLengthAreListedWhole) {
    // Above a thousand, yet within the 1200 occurrences that the two repeating fields declare in
    // the JSON below.
    constexpr int kBranches = 1100;
    std::string names, definitions, records;
    for (int i = 0; i < kBranches; ++i) {
        // Definitions run from D0 with id 1000 to D1099 with id 2099, clear of the ids 100 to 102,
        // 200 and 300 used by the fixed part.
        const std::string definition = "D" + std::to_string(i);
        if (i > 0) {
            names += ",";
            definitions += ",";
            records += ",";
        }
        names += "\"Branch " + std::to_string(i) + "\"";
        definitions += "\"" + definition + "\"";
        // Despite its name, this text is spliced into the "definitions" array after BranchDef. The
        // names and definitions texts become the values of the two repeating fields of
        // QX_TagsBranch.
        records += R"({"name": ")" + definition + R"(", "id": )" + std::to_string(1000 + i) +
                   R"(, "fields": ["NAME"]})";
    }
    const std::string json =
        R"({"fields": [
          {"name": "BRANCH_COUNT", "id": 100, "number": "0x6830", "kind": "int16"},
          {"name": "BRANCH_NAMES", "id": 101, "number": "0x6831", "kind": "text", "width": 16, "occurrences": 1200},
          {"name": "BRANCH_DEFINITIONS", "id": 102, "number": "0x6833", "kind": "record", "occurrences": 1200}],
        "definitions": [{"name": "BranchDef", "id": 200, "fields": ["NAME", "BRANCH_COUNT", "BRANCH_NAMES", "BRANCH_DEFINITIONS"]},)" +
        records + R"(],
        "records": [{"name": "QX_TagsBranch", "id": 300, "definition": "BranchDef", "fields": {
          "BRANCH_COUNT": )" + std::to_string(kBranches) + R"(, "BRANCH_NAMES": [)" + names +
        R"(], "BRANCH_DEFINITIONS": [)" + definitions + "]}}]}";
    char error[512] = {};
    ASSERT_EQ(TessoraStandInLoadServer("WIDE", json.c_str(), error, sizeof error), 0) << error;
    VARIANT node, branches;
    VariantInit(&node);
    VariantInit(&branches);
    node.vt = VT_BSTR;
    // The string now belongs to node and is freed by the VariantClear on node at the end.
    node.bstrVal = bstrFromAnsi("WIDE");
    VARIANT listed = TessoraTagDefinitions(&node, nullptr, &branches);
    ASSERT_EQ(listed.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(branches.vt, VT_ARRAY | VT_VARIANT);
    // The element count is read straight from the array descriptor, so the 1100 entries need not
    // be copied out.
    EXPECT_EQ(listed.parray->rgsabound[0].cElements, static_cast<ULONG>(kBranches));
    EXPECT_EQ(branches.parray->rgsabound[0].cElements, static_cast<ULONG>(kBranches));
    // Indexes start at zero, so the last is 1099 and must hold "D1099". Looking at the far end
    // shows that the tail was filled in, not merely allocated.
    LONG last = kBranches - 1;
    VARIANT element;
    SafeArrayGetElement(listed.parray, &last, &element);
    EXPECT_EQ(ansiFromBstr(element.bstrVal), "D" + std::to_string(kBranches - 1));
    // The element is a copy with its own string, so it is released separately from the array.
    VariantClear(&element);
    VariantClear(&listed);
    VariantClear(&branches);
    VariantClear(&node);
}

}  // namespace
