// Creating a tag through its definition's map, and deleting a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "admin_support.h"
#include "zentrel/zentrel.h"

namespace admin {
namespace {

constexpr const char* kCreateMissing = "Node Name, Tag Name and Record Name Required.";
constexpr int32_t kFirstFree = 2000;

// The defaults make a tag that is created without a message, so a test sets only what it is about.
// The minimum of 2.9 goes to an integer field and shows the truncation.
struct NewTag {
    Arg node = kNode, definition = "PumpDef", name = "P100", description = "Feed pump",
        valueFormat = "F1", repository = "Disk1", units = "m3/h", plantArea = "North";
    double graphMinimum = 2.9, graphMaximum = 100.5;
    bool limitsGiven = true;
};

Answer create(const NewTag& tag) {
    Value node(tag.node), reserved, definition(tag.definition), name(tag.name),
        description(tag.description), valueFormat(tag.valueFormat), repository(tag.repository),
        units(tag.units), plantArea(tag.plantArea);
    // The export takes the limits by pointer, so they are copied out of the const tag. Without
    // limitsGiven both pointers are null, which is different from passing 0.
    double minimum = tag.graphMinimum, maximum = tag.graphMaximum;
    return take(TessoraCreateTag(node.get(), reserved.get(), definition.get(), name.get(),
                                 description.get(), valueFormat.get(), repository.get(),
                                 units.get(), plantArea.get(), tag.limitsGiven ? &minimum : nullptr,
                                 tag.limitsGiven ? &maximum : nullptr));
}

Answer remove(const Arg& nodeName, const Arg& recordName) {
    Value node(nodeName), reserved, record(recordName);
    return take(TessoraDeleteTag(node.get(), reserved.get(), record.get()));
}

// The calls that create a record or write a value, in order.
std::vector<std::string> writes() {
    // Lookups and conversions such as DB2SHRT are left out, so the expected lists show only the
    // search for an id, the creation and the values sent. Refused writes are listed too, because
    // the log records the call and not its success.
    static const std::vector<std::string> kWrites = {"NXTFREE", "CREATEREC", "MAKUSABL",
                                                     "WDBVALS", "WDBASCII",  "SHRT2DB",
                                                     "LONG2DB", "REID2DB",   "DUBL2DB"};
    std::vector<std::string> found;
    for (const std::string& operation : loggedOperations()) {
        if (std::find(kWrites.begin(), kWrites.end(), operation) != kWrites.end())
            found.push_back(operation);
    }
    return found;
}

using CreateTagTest = AdminTest;

TEST_F(CreateTagTest, FillsTheFieldsTheMapNamesInOrder) {
    EXPECT_EQ(create({}), Answer::empty());
    // Asserted because the checks below read the record under this id.
    ASSERT_EQ(recordOf("P100"), kFirstFree);
    bool usable = false;
    ASSERT_TRUE(exists(kFirstFree, &usable));
    EXPECT_TRUE(usable);
    EXPECT_EQ(stored(kFirstFree, tag::kDescription), "Feed pump");
    // Format and plant area are given as the texts F1 and North but stored as the numbers 300 and
    // 1.
    EXPECT_EQ(stored(kFirstFree, tag::kValueFormat), "300");
    EXPECT_EQ(stored(kFirstFree, tag::kUnits), "m3/h");
    EXPECT_EQ(stored(kFirstFree, tag::kPlantArea), "1");
    EXPECT_EQ(stored(kFirstFree, tag::kGraphMaximum), "100.5");
    // The default minimum of 2.9 without its fraction, since this field holds integers.
    EXPECT_EQ(stored(kFirstFree, tag::kLimit), "2");
    // The map's repository field is switched to 2, the field it links to 1, and the field that
    // one links to holds the repository.
    EXPECT_EQ(stored(kFirstFree, tag::kHistMode), "2");
    EXPECT_EQ(stored(kFirstFree, tag::kHistEnable), "1");
    // Disk1 is stored as record id 310. The one repository argument accounts for three of the
    // writes below: SHRT2DB, REID2DB and SHRT2DB.
    EXPECT_EQ(stored(kFirstFree, tag::kHistRepository), "310");
    // Format, description, repository, graph minimum (refused as a double by the integer
    // field), graph maximum, plant area, units.
    EXPECT_EQ(writes(), (std::vector<std::string>{"NXTFREE", "CREATEREC", "MAKUSABL", "WDBVALS",
                                                  "WDBVALS", "SHRT2DB", "REID2DB", "SHRT2DB",
                                                  "DUBL2DB", "LONG2DB", "DUBL2DB", "WDBASCII",
                                                  "WDBASCII"}));
}

TEST_F(CreateTagTest, GraphLimitInAnIntegerFieldTruncatesTowardZero) {
    const struct {
        double minimum;
        bool given;
        const char* stored;
        // Tells a 0 that was written from a field left at its initial 0, which read back alike.
        // The maximum goes to a field that accepts doubles and adds nothing to this count.
        int32_t longWrites;
    } cases[] = {
        {2.9, true, "2", 1},
        {-2.9, true, "-2", 1},
        {0.0, false, "0", 1},     // no number given counts as 0
        {3e9, true, "0", 0},      // no integer holds it: not forced into one
        {std::numeric_limits<double>::quiet_NaN(), true, "0", 0},
    };
    // -2.9 must give -2, where rounding down would give -3. 3e9 is above 2147483647, the largest
    // 32-bit integer, so the refused double is not followed by an integer write.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum);
        TessoraStandInReset();
        load();
        NewTag tag;
        tag.graphMinimum = c.minimum;
        tag.limitsGiven = c.given;
        EXPECT_EQ(create(tag), Answer::empty());
        EXPECT_EQ(stored(kFirstFree, tag::kLimit), c.stored);
        EXPECT_EQ(TessoraStandInCallCount("LONG2DB"), c.longWrites);
    }
}

// Against the full list of writes, the second WDBVALS (description) and the three repository calls
// are missing. Both WDBASCII calls remain, since an empty plant area and empty units are still
// sent.
TEST_F(CreateTagTest, EmptyDescriptionAndRepositoryAreSkippedEmptyTextsWritten) {
    NewTag tag;
    tag.description = "";
    tag.repository = "";
    tag.plantArea = "";
    tag.units = "";
    EXPECT_EQ(create(tag), Answer::empty());
    EXPECT_EQ(writes(), (std::vector<std::string>{"NXTFREE", "CREATEREC", "MAKUSABL", "WDBVALS",
                                                  "DUBL2DB", "LONG2DB", "DUBL2DB", "WDBASCII",
                                                  "WDBASCII"}));
    // The repository switch stays at 0; it becomes 2 only when a repository is given.
    EXPECT_EQ(stored(kFirstFree, tag::kHistMode), "0");
}

TEST_F(CreateTagTest, DefinitionWithoutMapGetsARecordAndNoField) {
    NewTag tag;
    // This definition exists but has no map, which is not an error. One that cannot be found is,
    // as ServerAndDefinitionFailures shows.
    tag.definition = "BareDef";
    EXPECT_EQ(create(tag), Answer::empty());
    bool usable = false;
    EXPECT_TRUE(exists(recordOf("P100"), &usable));
    EXPECT_TRUE(usable);
    EXPECT_EQ(writes(), (std::vector<std::string>{"NXTFREE", "CREATEREC", "MAKUSABL"}));
}

// A step that fails leaves its code for the next write to overwrite: only the last call's code
// is the answer.
TEST_F(CreateTagTest, AnswerIsTheCodeOfTheLastCall) {
    NewTag tag;
    // The format is the first value written, so the writes after it succeed and its failure never
    // reaches the caller. The field just stays 0.
    tag.valueFormat = "NOFORMAT";
    EXPECT_EQ(create(tag), Answer::empty());
    EXPECT_EQ(stored(kFirstFree, tag::kValueFormat), "0");

    TessoraStandInReset();
    load();
    tag = NewTag{};
    // The units are written last, so here the failure does become the answer. The record and the
    // fields before it are kept, as nothing is undone.
    tag.units = "much too wide";  // the units field holds 8 bytes
    EXPECT_EQ(create(tag), Answer::message(messageOf(-9)));
    EXPECT_TRUE(exists(kFirstFree));
    EXPECT_EQ(stored(kFirstFree, tag::kDescription), "Feed pump");
}

TEST_F(CreateTagTest, TakenIdMakesTheSearchGoOn) {
    // Code -6 from CREATEREC means that the id is taken, and the search then asks for another. Two
    // refusals use up 2000 and 2001, so the tag lands on 2002 after three NXTFREE calls.
    TessoraStandInFail("CREATEREC", 1, TESSORA_FAULT_STATUS, -6);
    TessoraStandInFail("CREATEREC", 2, TESSORA_FAULT_STATUS, -6);
    EXPECT_EQ(create({}), Answer::empty());
    EXPECT_EQ(recordOf("P100"), kFirstFree + 2);
    EXPECT_EQ(TessoraStandInCallCount("NXTFREE"), 3);
}

TEST_F(CreateTagTest, NoFreeIdAtFirstOrAfterATakenOne) {
    TessoraStandInFail("NXTFREE", 1, TESSORA_FAULT_NO_VALUE, 0);
    EXPECT_EQ(create({}), Answer::message("No free record ID."));
    EXPECT_EQ(TessoraStandInCallCount("CREATEREC"), 0);

    TessoraStandInReset();
    load();
    TessoraStandInFail("CREATEREC", 1, TESSORA_FAULT_STATUS, -6);
    // The first id is refused as taken and the second search finds none. The loop has to end there
    // with the message instead of asking again.
    TessoraStandInFail("NXTFREE", 2, TESSORA_FAULT_NO_VALUE, 0);
    EXPECT_EQ(create({}), Answer::message("No free record ID."));
    EXPECT_EQ(recordOf("P100"), 0);
}

TEST_F(CreateTagTest, NameTooLong) {
    NewTag tag;
    // One character more than the longest name; the calculation tests use the same length but
    // expect another text.
    tag.name = std::string(61, 'N');
    EXPECT_EQ(create(tag), Answer::message("Tag name too long"));
    EXPECT_EQ(TessoraStandInCallCount("MAKUSABL"), 0);
}

TEST_F(CreateTagTest, RequiredTextMissing) {
    const std::vector<NewTag> cases = [] {
        std::vector<NewTag> tags(4);
        tags[0].node = "";
        tags[1].definition = "";
        tags[2].name = "";
        tags[3].name = Arg::integer();  // a value of another type counts as empty
        return tags;
    }();
    for (const NewTag& tag : cases) {
        EXPECT_EQ(create(tag), Answer::message(kCreateMissing));
    }
    // The check comes before the first client call, so not even a connection is attempted.
    EXPECT_EQ(TessoraStandInCallCount("*"), 0);
}

TEST_F(CreateTagTest, ServerAndDefinitionFailures) {
    NewTag tag;
    tag.definition = "NoSuchDef";
    // Here the client library's own message is passed on, for the unknown node below as well,
    // whereas the calculation exports answer these failures with fixed texts.
    EXPECT_EQ(create(tag), Answer::message(messageOf(-3)));

    tag = NewTag{};
    tag.node = "ELSEWHERE";
    EXPECT_EQ(create(tag), Answer::message(messageOf(-18)));

    // A server that gives no handle and says nothing: no tag was made, and the answer says so.
    TessoraStandInReset();
    load();
    // With neither a handle nor an error code there is no message to pass on, so the export has to
    // supply its own. An empty answer would claim that a tag was made.
    TessoraStandInFail("DaAddServer", 1, TESSORA_FAULT_NO_VALUE, 0);
    EXPECT_EQ(create({}), Answer::message("Failed connect to server."));
    EXPECT_EQ(TessoraStandInCallCount("CREATEREC"), 0);
}

using DeleteTagTest = AdminTest;

TEST_F(DeleteTagTest, MakesUnusableThenDeletes) {
    EXPECT_EQ(remove(kNode, "P1"), Answer::empty());
    EXPECT_FALSE(exists(1000));
    const std::vector<std::string> log = loggedOperations();
    // The order matters: a record that is still usable is refused by DELETREC, as the next test
    // shows.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"DECODNAM", "MAKUNUSA", "DELETREC"}));
}

TEST_F(DeleteTagTest, FailuresGiveTheClientLibrarysMessage) {
    EXPECT_EQ(remove(kNode, "NOSUCH"), Answer::message(messageOf(-3)));
    // An unknown name ends the work at the lookup.
    EXPECT_EQ(TessoraStandInCallCount("DELETREC"), 0);

    // Still usable, the record cannot be deleted: DELETREC's code is the answer.
    TessoraStandInFail("MAKUNUSA", 1, TESSORA_FAULT_STATUS, -2);
    // The failure of MAKUNUSA does not stop the export, and its -2 is replaced by DELETREC's -14.
    // The record survives.
    EXPECT_EQ(remove(kNode, "P1"), Answer::message(messageOf(-14)));
    EXPECT_TRUE(exists(1000));
}

TEST_F(DeleteTagTest, RequiredTextMissing) {
    for (const auto& [node, record] : std::vector<std::pair<Arg, Arg>>{
             {"", "P1"}, {kNode, ""}, {Arg::integer(), "P1"}}) {
        EXPECT_EQ(remove(node, record), Answer::message("Node name and record name required."));
    }
    EXPECT_EQ(TessoraStandInCallCount("*"), 0);
    // P1 was named in two of the three calls and must still be there.
    EXPECT_TRUE(exists(1000));
}

}  // namespace
}  // namespace admin
