// The record-list walk: batches of 10 (kind 2) or 1000 (kind 7) from a cursor, the filters the
// library sends, and the first record of a definition.
#include <numeric>

#include "stand_in_support.h"

namespace stand_in {
namespace {

constexpr int32_t kKind = 0x20110000;  // KIND: int16
constexpr int32_t kLink = 0x20120000;  // LINK: a record id

// Definition D (200) with `count` records R0... (ids 1000 on), KIND i % 3, LINK to the format
// record F (300) or its twin G (301); the id of G with bits above the 20 low ones set is
// 0x00500000 | 301.
std::string recordsOfD(int count) {
    // Each record starts with its own comma because it is appended after FY. With a count of 0
    // nothing is added and the document is still valid JSON.
    std::string records;
    for (int i = 0; i < count; ++i) {
        // For i = 1 this gives R1 with id 1001, KIND 1 and LINK 5243181, which is 0x0050012D: the
        // low 20 bits are 0x12D, or 301. Even records link to 300.
        records += R"(, {"name": "R)" + std::to_string(i) + R"(", "id": )" +
                   std::to_string(1000 + i) + R"(, "definition": "D", "fields": {"KIND": )" +
                   std::to_string(i % 3) + R"(, "LINK": )" +
                   (i % 2 == 0 ? "300" : std::to_string(0x00500000 | 301)) + "}}";
    }
    return R"({"fields": [{"name": "KIND", "number": "0x2011", "kind": "int16"},
                         {"name": "LINK", "number": "0x2012", "kind": "record", "refers": "F"}],
               "definitions": [{"name": "D", "id": 200, "fields": ["NAME", "KIND", "LINK"]},
                               {"name": "F", "id": 201, "fields": ["NAME"]},
                               {"name": "E", "id": 202, "fields": []}],
               "records": [{"name": "FX", "id": 300, "definition": "F"},
                           {"name": "FY", "id": 301, "definition": "F"})" +
           records + "]}";
}

// idsFrom(1000, 3) is 1000, 1001, 1002; a count of 0 gives an empty list, as the walk over no
// records needs.
std::vector<int32_t> idsFrom(int32_t first, int32_t count) {
    std::vector<int32_t> ids(static_cast<size_t>(count));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

struct BatchCase {
    int records;
    // A full batch does not tell whether more follows, so 20 records take a third call that gives
    // 0, while 25 end on the 5.
    std::vector<int32_t> counts;  // of each call of the walk
};

class Batches : public StandInTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Batches, GiveEveryRecordOnceInIdOrderAndEndOnAShortBatch) {
    load(recordsOfD(GetParam().records));
    const Walk listed = walk(2, 200, nullptr);
    EXPECT_EQ(listed.counts, GetParam().counts);
    // Comparing the whole list in order catches a record skipped or repeated where one batch meets
    // the next.
    EXPECT_EQ(listed.ids, idsFrom(1000, GetParam().records));
}

INSTANTIATE_TEST_SUITE_P(RecordList, Batches,
                         ::testing::Values(BatchCase{0, {0}}, BatchCase{9, {9}},
                                           BatchCase{10, {10, 0}}, BatchCase{11, {10, 1}},
                                           BatchCase{20, {10, 10, 0}}, BatchCase{25, {10, 10, 5}}));

class RecordList : public StandInTest {};

TEST_F(RecordList, AFilterKeepsTheRecordsWhoseFieldHoldsTheValue) {
    load(recordsOfD(12));
    // The fifth number is 1 when a value is to be matched, the sixth is the tag and the last is
    // the value. KIND is i % 3, so 2 is held by records 2, 5, 8 and 11.
    const int32_t kindIs2[9] = {0, 0, 0, 0, 1, kKind, 1, 0, 2};
    EXPECT_EQ(walk(2, 200, kindIs2).ids, (std::vector<int32_t>{1002, 1005, 1008, 1011}));
    // The six odd records hold 0x0050012D and not plain 301, so comparing all the bits would find
    // none of them.
    const int32_t linkIsG[9] = {0, 0, 0, 0, 1, kLink, 1, 0, 301};
    EXPECT_EQ(walk(2, 200, linkIsG).ids.size(), 6u) << "record ids compare by their low 20 bits";
    // The value asked for is 0, to show that a field the records lack is not read as if it held 0.
    const int32_t noSuchField[9] = {0, 0, 0, 0, 1, 0x20090000, 1, 0, 0};
    EXPECT_TRUE(walk(2, 200, noSuchField).ids.empty());
}

TEST_F(RecordList, TheCursorCarriesOnFromTheLastIdHandedOut) {
    load(recordsOfD(15));
    // The cursor goes in as the last id already seen and comes back as the last one given. Of ids
    // 1000 to 1014, the seven after 1007 remain.
    int32_t cursor = 1007, count = 0;
    int32_t ids[10];
    GETRECORDLIST_LNAME(2, 200, 0, 1, 0, nullptr, 10, &cursor, ids, 0, 0, 0, &count);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(ids[0], 1008);
    EXPECT_EQ(cursor, 1014);
}

TEST_F(RecordList, KindSevenListsTheRecordsAFieldMayHold) {
    load(recordsOfD(2));
    // Kind 7 takes the same nine numbers with 0 in the fifth place and no value: it asks what the
    // field may refer to, not what it holds.
    const int32_t linkField[9] = {0, 0, 0, 0, 0, kLink, 1, 0, 0};
    EXPECT_EQ(walk(7, 1000, linkField).ids, (std::vector<int32_t>{300, 301}))
        << "from a record of D";
    EXPECT_EQ(walk(7, 200, linkField).ids, (std::vector<int32_t>{300, 301})) << "from D itself";
    // Batches of this kind take 1000, so both ids come in one call, and a count below 1000 ends
    // the walk.
    EXPECT_EQ(walk(7, 200, linkField).counts, std::vector<int32_t>{2});
    const int32_t kindField[9] = {0, 0, 0, 0, 0, kKind, 1, 0, 0};
    EXPECT_TRUE(walk(7, 200, kindField).ids.empty()) << "an integer field holds no records";
    const int32_t noField[9] = {0, 0, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_TRUE(walk(7, 200, noField).ids.empty());
}

TEST_F(RecordList, ARecordThatIsNoDefinitionListsNothing) {
    load(recordsOfD(3));
    // 1000 is a record of D; its id is valid but names no definition, and the answer is an empty
    // list.
    EXPECT_TRUE(walk(2, 1000, nullptr).ids.empty());
    EXPECT_TRUE(walk(2, 202, nullptr).ids.empty()) << "a definition without records";
    EXPECT_TRUE(walk(2, 3, nullptr).ids.empty()) << "no select lists in this document";
    // D, F and E count as records too, listed under id 1 together with three of the schema.
    EXPECT_EQ(walk(2, 1, nullptr).ids.size(), 6u)
        << "the schema's three definitions and the document's";
}

TEST_F(RecordList, TheFirstRecordOfADefinitionIsItsLowestId) {
    load(recordsOfD(3));
    int32_t next = -1;
    NXTDFREC(0, 200, &next);
    EXPECT_EQ(next, 1000);
    // E has no records, and 0 must overwrite the 1000 left by the call before.
    NXTDFREC(0, 202, &next);
    EXPECT_EQ(next, 0);
    NXTDFREC(0, 201, &next);
    EXPECT_EQ(next, 300);
}

}  // namespace
}  // namespace stand_in
