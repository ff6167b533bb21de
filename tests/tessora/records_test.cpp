// Creating, making usable or unusable and deleting records, and the search for a free id.
#include "stand_in_support.h"

namespace stand_in {
namespace {

struct CreateCase {
    // Shown when a row fails, as several rows share the same id and definition.
    const char* what;
    int32_t id;
    int32_t definition;
    const char* name;
    // 0 when the record is made, else the code of the one reason this row sets up.
    int16_t status;
};

class CreateRecords : public StandInTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateRecords, AnswerWhyARecordCannotBeMade) {
    load(kPlant);
    const CreateCase& c = GetParam();
    ERRSTAT st{};
    // The length counts the characters without a NUL, and trailing blanks are part of it: "TANK3
    // " is passed as 8.
    CREATEREC(c.id, c.definition, c.name, static_cast<int32_t>(std::string(c.name).size()), &st);
    EXPECT_EQ(st.err, c.status) << c.what;
    // A refused creation must leave nothing behind. With -6 the id still exists, since it was
    // taken before the call; after any other refusal it must be absent.
    EXPECT_EQ(TessoraStandInRecordExists("PLANT", c.id, nullptr),
              c.status == 0 || c.status == -6 ? 1 : 0)
        << c.what;
}

// The limits are tried from both sides: 60 characters pass and 61 do not. 0x100000 is the first
// number that no longer fits the 20 bits of a record id.
INSTANTIATE_TEST_SUITE_P(
    Plant, CreateRecords,
    ::testing::Values(CreateCase{"a new record", 2000, kTankDef, "TANK3", 0},
                      CreateCase{"trailing blanks", 2000, kTankDef, "TANK3   ", 0},
                      CreateCase{"a taken id", kTank1, kTankDef, "TANK3", -6},
                      CreateCase{"60 characters", 2000, kTankDef,
                                 "T23456789012345678901234567890123456789012345678901234567890", 0},
                      CreateCase{"61 characters", 2000, kTankDef,
                                 "T234567890123456789012345678901234567890123456789012345678901",
                                 -10},
                      CreateCase{"an empty name", 2000, kTankDef, "", -11},
                      CreateCase{"a name with a blank", 2000, kTankDef, "TANK 3", -11},
                      CreateCase{"a name in use", 2000, kTankDef, "tank1", -12},
                      CreateCase{"no definition", 2000, kTank1, "TANK3", -16},
                      CreateCase{"the schema's definition", 2000, 2, "NEWFIELD", -15},
                      CreateCase{"an id of the schema's", 50, kTankDef, "TANK3", -21},
                      CreateCase{"an id past the range", 0x100000, kTankDef, "TANK3", -21}));

class Records : public StandInTest {};

TEST_F(Records, AreCreatedUnusableAndEmptyAndDeletedOnlyWhenUnusable) {
    load(kPlant);
    ERRSTAT st{};
    CREATEREC(2000, kTankDef, "TANK3", 5, &st);
    int32_t usable = -1;
    ASSERT_EQ(TessoraStandInRecordExists("PLANT", 2000, &usable), 1);
    // A new record starts unusable, so it could be deleted at once; the steps below make it usable
    // first to reach the refusal.
    EXPECT_EQ(usable, 0);
    EXPECT_EQ(stored(2000, kLevel), "0");
    EXPECT_EQ(stored(2000, kName), "TANK3");
    MAKUSABL(2000, &st);
    TessoraStandInRecordExists("PLANT", 2000, &usable);
    EXPECT_EQ(usable, 1);
    // The order matters: the record is refused while usable, and the same call succeeds once
    // MAKUNUSA has run.
    DELETREC(2000, &st);
    EXPECT_EQ(st.err, -14) << "a usable record stays";
    MAKUNUSA(2000, &st);
    DELETREC(2000, &st);
    EXPECT_EQ(st.err, 0);
    EXPECT_EQ(TessoraStandInRecordExists("PLANT", 2000, nullptr), 0);
    // The id is gone by now, so deleting again reports an unknown record (-2) and not success.
    DELETREC(2000, &st);
    EXPECT_EQ(st.err, -2);
}

TEST_F(Records, OfTheSchemaStay) {
    load(kPlant);
    ERRSTAT st{};
    // The document's own definition, kTankDef, is protected just as the built-in ids are. Both
    // calls refuse, so a definition cannot be made unusable first and then deleted.
    for (int32_t schemaRecord : {kTankDef, 105, 150, 1}) {
        MAKUNUSA(schemaRecord, &st);
        EXPECT_EQ(st.err, -15) << schemaRecord;
        DELETREC(schemaRecord, &st);
        EXPECT_EQ(st.err, -15) << schemaRecord;
    }
}

class FreeIds : public StandInTest {};

TEST_F(FreeIds, StartAtTheIdGivenAndMoveOnWhenAskedAgainWithTheSameId) {
    load(kPlant);
    int32_t id = 2000;
    NXTFREE(0, &id);
    EXPECT_EQ(id, 2000);
    // No record was created in between, so 2000 is still free. The search moves on only because it
    // is asked with the id it gave last.
    NXTFREE(0, &id);
    EXPECT_EQ(id, 2001) << "asked again with the id it gave: the one after";
    NXTFREE(0, &id);
    EXPECT_EQ(id, 2002);
    // A number other than the last answer starts a fresh search, which includes the number itself:
    // 1000 and 1001 are taken, so 1002 is given.
    id = 1000;
    NXTFREE(0, &id);
    EXPECT_EQ(id, 1002) << "taken ids are skipped";
    id = 1;
    NXTFREE(0, &id);
    EXPECT_EQ(id, 112) << "the schema's ids are never given, the document's are taken";
}

TEST_F(FreeIds, RunOutAtTheServersLastId) {
    load(R"({"max_record_id": 2001, "definitions": [{"name": "D", "id": 2000, "fields": []}]})");
    int32_t id = 2000;
    NXTFREE(0, &id);
    EXPECT_EQ(id, 2001);
    ERRSTAT st{};
    CREATEREC(id, 2000, "LAST", 4, &st);
    ASSERT_EQ(st.err, 0);
    // Back to 2000, so that the search meets both taken ids, the definition at 2000 and the new
    // record at 2001, and then the end of the range. It answers 0, which is no id.
    id = 2000;
    NXTFREE(0, &id);
    EXPECT_EQ(id, 0);
}

TEST_F(FreeIds, MakeProgressWhileTheCreationFindsTheIdTaken) {
    load(kPlant);
    // The fault set first answers when both would: the fourth creation ends the retries.
    TessoraStandInFail("CREATEREC", 4, TESSORA_FAULT_STATUS, 0);
    // Answers -6 to the creations before the fourth although their ids are free, so only the rule
    // about asking again can move the search on.
    TessoraStandInFail("CREATEREC", 0, TESSORA_FAULT_STATUS, -6);
    int32_t id = 2000;
    std::vector<int32_t> tried;
    ERRSTAT st{};
    NXTFREE(0, &id);
    // Each round asks for the next id and then tries it. The test on id ends the loop when no id
    // is left, because 0 would otherwise be tried for as long as -6 came back.
    for (CREATEREC(id, kTankDef, "T", 1, &st); st.err == -6 && id > 0;
         CREATEREC(id, kTankDef, "T", 1, &st)) {
        tried.push_back(id);
        NXTFREE(0, &id);
    }
    // The fourth creation, with 2003, gets status 0 and ends the loop before its id is noted.
    EXPECT_EQ(tried, (std::vector<int32_t>{2000, 2001, 2002})) << "each retry takes the next id";
}

}  // namespace
}  // namespace stand_in
