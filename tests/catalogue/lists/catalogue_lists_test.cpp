#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/string_values.h"
#include "platform/ole_auto.h"
#include "tessora_api_testing.h"
#include "zentrel/zentrel.h"

namespace {

using catalogue_testing::Text;
using catalogue_testing::textOf;

// What an export answered: a list, a message, a boolean, or nothing. Reading clears the value.
struct Answer {
    // Kept apart from the payload because an empty array, an empty message and no answer at all
    // would otherwise look alike.
    VARTYPE vt = VT_EMPTY;
    std::vector<std::string> list;
    std::string message;
    int16_t flag = 0;
};

// Copies the payload out by type, then frees it. The parameter is a shallow copy of the caller's
// VARIANT, so the caller's own variable still names the freed array or string afterwards and must
// be neither cleared nor read again. A type other than the three handled here leaves only vt set.
Answer take(VARIANT value) {
    Answer answer;
    answer.vt = value.vt;
    if (value.vt == (VT_ARRAY | VT_VARIANT)) {
        // Starting with lower above upper keeps the loop from running if neither bound can be
        // read, and the check for a zero lower bound then reports it.
        LONG lower = 1, upper = 0;
        SafeArrayGetLBound(value.parray, 1, &lower);
        SafeArrayGetUBound(value.parray, 1, &upper);
        EXPECT_EQ(lower, 0);
        for (LONG i = lower; i <= upper; ++i) {
            // Needs no VariantInit, because SafeArrayGetElement overwrites it with a copy. That
            // copy owns its own string, hence the VariantClear at the end of each pass.
            VARIANT element;
            SafeArrayGetElement(value.parray, &i, &element);
            EXPECT_EQ(element.vt, VT_BSTR);
            answer.list.push_back(textOf(element));
            VariantClear(&element);
        }
    } else if (value.vt == VT_BSTR) {
        answer.message = textOf(value);
    } else if (value.vt == VT_BOOL) {
        answer.flag = value.boolVal;
    }
    // Frees the array together with its elements, or the string. It has to come last, since the
    // branches above read from that memory.
    VariantClear(&value);
    return answer;
}

using Names = std::vector<std::string>;

std::string misuse() {
    char text[4096] = {};
    TessoraStandInMisuse(text, sizeof text);
    return text;
}

class CatalogueLists : public ::testing::Test {
protected:
    void SetUp() override {
        TessoraStandInReset();
        char error[512] = {};
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // half-loaded server.
        ASSERT_EQ(TessoraStandInLoadServerFile("DEMO", DEMO_HISTORIAN, error, sizeof error), 0)
            << error;
    }
    void TearDown() override {
        // Gives each test of the fixture a second verdict: even when its own expectations hold,
        // misuse of the client interface fails it. The report is read before the reset.
        EXPECT_EQ(misuse(), "");
        TessoraStandInReset();
    }
    // Adds a server under the given node name, in addition to DEMO. The ASSERT returns from this
    // helper only; the calling test records the failure but carries on.
    void load(const std::string& json, const char* node) {
        char error[512] = {};
        ASSERT_EQ(TessoraStandInLoadServer(node, json.c_str(), error, sizeof error), 0) << error;
    }

    // The Text values live until the function returns, so the export's arguments stay valid while
    // take copies the answer.
    Answer tags(const std::string& definition, const char* node = "DEMO") {
        Text nodeName(node), name(definition);
        return take(TessoraTagList(nodeName.get(), nullptr, name.get()));
    }
    Answer fields(const std::string& record, int32_t selector) {
        Text node("DEMO"), name(record);
        return take(TessoraFieldList2(node.get(), nullptr, name.get(), selector));
    }
    Answer repositories(const std::string& record) {
        Text node("DEMO"), name(record);
        return take(TessoraRepositoryList(node.get(), nullptr, name.get()));
    }
};

// A server whose one definition holds the given tag names.
std::string serverOfTags(const Names& names) {
    // Builds the JSON by joining one object per name. Ids count up from 1000, so {"ONE", "TWO"}
    // gives ONE the id 1000 and TWO 1001. Names are pasted in unescaped and must hold no quotes or
    // backslashes.
    std::string records;
    int32_t id = 1000;
    for (const std::string& name : names) {
        if (!records.empty()) records += ",";
        records += R"({"name": ")" + name + R"(", "id": )" + std::to_string(id++) +
                   R"(, "definition": "TagDef"})";
    }
    return R"({"definitions": [{"name": "TagDef", "id": 200, "fields": ["NAME"]}], "records": [)" +
           records + "]}";
}

TEST_F(CatalogueLists, TagsOfADefinitionComeInBatchesOfTen) {
    EXPECT_EQ(tags("DigitalDef").list, (Names{"XV201", "XS202"}));
    // The counts sit on both sides of a full batch: 9 names take 1 call, 10 take 2, 20 take 3 and
    // 23 also take 3.
    for (int count : {9, 10, 20, 23}) {
        SCOPED_TRACE(count);
        Names names;
        for (int i = 0; i < count; ++i) names.push_back("TAG" + std::to_string(100 + i));
        load(serverOfTags(names), "MANY");
        TessoraStandInClearLog();
        EXPECT_EQ(tags("TagDef", "MANY").list, names);
        // A full batch asks for the next one, even when that one is empty.
        EXPECT_EQ(TessoraStandInCallCount("GETRECORDLIST_LNAME"), count / 10 + 1);
    }
}

TEST_F(CatalogueLists, ServersFrom11Point3OnAreWalkedWithTheLongNameCalls) {
    struct Case {
        int major, minor;
        bool longNames;
    };
    // The pairs catch a comparison that looks at one number alone: 10.9 has a minor above 3 but
    // too low a major, and 12.0 has a minor below 3 but must still use the long-name calls. 11.2
    // and 11.3 mark the boundary itself.
    for (const Case& c : {Case{10, 9, false}, Case{11, 2, false}, Case{11, 3, true},
                          Case{12, 0, true}}) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        std::string json = serverOfTags({"ONE", "TWO"});
        // Position 1 is just after the opening brace, so the version becomes the first member and
        // needs the trailing comma before "definitions".
        json.insert(1, R"("version": {"major": )" + std::to_string(c.major) + R"(, "minor": )" +
                           std::to_string(c.minor) + "},");
        load(json, "VERSIONED");
        TessoraStandInClearLog();
        EXPECT_EQ(tags("TagDef", "VERSIONED").list, (Names{"ONE", "TWO"}));
        // Two names do not fill a batch of ten, so one call of the right kind is enough, and the
        // other kind must not be used at all.
        EXPECT_EQ(TessoraStandInCallCount("GETRECORDLIST_LNAME"), c.longNames ? 1 : 0);
        EXPECT_EQ(TessoraStandInCallCount("GETRECORDLIST"), c.longNames ? 0 : 1);
    }
}

TEST_F(CatalogueLists, NamesAreListedByTheirFirst24Characters) {
    const std::string longName = "A_TAG_NAME_OF_26_CHARS_XYZ";
    // The names have 5, 25 and 26 characters. The two long ones differ only after the 24th, so
    // both come back as the same text; the list keeps the duplicate instead of merging it.
    load(serverOfTags({"SHORT", longName.substr(0, 25), longName}), "LONG");
    EXPECT_EQ(tags("TagDef", "LONG").list,
              (Names{"SHORT", longName.substr(0, 24), longName.substr(0, 24)}));
}

TEST_F(CatalogueLists, FieldListsSplitADefinitionsFieldsInTwo) {
    const Names lower = fields("AnalogDef", 0).list;
    const Names upper = fields("AnalogDef", 1).list;
    // Without this, two empty lists would satisfy the later comparisons with lower.
    ASSERT_FALSE(lower.empty());
    Names both = lower;
    both.insert(both.end(), upper.begin(), upper.end());
    // Sorting brings equal names together, so adjacent_find detects a field that appears in both
    // halves as well as one repeated within a half.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(std::adjacent_find(both.begin(), both.end()), both.end()) << "listed once";
    EXPECT_EQ(both.size(), 15u) << "every field of the definition";
    // Only the low 16 bits of the selector count.
    EXPECT_EQ(fields("AnalogDef", 0x10000).list, lower);
    // The low 16 bits of -1 are 0xFFFF, which is not zero and so selects the upper half; those of
    // 0x10000 are zero and select the lower.
    EXPECT_EQ(fields("AnalogDef", -1).list, upper);
    // A tag lists the fields of its definition.
    EXPECT_EQ(fields("TI101", 0).list, lower);
    Text node("DEMO"), name("TI101");
    // The export without a selector answers like selector 0.
    EXPECT_EQ(take(TessoraFieldList(node.get(), nullptr, name.get())).list, lower);
}

TEST_F(CatalogueLists, RepositoriesAreTheSameWhateverRecordIsNamed) {
    const Names expected = {"DiskHistory1", "DiskHistory2", "FastHistory"};
    EXPECT_EQ(repositories("TI101").list, expected);
    EXPECT_EQ(repositories("AnalogDef").list, expected);
    // The record does not influence the list, but it must still exist: an unknown one yields a
    // message instead of the repositories.
    const Answer unknown = repositories("NO_SUCH_TAG");
    EXPECT_EQ(unknown.vt, VT_BSTR);
    EXPECT_FALSE(unknown.message.empty());
}

TEST_F(CatalogueLists, FormatListGivesFormatsUnitsPlantAreasAndGraphFields) {
    Text node("DEMO"), name("AnalogDef");
    VARIANT units, areas, hasMaximum, hasMinimum;
    const Answer formats = take(TessoraFormatList(node.get(), nullptr, name.get(), &units, &areas,
                                                  &hasMaximum, &hasMinimum));
    EXPECT_EQ(formats.list, (Names{"Fixed0", "Fixed1", "Fixed2", "Scientific3"}));
    EXPECT_EQ(take(units).list,
              (Names{"degC", "bar", "kPa", "m3/h", "kg/h", "%", "kW", "rpm"}));
    EXPECT_EQ(take(areas).list, (Names{"Reactor", "Distillation", "Utilities", "Tank farm"}));
    EXPECT_EQ(hasMaximum.vt, VT_BOOL);
    // An automation boolean stores true as -1, not 1, so the exact value is checked.
    EXPECT_EQ(hasMaximum.boolVal, -1);
    EXPECT_EQ(hasMinimum.boolVal, -1);

    // Without a map record: three empty arrays and two false flags.
    Text other("ValueFormatDef");
    const Answer none = take(TessoraFormatList(node.get(), nullptr, other.get(), &units, &areas,
                                               &hasMaximum, &hasMinimum));
    // The type is checked besides the emptiness, because a message or an empty value would also
    // leave Answer::list empty.
    EXPECT_EQ(none.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_TRUE(none.list.empty());
    EXPECT_EQ(take(units).vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(take(areas).vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(hasMaximum.vt, VT_BOOL);
    EXPECT_EQ(hasMaximum.boolVal, 0);
    EXPECT_EQ(hasMinimum.boolVal, 0);
}

TEST_F(CatalogueLists, TagDefinitionsComeFromTheBranchTableOrElseTheDefaultMaps) {
    Text node("DEMO");
    VARIANT branches;
    const Answer listed = take(TessoraTagDefinitions(node.get(), nullptr, &branches));
    // The two lists run in parallel: the branch at an index belongs to the definition at the same
    // index, so AnalogDef goes with Process\Analog.
    EXPECT_EQ(listed.list, (Names{"AnalogDef", "DigitalDef", "QX_CalcDef"}));
    EXPECT_EQ(take(branches).list,
              (Names{"Process\\Analog", "Process\\Digital", "Calculations"}));

    // A server without a branch table: the definitions whose map is flagged as default.
    load(R"({"fields": [
        {"name": "MAP_DEFINITION", "id": 100, "number": "0x5920", "kind": "record"},
        {"name": "MAP_DEFAULT", "id": 101, "number": "0x5921", "kind": "int16"}],
      "definitions": [{"name": "AtMapDef", "id": 200, "fields": ["NAME", "MAP_DEFINITION", "MAP_DEFAULT"]},
        {"name": "PumpDef", "id": 201, "fields": ["NAME"]},
        {"name": "ValveDef", "id": 202, "fields": ["NAME"]}],
      "records": [
        {"name": "PumpMap", "id": 300, "definition": "AtMapDef", "fields": {"MAP_DEFINITION": "PumpDef", "MAP_DEFAULT": 1}},
        {"name": "ValveMap", "id": 301, "definition": "AtMapDef", "fields": {"MAP_DEFINITION": "ValveDef", "MAP_DEFAULT": 0}}]})",
         "BARE");
    Text bare("BARE");
    // The earlier take freed the first call's array, so the variable is set back to empty before
    // it is handed over again.
    VariantInit(&branches);
    // PumpMap has MAP_DEFAULT 1 and points at PumpDef, which is therefore listed. ValveMap has 0,
    // which leaves ValveDef out, and no map points at AtMapDef.
    EXPECT_EQ(take(TessoraTagDefinitions(bare.get(), nullptr, &branches)).list, (Names{"PumpDef"}));
    const Answer noBranches = take(branches);
    EXPECT_EQ(noBranches.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_TRUE(noBranches.list.empty());
}

// Every list export, called with its node and record texts.
struct ListCall {
    // Also compared by the tests to pick out exports that need a different record or expect a
    // different answer, so it must match those literals exactly.
    const char* name;
    std::function<VARIANT(VARIANT* node, VARIANT* record)> call;
};

// Adapts the exports to one signature so that a test can loop over them. Additional out values are
// cleared inside the adapter and only the main result is returned, which the caller has to
// release, normally through take.
std::vector<ListCall> listCalls() {
    // Static, because the lambdas use it after this function has returned. Static storage starts
    // zeroed, which is VT_EMPTY, and the adapters share it, so their calls must not overlap.
    static VARIANT outs[4];
    return {
        {"TessoraTagList", [](VARIANT* n, VARIANT* r) { return TessoraTagList(n, nullptr, r); }},
        {"TessoraRepositoryList",
         [](VARIANT* n, VARIANT* r) { return TessoraRepositoryList(n, nullptr, r); }},
        {"TessoraFieldList", [](VARIANT* n, VARIANT* r) { return TessoraFieldList(n, nullptr, r); }},
        {"TessoraFieldList2",
         [](VARIANT* n, VARIANT* r) { return TessoraFieldList2(n, nullptr, r, 1); }},
        {"TessoraFormatList",
         [](VARIANT* n, VARIANT* r) {
             VARIANT result = TessoraFormatList(n, nullptr, r, &outs[0], &outs[1], &outs[2], &outs[3]);
             // Releases what the export stored, even when it failed part-way, and sets the values
             // back to empty for the next call. The result owns separate memory and is unaffected.
             for (VARIANT& out : outs) VariantClear(&out);
             return result;
         }},
        {"TessoraTagDefinitions",
         [](VARIANT* n, VARIANT*) {
             // This export takes no record, so the adapter ignores its second argument.
             VARIANT result = TessoraTagDefinitions(n, nullptr, &outs[0]);
             VariantClear(&outs[0]);
             return result;
         }},
    };
}

TEST_F(CatalogueLists, MissingTextsAreAnsweredWithoutAskingTheServer) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 7;
    for (const ListCall& list : listCalls()) {
        SCOPED_TRACE(list.name);
        const bool definitions = std::string(list.name) == "TessoraTagDefinitions";
        Text empty(""), node("DEMO"), record("AnalogDef");
        TessoraStandInClearLog();
        // Three kinds of unusable node: an empty text, a value that is not a text, and no value at
        // all. The cast is needed because a bare nullptr would keep the list's element type from
        // being deduced.
        for (VARIANT* nodeValue : {empty.get(), &number, static_cast<VARIANT*>(nullptr)}) {
            const Answer answer = take(list.call(nodeValue, record.get()));
            if (definitions) {
                EXPECT_EQ(answer.vt, VT_EMPTY);
            } else {
                EXPECT_EQ(answer.message, "Node Name and Record Name Required.");
            }
        }
        if (!definitions) {
            EXPECT_EQ(take(list.call(node.get(), empty.get())).message,
                      "Node Name and Record Name Required.");
            EXPECT_EQ(take(list.call(node.get(), &number)).message,
                      "Node Name and Record Name Required.");
        }
        // The log was cleared before the first call, so a count of zero over all client functions
        // shows that the input was turned down before the client library was reached.
        EXPECT_EQ(TessoraStandInCallCount("*"), 0);
    }
}

TEST_F(CatalogueLists, AnUnknownNodeOrRecordGivesTheClientsMessage) {
    for (const ListCall& list : listCalls()) {
        SCOPED_TRACE(list.name);
        Text nowhere("NOWHERE"), node("DEMO"), record("AnalogDef"), unknown("NO_SUCH_RECORD");
        const Answer unreachable = take(list.call(nowhere.get(), record.get()));
        EXPECT_EQ(unreachable.vt, VT_BSTR);
        EXPECT_FALSE(unreachable.message.empty());
        if (std::string(list.name) != "TessoraTagDefinitions") {
            const Answer undecoded = take(list.call(node.get(), unknown.get()));
            EXPECT_EQ(undecoded.vt, VT_BSTR);
            EXPECT_FALSE(undecoded.message.empty());
        }
    }
}

// Each client call of a successful list made to fail in turn, in each way: the export answers
// with a list or a message, and the stand-in sees no misuse (the sanitizer run sees no leak).
TEST_F(CatalogueLists, EveryFailingClientCallGivesAListOrAMessage) {
    for (const ListCall& list : listCalls()) {
        SCOPED_TRACE(list.name);
        // The tag and format lists are asked about a definition, the others about a tag, so that
        // the fault-free run goes through a successful list.
        Text node("DEMO"), record(std::string(list.name) == "TessoraTagList" ||
                                          std::string(list.name) == "TessoraFormatList"
                                      ? "AnalogDef"
                                      : "TI101");
        TessoraStandInClearLog();
        take(list.call(node.get(), record.get()));
        // The fault-free run tells how many calls there are to break. With 4 calls, for example,
        // the loops below make 3 times 4 runs.
        const int32_t calls = TessoraStandInCallCount("*");
        ASSERT_GT(calls, 0);
        for (int32_t kind : {TESSORA_FAULT_STATUS, TESSORA_FAULT_NO_VALUE, TESSORA_FAULT_LENGTH}) {
            for (int32_t n = 1; n <= calls; ++n) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << ", call " << n);
                // Drops the previous fault before arming the next, so that a run contains a single
                // failing call.
                TessoraStandInClearFaults();
                TessoraStandInFail("*", n, kind, kind == TESSORA_FAULT_STATUS ? -7 : 1);
                const Answer answer = take(list.call(node.get(), record.get()));
                EXPECT_TRUE(answer.vt == (VT_ARRAY | VT_VARIANT) || answer.vt == VT_BSTR ||
                            answer.vt == VT_EMPTY)
                    << answer.vt;
                if (answer.vt == VT_BSTR) {
                    EXPECT_FALSE(answer.message.empty());
                }
            }
        }
        // The next export starts with a counting run, which must not meet a leftover fault.
        TessoraStandInClearFaults();
    }
}

}  // namespace
