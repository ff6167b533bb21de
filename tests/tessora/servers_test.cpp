// Servers by node name and alias, their versions, and the names old and long-name servers keep.
#include <cstring>

#include "stand_in_support.h"

namespace stand_in {
namespace {

class Servers : public StandInTest {
protected:
    // Gives back the handle, which is above 0 on success. For PLANT the command reads "PLANT 200
    // /ALIAS=PLANT__AC /FATAL /T=5"; the misuse tests show that another form of alias is refused.
    int16_t add(const std::string& node, ERRSTAT& st) {
        const std::string command = node + " 200 /ALIAS=" + node + "__AC /FATAL /T=5";
        return DaAddServer(command.c_str(), &st);
    }
};

TEST_F(Servers, AreAddedOnceAndFoundAgainByAlias) {
    char error[256];
    ASSERT_EQ(TessoraStandInLoadServer("PLANT", kPlant, error, sizeof error), 0) << error;
    EXPECT_EQ(DaLookupAlias("PLANT__AC"), 0) << "not added yet";
    ERRSTAT st{};
    const int16_t handle = add("PLANT", st);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(st.err, 0);
    EXPECT_EQ(DaLookupAlias("PLANT__AC"), handle);
    EXPECT_EQ(DaLookupAlias("PLANT"), 0) << "a node name is no alias";
    // Adding the same node twice gives the handle it already has, so callers may add without
    // looking first.
    EXPECT_EQ(add("PLANT", st), handle);
}

TEST_F(Servers, AnUnknownNodeGivesNoHandleAndACode) {
    ERRSTAT st{};
    EXPECT_LE(add("NOWHERE", st), 0);
    EXPECT_EQ(st.err, -18);
    EXPECT_EQ(DaLookupAlias("NOWHERE__AC"), 0);
}

TEST_F(Servers, CallsWithNoServerChosenAnswerMinusOne) {
    ERRSTAT st{};
    int32_t rec = 7;
    DECODNAM("TANK1", 5, &rec, &st);
    EXPECT_EQ(st.err, -1);
    // The out is cleared and does not keep the 7, so a caller who ignores the status sees no
    // record id.
    EXPECT_EQ(rec, 0);
    int32_t value = 0, major = 5, minor = 5;
    char text[128];
    GETDBVERSION(&value, &major, &minor, text, sizeof text);
    // This call has no status block; the value out carries the failure, and the version numbers
    // stay as they were.
    EXPECT_EQ(value, -1);
    EXPECT_EQ(major, 5) << "unchanged";
}

TEST_F(Servers, TheChosenServerAnswersUntilAnotherIsChosen) {
    load(kPlant, "PLANT");
    // Loading a second server also makes it the chosen one, as the 9.4 answered below shows.
    load(R"({"version": {"major": 9, "minor": 4, "text": "old one"}})", "OLDBOX");
    int32_t value = -5, major = 0, minor = 0;
    char text[128] = {};
    GETDBVERSION(&value, &major, &minor, text, sizeof text);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(major, 9);
    EXPECT_EQ(minor, 4);
    EXPECT_STREQ(text, "old one");
    // Goes back to a server loaded earlier; choosing it again is enough, without another load.
    choose("PLANT");
    GETDBVERSION(&value, &major, &minor, text, sizeof text);
    EXPECT_EQ(major, 12);
    EXPECT_STREQ(text, "12.1") << "the version's numbers when the document gives no text";
}

struct BoundaryCase {
    int32_t major, minor;                  // the server's version
    // Both 0 keep the boundary the library starts with; otherwise the test sets this one.
    int32_t boundaryMajor, boundaryMinor;  // from which on the long-name calls are taken
    bool longNames;
};

class LongNameBoundary : public StandInTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(LongNameBoundary, DecidesWhetherTheLongNameCallsAnswer) {
    const BoundaryCase& c = GetParam();
    load(R"({"version": {"major": )" + std::to_string(c.major) + R"(, "minor": )" +
         std::to_string(c.minor) +
         R"(}, "definitions": [{"name": "D", "id": 200, "fields": []}],
         "records": [{"name": "RECORD_WITH_A_NAME_OF_30_CHARS", "id": 300,
                              "definition": "D"}]})");
    // The rows place the starting boundary at 11.3: 11.3 itself has long names and 11.2 has not.
    // The minor number counts only when the majors are equal, so 12.0 is above it and 10.9 below.
    if (c.boundaryMajor != 0) TessoraStandInSetLongNameBoundary(c.boundaryMajor, c.boundaryMinor);
    char text[64];
    int32_t rec = 300;
    int16_t length = 0;
    GETNAMDB_LNAME(&rec, text, &length);
    // Below the boundary the long-name call gives no name at all, not a shortened one, so a caller
    // has to fall back to the old call.
    EXPECT_EQ(length, c.longNames ? 30 : 0);
    // The last argument of walk chooses between the long-name list call (true) and the old one
    // (false).
    EXPECT_EQ(walk(2, 200, nullptr, true).ids.size(), c.longNames ? 1u : 0u);
    EXPECT_EQ(walk(2, 200, nullptr, false).ids.size(), 1u) << "the old call answers every server";
    GETNAMDB(&rec, text, &length);
    // The old call cuts the 30 characters to 24 on every server, long names or not.
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "RECORD_WITH_A_NAME_OF_30");
}

INSTANTIATE_TEST_SUITE_P(
    Versions, LongNameBoundary,
    ::testing::Values(BoundaryCase{11, 3, 0, 0, true}, BoundaryCase{11, 2, 0, 0, false},
                      BoundaryCase{12, 0, 0, 0, true}, BoundaryCase{10, 9, 0, 0, false},
                      BoundaryCase{12, 1, 12, 2, false}, BoundaryCase{9, 0, 9, 0, true}));

class OldServer : public StandInTest {
protected:
    void SetUp() override {
        // The base class sets itself up before the document is loaded through it.
        StandInTest::SetUp();
        // Version 11.2 lies just under the boundary, so this server keeps short names while the
        // document gives one of 30 characters.
        load(
            R"({"version": {"major": 11, "minor": 2},
                 "definitions": [{"name": "D", "id": 200, "fields": []}],
                 "records": [{"name": "RECORD_WITH_A_NAME_OF_30_CHARS", "id": 300,
                              "definition": "D"}]})");
    }
};

TEST_F(OldServer, KeepsTwentyFourSignificantCharacters) {
    ERRSTAT st{};
    int32_t rec = 0;
    // This name differs from the stored one only from character 25 on, so it still finds record
    // 300.
    DECODNAM("RECORD_WITH_A_NAME_OF_30_OTHER", 30, &rec, &st);
    EXPECT_EQ(rec, 300) << "only the first 24 characters count";
    EXPECT_EQ(names({300}), std::vector<std::string>{"RECORD_WITH_A_NAME_OF_30"});
    int32_t info[7] = {};
    FLDINFO(300, kName, &info[0], &info[1], &info[2], &info[3], &info[4], &info[5], &info[6], &st);
    EXPECT_EQ(info[1], 24) << "the name field's width";
}

TEST_F(OldServer, RefusesLongerNewNamesAsTooLong) {
    ERRSTAT st{};
    // Refused and not cut to 24, unlike a lookup, where the extra characters are ignored.
    CREATEREC(2000, 200, "NAME_OF_TWENTY_FIVE_CHARS", 25, &st);
    EXPECT_EQ(st.err, -10);
    CREATEREC(2000, 200, "NAME_OF_TWENTY_FOUR_CHAR", 24, &st);
    EXPECT_EQ(st.err, 0);
    // Moves the boundary down to this server's own version. The same loaded server now takes long
    // names, so the name refused above is accepted.
    TessoraStandInSetLongNameBoundary(11, 2);
    CREATEREC(2001, 200, "NAME_OF_TWENTY_FIVE_CHARS", 25, &st);
    EXPECT_EQ(st.err, 0) << "a long-name server keeps 60";
    // The limit has moved from 24 to 60 but has not gone: 61 characters get the same code as
    // before.
    CREATEREC(2002, 200, std::string(61, 'N').c_str(), 61, &st);
    EXPECT_EQ(st.err, -10);
}

}  // namespace
}  // namespace stand_in
